// The registry wrapper and the install sequence over a stand-in for the six
// Windows calls: it passes each call to the real registry, logs it, can make
// any one of them fail, and counts every key handle opened and closed.
// HKEY_LOCAL_MACHINE is redirected to a scratch key of this process.
#include <windows.h>

#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RegistrySnapshot.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Registry.h"
#include "install/InstallCommand.h"

using framework::TRegistry;
using namespace testsupport;

namespace {

// One allocation made to fail on purpose. The allocator cannot be made to fail
// at a chosen point from outside, so this program replaces it (below) with one
// that can be armed: the next allocation after arming throws, once. The
// library's operator delete frees with free(), which matches.
bool g_failNextAllocation = false;
int g_allocationsFailed = 0;

} // namespace

// Out of line, or the compiler pairs the malloc() it sees with the library's
// delete and warns of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (g_failNextAllocation) {
        g_failNextAllocation = false;
        ++g_allocationsFailed;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

namespace {

class RecordingRegistryApi final : public framework::RegistryApi {
  public:
    // The call with this index (0-based) returns ERROR_ACCESS_DENIED; a failing
    // close still closes, so the test process leaks nothing.
    int failAt = -1;
    // When set, every value query gets this answer instead of the registry's.
    std::optional<LONG> queryAnswer;
    // When set, the first allocation after a key is handed out fails.
    mutable bool failAllocationAfterNextKey = false;
    mutable std::vector<std::string> log;
    mutable std::map<HKEY, std::string> names;  // every handle handed out, by path
    mutable std::map<HKEY, int> opened, closed; // counts per handle

    RecordingRegistryApi() { names[HKEY_LOCAL_MACHINE] = "HKLM"; }

    LONG OpenKeyEx(HKEY base, const char* name, DWORD options, REGSAM access,
                   HKEY* result) const override {
        std::ostringstream call;
        call << "RegOpenKeyExA(" << Name(base) << ", " << name << ", " << options << ", 0x"
             << std::hex << std::uppercase << access << ")";
        LONG status = Fails(call.str()) ? ERROR_ACCESS_DENIED
                                        : ::RegOpenKeyExA(base, name, options, access, result);
        Handed(status, base, name, result);
        return status;
    }
    LONG CreateKeyEx(HKEY base, const char* name, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM access, SECURITY_ATTRIBUTES* security, HKEY* result,
                     DWORD* disposition) const override {
        std::ostringstream call;
        call << "RegCreateKeyExA(" << Name(base) << ", " << name << ", " << reserved << ", "
             << (keyClass ? keyClass : "null") << ", "
             << (options == REG_OPTION_NON_VOLATILE ? "non-volatile" : "other") << ", 0x"
             << std::hex << std::uppercase << access << ", " << (security ? "security" : "default")
             << ")";
        LONG status = Fails(call.str()) ? ERROR_ACCESS_DENIED
                                        : ::RegCreateKeyExA(base, name, reserved, keyClass, options,
                                                            access, security, result, disposition);
        Handed(status, base, name, result);
        return status;
    }
    LONG QueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) const override {
        const std::string call = "RegQueryValueExA(" + Name(key) + ", " + name + ")";
        if (Fails(call))
            return ERROR_ACCESS_DENIED;
        if (queryAnswer)
            return *queryAnswer;
        return ::RegQueryValueExA(key, name, reserved, type, data, dataSize);
    }
    LONG SetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) const override {
        std::ostringstream call;
        call << "RegSetValueExA(" << Name(key) << ", " << name << ", " << reserved << ", "
             << (type == REG_SZ ? "REG_SZ" : "other") << ", [";
        for (DWORD i = 0; i < dataSize; ++i)
            call << (i ? " " : "") << std::hex << std::uppercase << (int)data[i];
        call << "], " << std::dec << dataSize << ")";
        return Fails(call.str()) ? ERROR_ACCESS_DENIED
                                 : ::RegSetValueExA(key, name, reserved, type, data, dataSize);
    }
    LONG FlushKey(HKEY key) const override {
        const std::string call = "RegFlushKey(" + Name(key) + ")";
        return Fails(call) ? ERROR_ACCESS_DENIED : ::RegFlushKey(key);
    }
    LONG CloseKey(HKEY key) const noexcept override {
        // The key is closed whatever happens to the bookkeeping; a close that
        // could not be recorded shows as an unbalanced count.
        bool fail = false;
        try {
            fail = Fails("RegCloseKey(" + Name(key) + ")");
            ++closed[key];
        } catch (...) {
        }
        LONG status = ::RegCloseKey(key);
        return fail ? ERROR_INVALID_HANDLE : status;
    }

  private:
    std::string Name(HKEY key) const {
        auto found = names.find(key);
        return found == names.end() ? "<unknown handle>" : found->second;
    }
    bool Fails(const std::string& call) const {
        const bool fail = static_cast<int>(log.size()) == failAt;
        log.push_back(call);
        return fail;
    }
    void Handed(LONG status, HKEY base, const char* name, HKEY* result) const {
        if (status != ERROR_SUCCESS)
            return;
        const std::string baseName = Name(base);
        names[*result] = (baseName == "HKLM" ? "" : baseName + "\\") + name;
        ++opened[*result];
        // Last, so that the stand-in's own bookkeeping is done.
        if (failAllocationAfterNextKey) {
            failAllocationAfterNextKey = false;
            g_failNextAllocation = true;
        }
    }
};

