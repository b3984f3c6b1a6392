// Part of every test program (tests/CMakeLists.txt adds it to gtest_main).
// On Windows GoogleTest starts a watcher thread the first time a thread uses
// its per-thread state (ASSERT_NO_FATAL_FAILURE, SCOPED_TRACE, any failure),
// often in a test's last line. Under Wine 8 a process that exits while one of
// its threads is still starting dies of SIGSEGV (docs/wine.md), so a test that
// passed is reported as a crash. Here the main thread's watcher starts before
// the first test, and the tests begin once every thread of the process runs.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The threads that have come through their start-up, in the order they did.
constexpr LONG kMaxThreads = 64;
volatile LONG startedIds[kMaxThreads];
volatile LONG startedCount = 0;

// The loader calls this in each new thread once the thread is set up, before
// its start routine.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
    if (reason != DLL_THREAD_ATTACH)
        return;
    const LONG slot = ::InterlockedIncrement(&startedCount) - 1;
    if (slot < kMaxThreads)
        ::InterlockedExchange(&startedIds[slot], static_cast<LONG>(::GetCurrentThreadId()));
}

bool HasStarted(DWORD threadId) {
    const LONG count =
        std::min<LONG>(::InterlockedCompareExchange(&startedCount, 0, 0), kMaxThreads);
    for (LONG i = 0; i < count; ++i)
        if (static_cast<DWORD>(startedIds[i]) == threadId)
            return true;
    return false;
}

// True when no other thread of this process is still starting.
bool EveryThreadStarted() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    bool all = true;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more && all;
         more = ::Thread32Next(snapshot, &entry))
        all = entry.th32OwnerProcessID != ::GetCurrentProcessId() ||
              entry.th32ThreadID == ::GetCurrentThreadId() || HasStarted(entry.th32ThreadID);
    ::CloseHandle(snapshot);
    return all;
}

class ThreadsStartFirst : public ::testing::Environment {
  public:
    void SetUp() override {
        {
            // Its first use on this thread starts the watcher.
            const ::testing::ScopedTrace startsTheWatcher(__FILE__, __LINE__, "");
        }
        constexpr DWORD kLimitMs = 10000, kStepMs = 5;
        for (DWORD waited = 0; !EveryThreadStarted() && waited < kLimitMs; waited += kStepMs)
            ::Sleep(kStepMs);
    }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ThreadsStartFirst);

} // namespace

// In the executable's TLS callback list, which the linker keeps.
extern "C" __attribute__((section(".CRT$XLS"), used))
const PIMAGE_TLS_CALLBACK skirmishThreadStarted = OnThreadEvent;
