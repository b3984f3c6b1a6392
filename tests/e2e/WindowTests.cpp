// The windows the program shows, as another process sees them: classes,
// texts, owners, styles, geometry and the start-up paths.
#include "Fixture.h"

#include <algorithm>
#include <optional>

#include "InProcess.h"

namespace e2e {
namespace {

bool HasStyle(HWND hwnd, LONG bits) {
    return (::GetWindowLongW(hwnd, GWL_STYLE) & bits) == bits;
}
bool LacksStyle(HWND hwnd, LONG bits) {
    return (::GetWindowLongW(hwnd, GWL_STYLE) & bits) == 0;
}

// ---- The hidden application window

class ApplicationWindow : public SkirmishTest {};

TEST_F(ApplicationWindow, IsAnUnownedZeroSizedPopupAtTheScreenCentreNamedAfterTheFile) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // It is shown after the main window (as its taskbar button).
    EXPECT_TRUE(WaitUntil([this] { return ::IsWindowVisible(application_) != FALSE; }))
        << "the application window stays hidden while the main window is visible";
    EXPECT_EQ(::GetWindow(application_, GW_OWNER), nullptr);
    EXPECT_EQ(WindowText(application_), L"Skirmish");
    EXPECT_TRUE(HasStyle(application_, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_TRUE(LacksStyle(application_, WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CHILD));
    const RECT rect = WindowRect(application_);
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_TRUE(SameRect(rect, MakeRect(cx / 2, cy / 2, cx / 2, cy / 2))) << Describe(rect);
}

// Read inside the program by the inspector DLL: another process cannot see a
// window's system menu or its icons under Wine.
std::optional<platform::Inspection> InspectInside(HWND application, HWND form) {
    return platform::InspectProgram(::GetWindowThreadProcessId(application, nullptr), application,
                                    form);
}

TEST_F(ApplicationWindow, SystemMenuOffersNeitherMaximizeNorSizeNorMove) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::optional<platform::Inspection> inside = InspectInside(application_, form_);
    ASSERT_TRUE(inside.has_value()) << "the inspector DLL did not report from inside the program";
    ASSERT_GT(inside->menuItems, 0) << "no system menu";
    const std::vector<UINT> ids(
        inside->menuIds, inside->menuIds + std::min(inside->menuItems, platform::kMaxMenuItems));
    const auto has = [&](UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (UINT gone : {SC_MAXIMIZE, SC_SIZE, SC_MOVE})
        EXPECT_FALSE(has(gone)) << "item " << std::hex << gone << " is still there";
    for (UINT kept : {SC_RESTORE, SC_MINIMIZE, SC_CLOSE})
        EXPECT_TRUE(has(kept)) << "item " << std::hex << kept << " is missing";
}

// The taskbar's icon: the program's MAINICON, as the system chose its image.
TEST_F(ApplicationWindow, LargeIconIsTheMainIcon) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::optional<platform::Inspection> inside = InspectInside(application_, form_);
    ASSERT_TRUE(inside.has_value()) << "the inspector DLL did not report from inside the program";
    ASSERT_EQ(inside->iconImages, 2) << "MAINICON should hold a 16- and a 256-colour image";
    const platform::IconMatch& icon = inside->applicationIcon;
    ASSERT_TRUE(icon.present) << "the application window has no large icon";
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_GE(platform::SameImage(*inside, icon), 0)
        << "unlike both MAINICON images: distances " << icon.distance[0] << ", "
        << icon.distance[1];
}

// Exit's clean-up, watched as it happens: the form (with its buttons) goes
// before the application window, and the process ends with status 0.
TEST_F(ApplicationWindow, ExitDestroysTheFormAndItsButtonsBeforeTheApplicationWindow) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    // The poll at which each was first seen gone; -1: never.
    int formGone = -1, buttonGone = -1, applicationGone = -1;
    ::PostMessageW(exit_, BM_CLICK, 0, 0);
    const ULONGLONG deadline = ::GetTickCount64() + kWaitMs;
    // Each poll looks at the last to go first: whatever went before it is then
    // seen gone in the same poll, however the process is scheduled between
    // the looks.
    for (int poll = 0; applicationGone < 0 && ::GetTickCount64() < deadline; ++poll) {
        const bool applicationGoneNow = !::IsWindow(application_);
        if (formGone < 0 && !::IsWindow(form_))
            formGone = poll;
        if (buttonGone < 0 && (!::IsWindow(install_) || !::IsWindow(exit_)))
            buttonGone = poll;
        if (applicationGoneNow)
            applicationGone = poll;
    }
    ASSERT_GE(applicationGone, 0) << "the application window was never destroyed";
    EXPECT_GE(formGone, 0);
    EXPECT_LE(buttonGone, formGone) << "a button outlived the form";
    EXPECT_LE(formGone, applicationGone) << "the application window went before the form";
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

// ---- The main window

class MainWindow : public SkirmishTest {};

// The client area at its stored size, the window centred on the screen.
void ExpectStoredClientSizeCentred(HWND form) {
    const SIZE client = ClientSize(form);
    EXPECT_EQ(client.cx, kClientSize.cx);
    EXPECT_EQ(client.cy, kClientSize.cy);
    const RECT outer = WindowRect(form);
    const POINT expected = CentredOrigin(outer);
    EXPECT_EQ(outer.left, expected.x) << Describe(outer);
    EXPECT_EQ(outer.top, expected.y) << Describe(outer);
}

TEST_F(MainWindow, HasAFixedFrameWithTheSystemMenuOnlyCentredOnTheScreen) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_EQ(WindowText(form_), kFormCaption);
    // Owned by the application window, so no taskbar button of its own.
    EXPECT_EQ(::GetWindow(form_, GW_OWNER), application_);
    EXPECT_EQ(::GetWindowLongW(form_, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    EXPECT_TRUE(HasStyle(form_, WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
    EXPECT_TRUE(LacksStyle(form_, WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_POPUP));
    EXPECT_TRUE(::IsWindowEnabled(form_));
    EXPECT_FALSE(::IsZoomed(form_));

    ExpectStoredClientSizeCentred(form_);
}

// Above 8 bits per pixel the caption shows the 256-colour image (the 8-bit
// display's case is in tests/platform).
TEST_F(MainWindow, LargeIconIsThe256ColourImageAbove8Bits) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const std::optional<platform::Inspection> inside = InspectInside(application_, form_);
    ASSERT_TRUE(inside.has_value()) << "the inspector DLL did not report from inside the program";
    ASSERT_GT(inside->screenBits, 8);
    const int deep = platform::ImageWithBits(*inside, 8),
              shallow = platform::ImageWithBits(*inside, 4);
    ASSERT_GE(deep, 0) << "MAINICON has no 256-colour image";
    ASSERT_GE(shallow, 0) << "MAINICON has no 16-colour image";
    const platform::IconMatch& icon = inside->formIcon;
    ASSERT_TRUE(icon.present) << "the main window has no large icon";
    EXPECT_EQ(icon.distance[deep], 0u) << "not the 256-colour image";
    EXPECT_NE(icon.distance[shallow], 0u) << "the two images cannot be told apart";
}

TEST_F(MainWindow, ButtonsAreTheOnlyChildWindowsAtTheirStoredPlaces) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    // The picture and the bevel are painted by the form: no windows of their own.
    const std::vector<HWND> children = ChildWindows(form_);
    EXPECT_EQ(children.size(), 2u);

    struct Expected {
        HWND button;
        const wchar_t* text;
        RECT rect;
    };
    for (const Expected& row :
         {Expected{install_, kInstallText, kInstallRect}, Expected{exit_, kExitText, kExitRect}}) {
        SCOPED_TRACE(::testing::Message() << "button " << row.button);
        EXPECT_EQ(ClassOf(row.button), L"TBitBtn");
        EXPECT_EQ(WindowText(row.button), row.text);
        EXPECT_TRUE(::IsWindowVisible(row.button));
        EXPECT_TRUE(::IsWindowEnabled(row.button));
        const RECT rect = RectInClient(form_, row.button);
        EXPECT_TRUE(SameRect(rect, row.rect)) << Describe(rect);
    }
}

// ---- The title: the file name up to its first full stop

struct TitleCase {
    const char* label;
    const wchar_t* fileName;
    const wchar_t* title;
};

void PrintTo(const TitleCase& row, std::ostream* out) {
    *out << row.label;
}

class Title : public SkirmishTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, IsTheFileNameUpToItsFirstFullStopLowerCasedAfterTheFirstLetter) {
    ASSERT_TRUE(CopyProgram(L"skirmish-e2e-title-", GetParam().fileName));