struct Confirmation {
    int shown = 0;
    const RecordingRegistryApi* api = nullptr; // to note how far the calls had got
    int callsBeforeBox = -1;
};
Confirmation g_confirmation;
int WINAPI RecordConfirmation(HWND, const char*, const char*, UINT) {
    ++g_confirmation.shown;
    if (g_confirmation.api)
        g_confirmation.callsBeforeBox = static_cast<int>(g_confirmation.api->log.size());
    return IDOK;
}

// HKEY_LOCAL_MACHINE of this process becomes HKCU\Software\SkirmishSeamTests\<pid>,
// which holds an empty Software key, as a fresh machine has.
class ScratchMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratchPath_ = "Software\\SkirmishSeamTests\\" + std::to_string(::GetCurrentProcessId());
        DeleteTreeIfPresent(HKEY_CURRENT_USER, scratchPath_);
        WriteValue(HKEY_CURRENT_USER, scratchPath_ + "\\Software", "Marker", REG_DWORD,
                   DwordBytes(1));
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, scratchPath_.c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &scratch_, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, scratch_), ERROR_SUCCESS);
        g_confirmation = Confirmation();
        g_failNextAllocation = false;
        g_allocationsFailed = 0;
    }
    void TearDown() override {
        ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        ::RegCloseKey(scratch_);
        DeleteTreeIfPresent(HKEY_CURRENT_USER, scratchPath_);
    }
    bool ScratchHas(const std::string& path) const {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, (scratchPath_ + "\\" + path).c_str(), 0, KEY_READ,
                            &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }
    bool ScratchHasSkirmish() const {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER,
                            (scratchPath_ + "\\Software\\Brannovar\\Zelvorant").c_str(), 0,
                            KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        char data[8] = {};
        DWORD size = sizeof data, type = 0;
        LONG status = ::RegQueryValueExA(key, "Skirmish", nullptr, &type, (BYTE*)data, &size);
        ::RegCloseKey(key);
        return status == ERROR_SUCCESS && type == REG_SZ && size == 2 && data[0] == '1';
    }
    // Every handle handed out was closed exactly once, and nothing else was
    // closed: in particular never the predefined root.
    static void ExpectBalanced(const RecordingRegistryApi& api) {
        for (const auto& entry : api.opened)
            EXPECT_EQ(api.closed[entry.first], entry.second)
                << "handle of " << api.names[entry.first];
        for (const auto& entry : api.closed)
            EXPECT_EQ(api.opened.count(entry.first), 1u)
                << "closed a handle it never opened: " << api.names[entry.first];
    }

    std::string scratchPath_;
    HKEY scratch_ = nullptr;
};

