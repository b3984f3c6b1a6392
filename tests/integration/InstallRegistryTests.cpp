// The install command against the real registry of the test prefix. Each case
// prepares a state, runs the command and compares the whole HKLM\Software tree,
// in both registry views, before and after.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RegistrySnapshot.h"
#include "framework/base/Exceptions.h"
#include "install/InstallCommand.h"

using namespace testsupport;

namespace {

constexpr const char* kBrannovar = "Software\\Brannovar";
constexpr const char* kZelvorant = "Software\\Brannovar\\Zelvorant";
constexpr const char* kDenyFullAccess = "D:(D;;0x4;;;WD)(A;OICI;KA;;;WD)";
constexpr const char* kNotWritable =
    "Skirmish Mode could not be installed: HKEY_LOCAL_MACHINE\\Software cannot be opened for "
    "writing. Run this program as an administrator";

struct Confirmation {
    int shown = 0;
    HWND owner = reinterpret_cast<HWND>(-1);
    std::string text, caption;
    UINT flags = ~0u;
};
Confirmation g_confirmation;

int WINAPI RecordConfirmation(HWND owner, const char* text, const char* caption, UINT flags) {
    ++g_confirmation.shown;
    g_confirmation.owner = owner;
    g_confirmation.text = text;
    g_confirmation.caption = caption;
    g_confirmation.flags = flags;
    return IDOK;
}

bool KeyPresent(const char* path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

void Install() {
    install::InstallSkirmishMode(framework::SystemRegistryApi(), RecordConfirmation);
}

struct InstallCase {
    const char* name;
    std::function<void()> prepare;
    // Changes below the program's own view of HKLM\Software.
    std::vector<std::string> changes;
    // The raised message, or nullptr when the confirmation must be shown.
    const char* failure;
    bool bytesWritten = false; // Skirmish must read back as exactly 31 00
};

std::string Prefixed(const std::string& prefix, const std::string& line) {
    // "+key A" -> "+key <prefix>A"; "+value A:B ..." likewise.
    const auto space = line.find(' ');
    return line.substr(0, space + 1) + prefix + line.substr(space + 1);
}

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const InstallCase& c, std::ostream* out) {
    *out << c.name;
}

class InstallRegistryTest : public ::testing::TestWithParam<InstallCase> {
  protected:
    void SetUp() override {
        DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
        softwareDacl_ = GetKeyDacl(HKEY_LOCAL_MACHINE, "Software");
        g_confirmation = Confirmation();
    }
    void TearDown() override {
        RestoreKeyDacl(HKEY_LOCAL_MACHINE, "Software", softwareDacl_);
        DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
    }
    std::vector<BYTE> softwareDacl_;
};

TEST_P(InstallRegistryTest, ChangesExactlyTheExpectedKeysAndValues) {
    const InstallCase& c = GetParam();
    c.prepare();
    g_confirmation = Confirmation();

    const bool brannovarBefore = KeyPresent(kBrannovar);
    const KeyTree before32 = SnapshotTree(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_32KEY);
    const KeyTree before64 = SnapshotTree(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_64KEY);

    std::string raised;
    bool raisedSomething = false;
    try {
        Install();
    } catch (const framework::Exception& e) {
        raisedSomething = true;
        raised = e.Message();
    }

    // Restore before the snapshots so that they can read everything.
    RestoreKeyDacl(HKEY_LOCAL_MACHINE, "Software", softwareDacl_);
    const KeyTree after32 = SnapshotTree(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_32KEY);
    const KeyTree after64 = SnapshotTree(HKEY_LOCAL_MACHINE, "Software", KEY_WOW64_64KEY);

    EXPECT_EQ(DiffTrees(before32, after32), c.changes) << "in the 32-bit view";

    // The 64-bit view sees the same change under Wow6432Node, and nothing
    // directly under Software.
    std::vector<std::string> changes64;
    const std::string prefix = RunsUnderWow64() ? "Wow6432Node\\" : "";
    for (const auto& line : c.changes)
        changes64.push_back(Prefixed(prefix, line));
    EXPECT_EQ(DiffTrees(before64, after64), changes64) << "in the 64-bit view";

    // Snapshots leave out volatile keys, so look at the path itself too.
    EXPECT_EQ(KeyPresent(kBrannovar), brannovarBefore || !c.failure);
    EXPECT_EQ(KeyPresent(kZelvorant), !c.failure);

    // The server's text shows a string, not its bytes: read them as the game would.
    const RawValue skirmish = ReadRawValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish");
    if (c.bytesWritten) {
        ASSERT_EQ(skirmish.status, ERROR_SUCCESS);
        EXPECT_EQ(skirmish.type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(skirmish.data, (std::vector<BYTE>{0x31, 0x00}));
    }

    if (c.failure) {
        EXPECT_TRUE(raisedSomething);
        EXPECT_EQ(raised, c.failure);
        EXPECT_EQ(g_confirmation.shown, 0) << "no confirmation after a failure";
    } else {
        EXPECT_FALSE(raisedSomething) << raised;
        EXPECT_EQ(g_confirmation.shown, 1);
        EXPECT_EQ(g_confirmation.owner, nullptr);
        EXPECT_EQ(g_confirmation.text, "Skirmish Mode Successfully Installed!");
        EXPECT_EQ(g_confirmation.caption, "Message");
        EXPECT_EQ(g_confirmation.flags, static_cast<UINT>(MB_OK));
    }
}

void Nothing() {}
void ExistingSkirmish(DWORD type, std::vector<BYTE> data, const char* name = "Skirmish") {
    WriteValue(HKEY_LOCAL_MACHINE, kZelvorant, name, type, data);
}

const std::vector<std::string> kFreshInstall = {
    "+key Brannovar",
    "+key Brannovar\\Zelvorant",
    "+value Brannovar\\Zelvorant:Skirmish = \"1\"",
};

const InstallCase kCases[] = {
    {"FreshMachine", Nothing, kFreshInstall, nullptr, true},
    {"BrannovarWithOtherContent",
     [] {
         WriteValue(HKEY_LOCAL_MACHINE, kBrannovar, "Publisher", REG_SZ,
                    StringBytes("Brannovar Interactive"));
         WriteValue(HKEY_LOCAL_MACHINE, std::string(kBrannovar) + "\\Launcher", "Build", REG_DWORD,
                    DwordBytes(1207));
     },
     {"+key Brannovar\\Zelvorant", "+value Brannovar\\Zelvorant:Skirmish = \"1\""},
     nullptr,
     true},
    {"SkirmishIsZero", [] { ExistingSkirmish(REG_SZ, StringBytes("0")); }, {}, nullptr},
    {"SkirmishIsEmpty", [] { ExistingSkirmish(REG_SZ, StringBytes("")); }, {}, nullptr},
    {"SkirmishIsLong",
     [] { ExistingSkirmish(REG_SZ, StringBytes(std::string(300, 'z'))); },
     {},
     nullptr},
    {"SkirmishIsDword", [] { ExistingSkirmish(REG_DWORD, DwordBytes(0)); }, {}, nullptr},
    {"SkirmishInOtherCase",
     [] { ExistingSkirmish(REG_SZ, StringBytes("0"), "skirmish"); },
     {},
     nullptr},
    {"SecondRun", Install, {}, nullptr, true},
    {"VolatileBrannovar",
     [] {
         HKEY key = nullptr;
         ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBrannovar, 0, nullptr,
                                     REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         ::RegCloseKey(key);
     },
     {},
     "Failed to create key Zelvorant"},
    {"BrannovarDeniesFullAccess",
     [] {
         WriteValue(HKEY_LOCAL_MACHINE, kBrannovar, "Publisher", REG_SZ,
                    StringBytes("Brannovar Interactive"));
         SetKeyDacl(HKEY_LOCAL_MACHINE, kBrannovar, kDenyFullAccess);
     },
     {},
     "Failed to create key Brannovar"},
    {"SoftwareDeniesFullAccess",
     [] { SetKeyDacl(HKEY_LOCAL_MACHINE, "Software", kDenyFullAccess); },
     {},
     kNotWritable},
};

INSTANTIATE_TEST_SUITE_P(States, InstallRegistryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes every free stretch of this process's address space down to the
// allocation granularity, and gives it back when it goes. The heap can then
// serve small blocks from what it already holds, but no large one.
class AddressSpaceTaken {
  public:
    AddressSpaceTaken() {
        // Room for the bookkeeping first: nothing may be allocated once the
        // space is gone.
        reserved_.reserve(1 << 16);
        for (SIZE_T chunk = SIZE_T(1) << 28; chunk >= 0x10000; chunk /= 2)
            while (reserved_.size() < reserved_.capacity())
                if (void* block = ::VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS))
                    reserved_.push_back(block);
                else
                    break;
    }
    ~AddressSpaceTaken() {
        for (void* block : reserved_)
            ::VirtualFree(block, 0, MEM_RELEASE);
    }
    AddressSpaceTaken(const AddressSpaceTaken&) = delete;
    AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

  private:
    std::vector<void*> reserved_;
};

LONG QuerySkirmishWithoutData() {
    HKEY key = nullptr;
    LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kZelvorant, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return status;
    status = ::RegQueryValueExA(key, "Skirmish", nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    return status;
}

class InstallUnreadableValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
        g_confirmation = Confirmation();
    }
    void TearDown() override { DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar); }
};

