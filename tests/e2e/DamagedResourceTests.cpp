// A damaged copy of the program: its layout, its picture or its icon edited
// in a copy of Skirmish.exe with the resource update calls, as anyone with a
// resource editor could. Each must end in the error box naming the damage,
// with no main window shown, and then exit with status 0: never a crash.
#include <functional>
#include <string>
#include <vector>

#include "Fixture.h"

namespace e2e {
namespace {

using Bytes = std::vector<BYTE>;

BOOL CALLBACK FirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD found, LONG_PTR into) {
    *reinterpret_cast<WORD*>(into) = found;
    return FALSE;
}

// A resource of the program as it was built, or nothing; language is the
// language it is stored under, which the edit must replace.
std::optional<Bytes> BuiltResource(LPCSTR type, LPCSTR name, WORD& language) {
    HMODULE module = ::LoadLibraryExW(SkirmishExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return std::nullopt;
    std::optional<Bytes> bytes;
    language = 0;
    ::EnumResourceLanguagesA(module, type, name, FirstLanguage,
                             reinterpret_cast<LONG_PTR>(&language));
    if (HRSRC found = ::FindResourceA(module, name, type)) {
        const auto* data = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
        if (data)
            bytes = Bytes(data, data + ::SizeofResource(module, found));
    }
    ::FreeLibrary(module);
    return bytes;
}

struct Damage {
    const char* name; // for the test's name
    LPCSTR type;
    LPCSTR resource;
    // The new contents, made from the built ones. (A missing layout is the
    // test build's without one: Wine's resource update cannot delete.)
    std::function<Bytes(const Bytes&)> edit;
    const wchar_t* expectedText;
};

std::ostream& operator<<(std::ostream& out, const Damage& damage) {
    return out << damage.name;
}

Bytes Replaced(const Bytes& bytes, const std::string& from, const std::string& to) {
    std::string text(bytes.begin(), bytes.end());
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return Bytes(text.begin(), text.end());
}

Bytes Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "object Bevel" + std::to_string(i) + ": TBevel\n";
    for (int i = 0; i < depth; ++i)
        text += "end\n";
    return Bytes(text.begin(), text.end());
}

class EditedCopies : public SkirmishTest {
  protected:
    // Skirmish.exe copied to a folder of its own, then edited.
    ::testing::AssertionResult MakeDamagedCopy(const Damage& damage) {
        WORD language = 0;
        const std::optional<Bytes> built = BuiltResource(damage.type, damage.resource, language);
        if (!built)
            return ::testing::AssertionFailure() << "the built program lacks the resource";
        if (::testing::AssertionResult copied = CopyProgram(L"skirmish-damaged-", L"Skirmish.exe");
            !copied)
            return copied;

        const Bytes edited = damage.edit(*built);
        HANDLE update = ::BeginUpdateResourceW(copy_.c_str(), FALSE);
        if (!update)
            return ::testing::AssertionFailure() << "BeginUpdateResource: " << ::GetLastError();
        const BOOL updated =
            ::UpdateResourceA(update, damage.type, damage.resource, language,
                              const_cast<BYTE*>(edited.data()), static_cast<DWORD>(edited.size()));
        const DWORD updateError = ::GetLastError();
        if (!::EndUpdateResourceW(update, !updated))
            return ::testing::AssertionFailure() << "EndUpdateResource: " << ::GetLastError();
        if (!updated)
            return ::testing::AssertionFailure() << "UpdateResource: " << updateError;
        return ::testing::AssertionSuccess();
    }
};

// The copy and its rewriting work: an edit that changes nothing leaves a
// program that starts as the built one does.
TEST_F(EditedCopies, AnEditThatChangesNothingStartsNormally) {
    const Damage unchanged{"Unchanged", RT_RCDATA, "TFORM1",
                           [](const Bytes& built) { return built; }, L""};
    ASSERT_TRUE(MakeDamagedCopy(unchanged));
    LaunchOptions options;
    options.exe = copy_;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(WindowText(form_), kFormCaption);
}

class DamagedResources : public EditedCopies, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedResources, ShowTheErrorBoxWithNoWindowThenEndWithZero) {
    const Damage& damage = GetParam();
    ASSERT_TRUE(MakeDamagedCopy(damage));
    LaunchOptions options;
    options.exe = copy_;
    program_ = std::make_unique<Process>(options);
    ASSERT_TRUE(program_->Started()) << "CreateProcess failed with " << ::GetLastError();