const char* const kFreshRunCalls[] = {
    "RegOpenKeyExA(HKLM, Software, 0, 0xF003F)",
    "RegCloseKey(Software)",
    "RegCreateKeyExA(HKLM, Software, 0, null, non-volatile, 0xF003F, default)",
    "RegOpenKeyExA(Software, Brannovar, 0, 0xF003F)",
    "RegCreateKeyExA(Software, Brannovar, 0, null, non-volatile, 0xF003F, default)",
    "RegCloseKey(Software\\Brannovar)",
    "RegCreateKeyExA(Software, Brannovar, 0, null, non-volatile, 0xF003F, default)",
    "RegCloseKey(Software)",
    "RegOpenKeyExA(Software\\Brannovar, Zelvorant, 0, 0xF003F)",
    "RegCreateKeyExA(Software\\Brannovar, Zelvorant, 0, null, non-volatile, 0xF003F, default)",
    "RegCloseKey(Software\\Brannovar\\Zelvorant)",
    "RegCreateKeyExA(Software\\Brannovar, Zelvorant, 0, null, non-volatile, 0xF003F, default)",
    "RegCloseKey(Software\\Brannovar)",
    "RegQueryValueExA(Software\\Brannovar\\Zelvorant, Skirmish)",
    "RegSetValueExA(Software\\Brannovar\\Zelvorant, Skirmish, 0, REG_SZ, [31 0], 2)",
    "RegCloseKey(Software\\Brannovar\\Zelvorant)",
};
constexpr int kConfirmationAfterCall = 14; // shown after the write, before the last close
constexpr int kQueryCall = 13, kWriteCall = 14;

// The fresh run's calls, without the write: what a run makes that finds the value present.
std::vector<std::string> CallsWithoutTheWrite() {
    std::vector<std::string> calls(std::begin(kFreshRunCalls), std::end(kFreshRunCalls));
    calls.erase(calls.begin() + kWriteCall);
    return calls;
}

TEST_F(ScratchMachineTest, FreshRunMakesTheCallsInOrder) {
    RecordingRegistryApi api;
    install::InstallSkirmishMode(api, RecordConfirmation);
    EXPECT_EQ(api.log,
              std::vector<std::string>(std::begin(kFreshRunCalls), std::end(kFreshRunCalls)));
    EXPECT_EQ(g_confirmation.shown, 1);
    EXPECT_TRUE(ScratchHasSkirmish());
    ExpectBalanced(api);
}

TEST_F(ScratchMachineTest, ConfirmationComesBeforeTheLastKeyIsClosed) {
    RecordingRegistryApi api;
    g_confirmation.api = &api;
    install::InstallSkirmishMode(api, RecordConfirmation);
    EXPECT_EQ(g_confirmation.callsBeforeBox, kConfirmationAfterCall + 1);
}

struct FailurePoint {
    int call;                            // index into kFreshRunCalls
    const char* raised;                  // nullptr: the install completes and confirms
    bool brannovar, zelvorant, skirmish; // what the scratch machine holds afterwards
};

const FailurePoint kFailurePoints[] = {
    {0,
     "Skirmish Mode could not be installed: HKEY_LOCAL_MACHINE\\Software cannot be opened "
     "for writing. Run this program as an administrator",
     false, false, false},
    {1, nullptr, true, true, true}, // a failed close is not a failed install
    {2, "Failed to open key Software", false, false, false},
    {3, nullptr, true, true, true}, // an existence test that fails means "create it"
    {4, "Failed to create key Brannovar", false, false, false},
    {5, nullptr, true, true, true},
    {6, "Failed to open key Brannovar", true, false, false},
    {7, nullptr, true, true, true},
    {8, nullptr, true, true, true},
    {9, "Failed to create key Zelvorant", true, false, false},
    {10, nullptr, true, true, true},
    {11, "Failed to open key Zelvorant", true, true, false},
    {12, nullptr, true, true, true},
    {13, nullptr, true, true, false}, // a value that cannot be queried counts as present
    {14, "Failed to set data for 'Skirmish'", true, true, false},
    {15, nullptr, true, true, true},
};

void PrintTo(const FailurePoint& point, std::ostream* out) {
    *out << "call " << point.call << ": " << kFreshRunCalls[point.call];
}

class FailureTest : public ScratchMachineTest,
                    public ::testing::WithParamInterface<FailurePoint> {};