// A player's Skirmish string that the registry cannot hand to a 32-bit program
// (Wine answers ERROR_NOT_ENOUGH_MEMORY for one of about 1.4 GB, even when no
// data is asked for) is still a value that exists: it is left untouched and the
// install confirmed. To have Wine give that answer without 1.4 GB, the string
// is a few megabytes and the address space it would be read into is taken.
TEST_F(InstallUnreadableValueTest, IsLeftUntouchedAndConfirmed) {
    const std::vector<BYTE> huge = StringBytes(std::string(2'000'000, '7'));
    ExistingSkirmish(REG_SZ, huge);
    {
        AddressSpaceTaken taken;
        ASSERT_EQ(QuerySkirmishWithoutData(), ERROR_NOT_ENOUGH_MEMORY)
            << "the value could still be read: the test shows nothing";
        EXPECT_NO_THROW(Install());
    }
    EXPECT_EQ(g_confirmation.shown, 1);
    EXPECT_EQ(g_confirmation.text, "Skirmish Mode Successfully Installed!");
    const RawValue skirmish = ReadRawValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish");
    ASSERT_EQ(skirmish.status, ERROR_SUCCESS);
    EXPECT_EQ(skirmish.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(skirmish.data.size(), huge.size());
    EXPECT_TRUE(skirmish.data == huge) << "the player's value was changed";
}

// Used by the persistence check: installs and leaves the value behind.
TEST(Persistence, DISABLED_InstallAndKeep) {
    DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
    ASSERT_NO_THROW(Install());
    EXPECT_EQ(g_confirmation.shown, 1);
}

} // namespace

// The test script runs a 64-bit prefix so that the redirection above is real.
TEST(TestPrefix, IsSixtyFourBitWhenAskedFor) {
    if (!std::getenv("SKIRMISH_EXPECT_WOW64"))
        GTEST_SKIP() << "SKIRMISH_EXPECT_WOW64 not set";
    EXPECT_TRUE(RunsUnderWow64());
}