    HWND box = WaitForMessageBox();
    if (!box) {
        const std::optional<DWORD> code = program_->WaitForExit(0);
        FAIL() << "no error box; the program "
               << (code ? "ended with exit code " + std::to_string(*code) : std::string("runs on"));
    }
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, damage.expectedText);
    EXPECT_EQ(info.caption, L"Skirmish");
    EXPECT_TRUE(info.hasIcon);
    EXPECT_TRUE(TopLevelWindows(program_->Id(), kFormClass, true).empty())
        << "a main window is shown although its resources are damaged";

    ASSERT_TRUE(DismissMessageBox(box));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedResources,
    ::testing::Values(
        Damage{"LayoutWidthBeyond32Bits", RT_RCDATA, "TFORM1",
               [](const Bytes& built) {
                   return Replaced(built, "ClientWidth = 322", "ClientWidth = 99999999999");
               },
               L"Invalid stored layout at line 8: ClientWidth = 99999999999 is out of range: it "
               L"must be from 1 to 32767."},
        Damage{"LayoutOverItsSizeLimit", RT_RCDATA, "TFORM1",
               [](const Bytes& built) {
                   Bytes edited = built;
                   edited.resize(4 * 1024 * 1024 + 1, ' ');
                   return edited;
               },
               L"Invalid stored layout: it holds 4194305 bytes, more than 4194304."},
        Damage{"PictureWithoutAName", RT_RCDATA, "TFORM1",
               [](const Bytes& built) { return Replaced(built, "'TITLE'", "''"); },
               L"Invalid stored layout at line 24: Picture = '' is not a resource name."},
        Damage{"ButtonBeyondTheWindowCoordinates", RT_RCDATA, "TFORM1",
               [](const Bytes& built) { return Replaced(built, "Left = 232", "Left = 32700"); },
               L"Invalid stored layout at line 42: the component BitBtn2 reaches beyond 32767."},
        Damage{"LayoutNested60000Deep", RT_RCDATA, "TFORM1",
               [](const Bytes&) { return Nested(60000); },
               L"Invalid stored layout at line 17: objects nested more than 16 deep."},
        // Built, the picture has 40 header bytes and 278 rows of 1796 bytes.
        Damage{"PictureCutInHalf", RT_BITMAP, "TITLE",
               [](const Bytes& built) {
                   return Bytes(built.begin(), built.begin() + built.size() / 2);
               },
               L"Resource TITLE is damaged: it holds 249664 bytes, too few for 598 x 278 pixels."},
        Damage{"PictureHeaderCutShort", RT_BITMAP, "TITLE",
               [](const Bytes& built) { return Bytes(built.begin(), built.begin() + 20); },
               L"Resource TITLE is damaged: it holds 20 bytes, too few for a bitmap header."},
        Damage{"PictureOf8Bits", RT_BITMAP, "TITLE",
               [](const Bytes& built) {
                   Bytes edited = built;
                   edited[14] = 8; // biBitCount
                   return edited;
               },
               L"Resource TITLE is not a 24-bit uncompressed bitmap: it has 8 bits per pixel."},
        // The icon's 256-colour image (the second), which the caption shows
        // on this display, made to start as a PNG-compressed one does.
        Damage{"IconImagePng", RT_ICON, MAKEINTRESOURCEA(2),
               [](const Bytes& built) {
                   Bytes edited = built;
                   const BYTE signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                   std::copy(std::begin(signature), std::end(signature), edited.begin());
                   return edited;
               },
               L"An image of resource MAINICON is a PNG image, which is not supported."},
        Damage{"IconGroupClaiming65535Images", RT_GROUP_ICON, "MAINICON",
               [](const Bytes&) { return Bytes{0, 0, 1, 0, 0xFF, 0xFF}; },
               L"Resource MAINICON is damaged: its directory lists 65535 images in 6 bytes."}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