TEST_P(FailureTest, StopsAtTheFailureAndClosesEveryKeyOnce) {
    const FailurePoint& point = GetParam();
    RecordingRegistryApi api;
    api.failAt = point.call;

    std::string raised;
    bool failed = false;
    try {
        install::InstallSkirmishMode(api, RecordConfirmation);
    } catch (const framework::Exception& e) {
        failed = true;
        raised = e.Message();
    }

    ASSERT_LT(point.call, static_cast<int>(api.log.size()));
    EXPECT_EQ(api.log[point.call], kFreshRunCalls[point.call]);
    if (point.raised) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(raised, point.raised);
        EXPECT_EQ(g_confirmation.shown, 0);
        // Nothing after the failing call but the closing of what is open.
        for (size_t i = point.call + 1; i < api.log.size(); ++i)
            EXPECT_EQ(api.log[i].rfind("RegCloseKey(", 0), 0u) << "ran on: " << api.log[i];
    } else {
        EXPECT_FALSE(failed) << raised;
        EXPECT_EQ(g_confirmation.shown, 1);
        EXPECT_EQ(api.log, point.skirmish ? std::vector<std::string>(std::begin(kFreshRunCalls),
                                                                     std::end(kFreshRunCalls))
                                          : CallsWithoutTheWrite());
    }
    ExpectBalanced(api);
    EXPECT_EQ(ScratchHas("Software\\Brannovar"), point.brannovar);
    EXPECT_EQ(ScratchHas("Software\\Brannovar\\Zelvorant"), point.zelvorant);
    EXPECT_EQ(ScratchHasSkirmish(), point.skirmish);
}

INSTANTIATE_TEST_SUITE_P(EachCall, FailureTest, ::testing::ValuesIn(kFailurePoints),
                         [](const auto& info) { return "Call" + std::to_string(info.param.call); });

// A registry failure is a standard exception too, with the text and the
// status of the call that failed.
TEST_F(ScratchMachineTest, FailuresCarryTheirTextAndTheStatus) {
    const struct {
        int call;
        const char* text;
    } failures[] = {{2, "Failed to open key Software"},
                    {4, "Failed to create key Brannovar"},
                    {kWriteCall, "Failed to set data for 'Skirmish'"}};
    for (const auto& failure : failures) {
        RecordingRegistryApi api;
        api.failAt = failure.call;
        try {
            install::InstallSkirmishMode(api, RecordConfirmation);
            ADD_FAILURE() << "call " << failure.call << " failed without a failure";
        } catch (const framework::ERegistryException& raised) {
            const std::exception& standard = raised;
            EXPECT_STREQ(standard.what(), failure.text);
            EXPECT_EQ(raised.Status(), ERROR_ACCESS_DENIED) << failure.text;
        }
    }
}

static_assert(std::is_base_of_v<std::exception, framework::Exception>,
              "one catch clause covers every failure");

// A key always has a closer that can close it: there is no key without one.
static_assert(!std::is_default_constructible_v<framework::UniqueKey>);
static_assert(!std::is_constructible_v<framework::UniqueKey, HKEY>);
static_assert(std::is_nothrow_constructible_v<framework::UniqueKey, HKEY, framework::KeyCloser>);
static_assert(!std::is_default_constructible_v<framework::KeyCloser>);
// What runs from destructors and moves cannot throw.
static_assert(noexcept(std::declval<framework::UniqueKey&>().reset()));
static_assert(noexcept(std::declval<framework::UniqueKey&>().put()));
static_assert(std::is_nothrow_move_assignable_v<framework::UniqueKey>);
static_assert(noexcept(std::declval<const framework::RegistryApi&>().CloseKey(nullptr)));

TEST_F(ScratchMachineTest, FailuresAreRegistryExceptions) {
    for (int call : {2, 4, 14}) {
        RecordingRegistryApi api;
        api.failAt = call;
        EXPECT_THROW(install::InstallSkirmishMode(api, RecordConfirmation),
                     framework::ERegistryException)
            << "call " << call;
    }
}