    LaunchOptions options;
    options.exe = copy_;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    EXPECT_EQ(WindowText(application_), GetParam().title);
    EXPECT_EQ(WindowText(form_), kFormCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Title,
    ::testing::Values(TitleCase{"UpperCase", L"SETUP.EXE", L"Setup"},
                      TitleCase{"TwoFullStops", L"install.full.exe", L"install"},
                      TitleCase{"MixedCase", L"mYsETUP.exe", L"mysetup"},
                      // "ÜNÏCØDÉ.exe": letters beyond ASCII are lowered too.
                      TitleCase{"NonAscii", L"\u00DCN\u00CFC\u00D8D\u00C9.exe",
                                L"\u00DCn\u00EFc\u00F8d\u00E9"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.label); });

// ---- The show command of the start-up information

class ShowCommand : public SkirmishTest {};

TEST_F(ShowCommand, MaximizedShowsTheMainWindowZoomed) {
    LaunchOptions options;
    options.showCommand = SW_SHOWMAXIMIZED;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    EXPECT_TRUE(WaitUntil([this] { return ::IsZoomed(form_) != FALSE; }));
    EXPECT_TRUE(WaitUntil([this] { return ::IsWindowVisible(application_) != FALSE; }));
    EXPECT_FALSE(::IsIconic(application_));
}

TEST_F(ShowCommand, MinimizedWithoutActivationShowsOnlyTheApplicationWindowUntilRestored) {
    LaunchOptions options;
    options.showCommand = SW_SHOWMINNOACTIVE;
    ASSERT_NO_FATAL_FAILURE(Launch(options, false));
    EXPECT_TRUE(WaitUntil([this] {
        return ::IsWindowVisible(application_) && ::IsIconic(application_);
    })) << "the application window is not shown minimised";
    EXPECT_FALSE(::IsWindowVisible(form_));

    ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(WaitUntil([this] { return ::IsWindowVisible(form_) != FALSE; }))
        << "restoring the application window does not show the main window";
    EXPECT_FALSE(::IsZoomed(form_));
    EXPECT_FALSE(::IsIconic(form_));
    EXPECT_FALSE(::IsIconic(application_));
    ExpectStoredClientSizeCentred(form_);
}

// ---- A start-up failure

class Startup : public SkirmishTest {};

TEST_F(Startup, MissingLayoutShowsTheErrorBoxThenEndsWithZero) {
    LaunchOptions options;
    options.exe = WithoutLayoutExe();
    program_ = std::make_unique<Process>(options);
    ASSERT_TRUE(program_->Started());
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box";
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, L"Resource TForm1 not found.");
    EXPECT_EQ(info.caption, L"Skirmishwithoutlayout");
    EXPECT_TRUE(info.hasIcon);
    HWND application = WaitForTopLevel(program_->Id(), kApplicationClass, false);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(info.owner, application);
    EXPECT_TRUE(TopLevelWindows(program_->Id(), kFormClass, false).empty())
        << "a main window exists although its layout could not be read";

    ASSERT_TRUE(DismissMessageBox(box));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

} // namespace
} // namespace e2e
