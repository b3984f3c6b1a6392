// What every test program does before its first test
// (tests/support/ThreadsStartFirst.cpp).
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

int ThreadsOfThisProcess() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId() ? 1 : 0;
    ::CloseHandle(snapshot);
    return count;
}

// Under Wine 8 a process that ends while one of its threads is still starting
// dies of SIGSEGV. The first use of GoogleTest's per-thread state in a test
// (here, in a process that runs this test alone) must start no thread then.
TEST(TestProgram, AnAssertionStartsNoThreadInATest) {
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    ASSERT_NO_FATAL_FAILURE({});
    { SCOPED_TRACE("a trace"); }
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

} // namespace