// Every answer the value query can give, and what the install makes of it. Only
// "no such value" leads to the write; anything else is a value that is there,
// left untouched, and confirmed as for any other existing value. The answer
// that matters most in practice, ERROR_NOT_ENOUGH_MEMORY, is what Wine gives
// for a string of about 1.4 GB: far too big to put in a test prefix, so the
// stand-in answers in the registry's place. (The install tests against the
// real registry make Wine give that answer for a smaller string.)
struct QueryAnswer {
    const char* name;
    LONG status;
    bool writes;
};
const QueryAnswer kQueryAnswers[] = {
    {"Success", ERROR_SUCCESS, false},
    {"FileNotFound", ERROR_FILE_NOT_FOUND, true},
    {"NotEnoughMemory", ERROR_NOT_ENOUGH_MEMORY, false},
    {"OutOfMemory", ERROR_OUTOFMEMORY, false},
    {"MoreData", ERROR_MORE_DATA, false},
    {"AccessDenied", ERROR_ACCESS_DENIED, false},
    {"InvalidHandle", ERROR_INVALID_HANDLE, false},
    {"KeyDeleted", ERROR_KEY_DELETED, false},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, false}, // close to "not found", but not it
};

void PrintTo(const QueryAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

class QueryAnswerTest : public ScratchMachineTest,
                        public ::testing::WithParamInterface<QueryAnswer> {};

TEST_P(QueryAnswerTest, OnlyNoSuchValueLeadsToTheWrite) {
    const QueryAnswer& answer = GetParam();
    RecordingRegistryApi api;
    api.queryAnswer = answer.status;
    g_confirmation.api = &api;

    ASSERT_NO_THROW(install::InstallSkirmishMode(api, RecordConfirmation));

    EXPECT_EQ(api.log, answer.writes ? std::vector<std::string>(std::begin(kFreshRunCalls),
                                                                std::end(kFreshRunCalls))
                                     : CallsWithoutTheWrite());
    EXPECT_EQ(ScratchHasSkirmish(), answer.writes);
    EXPECT_TRUE(ScratchHas("Software\\Brannovar\\Zelvorant"));
    EXPECT_EQ(g_confirmation.shown, 1);
    // The box follows the query (and the write, when there is one) at once.
    EXPECT_EQ(g_confirmation.callsBeforeBox, kQueryCall + 1 + (answer.writes ? 1 : 0));
    ExpectBalanced(api);
}

INSTANTIATE_TEST_SUITE_P(EachAnswer, QueryAnswerTest, ::testing::ValuesIn(kQueryAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScratchMachineTest, AThousandRunsCloseEveryKeyTheyOpen) {
    RecordingRegistryApi api;
    for (int run = 0; run < 1000; ++run)
        install::InstallSkirmishMode(api, RecordConfirmation);
    EXPECT_EQ(g_confirmation.shown, 1000);
    ExpectBalanced(api);
    size_t opens = 0;
    for (const auto& entry : api.opened)
        opens += entry.second;
    // Six keys a run: each level is tested (or created) and then opened.
    EXPECT_EQ(opens, 6000u);
}

// The wrapper's own bookkeeping, as the install relies on it.
TEST_F(ScratchMachineTest, RegistryPathFollowsRelativeAndAbsoluteNames) {
    RecordingRegistryApi api;
    TRegistry registry(api);
    EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
    EXPECT_TRUE(registry.LazyWrite());
    registry.SetRootKey(HKEY_LOCAL_MACHINE);

    ASSERT_TRUE(registry.OpenKey("Software", true));
    EXPECT_EQ(registry.CurrentPath(), "Software");
    ASSERT_TRUE(registry.OpenKey("Brannovar", true));
    EXPECT_EQ(registry.CurrentPath(), "Software\\Brannovar");
    EXPECT_TRUE(ScratchHas("Software\\Brannovar")) << "relative to the current key";

    ASSERT_TRUE(registry.OpenKey("\\Software", false));
    EXPECT_EQ(registry.CurrentPath(), "Software") << "a leading backslash means the root";

    const HKEY before = registry.CurrentKey();
    EXPECT_FALSE(registry.OpenKey("Missing", false));
    EXPECT_EQ(registry.CurrentKey(), before) << "a failed open changes nothing";
    EXPECT_EQ(registry.CurrentPath(), "Software");

    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(registry.CurrentKey(), before) << "the same root keeps the key open";
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    EXPECT_EQ(registry.CurrentPath(), "");
    ExpectBalanced(api);
}

TEST_F(ScratchMachineTest, KeyExistsDoesNotChangeTheCurrentKey) {
    RecordingRegistryApi api;
    TRegistry registry(api);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(registry.KeyExists("Software"));
    EXPECT_FALSE(registry.KeyExists("Software\\Brannovar"));
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    registry.CreateKey("Software\\Brannovar");
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    EXPECT_TRUE(registry.KeyExists("Software\\Brannovar"));
    ExpectBalanced(api);
}

// Without lazy write the key is flushed, through the same calls as everything
// else, before it is closed; a failing flush still closes it.
struct ClosingCase {
    const char* name;
    bool lazyWrite;
    int failAt;
    std::vector<std::string> calls;
};
const ClosingCase kClosingCases[] = {
    {"LazyWrite", true, -1, {"RegOpenKeyExA(HKLM, Software, 0, 0xF003F)", "RegCloseKey(Software)"}},
    {"Flushed",
     false,
     -1,
     {"RegOpenKeyExA(HKLM, Software, 0, 0xF003F)", "RegFlushKey(Software)",
      "RegCloseKey(Software)"}},
    {"FlushFails",
     false,
     1,
     {"RegOpenKeyExA(HKLM, Software, 0, 0xF003F)", "RegFlushKey(Software)",
      "RegCloseKey(Software)"}},
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosingTest : public ScratchMachineTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTest, ClosesTheKeyOnceWhenTheRegistryGoes) {
    const ClosingCase& c = GetParam();
    RecordingRegistryApi api;
    api.failAt = c.failAt;
    {
        TRegistry registry(api);
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        registry.SetLazyWrite(c.lazyWrite);
        ASSERT_TRUE(registry.OpenKey("Software", false));
    }
    EXPECT_EQ(api.log, c.calls);
    ExpectBalanced(api);
}

INSTANTIATE_TEST_SUITE_P(EachWay, ClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// OpenKey works out the new path after the key is open, and building it
// allocates (these paths are longer than a string holds in place). When that
// allocation fails, the failure passes out, the current key and path are as
// before, and the key just opened is closed at once.
struct PathFailure {
    const char* name;
    const char* current; // the key open before, or nullptr for none
    const char* opened;
    bool canCreate;
};
const PathFailure kPathFailures[] = {
    {"RelativeCreated", "Software", "Brannovar", true},
    {"RelativeOpened", "Software", "Brannovar", false},
    {"AbsoluteOpened", nullptr, "\\Software\\Brannovar", false},
    {"AbsoluteFromAnOpenKey", "Software", "\\Software\\Brannovar", true},
};

void PrintTo(const PathFailure& c, std::ostream* out) {
    *out << c.name;
}

class PathFailureTest : public ScratchMachineTest,
                        public ::testing::WithParamInterface<PathFailure> {};

TEST_P(PathFailureTest, TheKeyJustOpenedIsClosed) {
    const PathFailure& c = GetParam();
    WriteValue(HKEY_CURRENT_USER, scratchPath_ + "\\Software\\Brannovar", "Marker", REG_DWORD,
               DwordBytes(1));
    RecordingRegistryApi api;
    {
        TRegistry registry(api);
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (c.current) {
            ASSERT_TRUE(registry.OpenKey(c.current, false));
        }
        const HKEY keyBefore = registry.CurrentKey();
        const std::string pathBefore = registry.CurrentPath();

        api.failAllocationAfterNextKey = true;
        EXPECT_THROW(static_cast<void>(registry.OpenKey(c.opened, c.canCreate)), std::bad_alloc);
        ASSERT_EQ(g_allocationsFailed, 1) << "the path was built without allocating";

        EXPECT_EQ(registry.CurrentKey(), keyBefore);
        EXPECT_EQ(registry.CurrentPath(), pathBefore);
        // Already closed, not merely when the registry goes.
        for (const auto& entry : api.opened) {
            if (entry.first != keyBefore) {
                EXPECT_EQ(api.closed[entry.first], entry.second)
                    << "handle of " << api.names[entry.first];
            }
        }
    }
    ExpectBalanced(api);
}

INSTANTIATE_TEST_SUITE_P(EachWay, PathFailureTest, ::testing::ValuesIn(kPathFailures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
