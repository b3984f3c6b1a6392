// Keeps the desktop of the test prefix open for a whole test run.
//   DesktopKeeper keep   - connects to the desktop, signals that it is ready
//                          and stays until the run's Wine server ends it (at
//                          most 30 minutes)
//   DesktopKeeper wait   - waits until a keeper is ready; 0 when it is
// Under Wine the desktop's process starts with the first program that needs
// it, inheriting that program's output, and ends a second after the last one
// leaves. Started by a test's program, it would keep that test's output open
// for as long as any program uses the desktop, and ctest waits for the output
// to close: with the keeper there, until the keeper goes. So scripts/test.sh
// starts the keeper, and with it the desktop, before the first test and away
// from ctest's output (desktop_keeper.sh), and no test's program ever starts it.
// Only "keep" touches the window system, and user32 is loaded for it alone.
#include <windows.h>

#include <cstring>

namespace {
constexpr wchar_t kReady[] = L"Local\\SkirmishE2EDesktopKeeperReady";
constexpr DWORD kLifetimeMs = 30 * 60 * 1000;
constexpr DWORD kStartMs = 60 * 1000;
} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "keep") == 0) {
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, kReady);
        if (!ready || ::GetLastError() == ERROR_ALREADY_EXISTS)
            return 1; // one keeper is enough
        using GetDesktopWindowFunction = HWND(WINAPI*)();
        HMODULE user32 = ::LoadLibraryW(L"user32.dll");
        auto getDesktopWindow =
            user32 ? reinterpret_cast<GetDesktopWindowFunction>(
                         reinterpret_cast<void*>(::GetProcAddress(user32, "GetDesktopWindow")))
                   : nullptr;
        if (!getDesktopWindow || !getDesktopWindow())
            return 1;
        ::SetEvent(ready);
        ::Sleep(kLifetimeMs);
        return 0;
    }
    if (std::strcmp(argv[1], "wait") == 0) {
        for (DWORD waited = 0; waited < kStartMs; waited += 50) {
            if (HANDLE ready = ::OpenEventW(SYNCHRONIZE, FALSE, kReady)) {
                const DWORD result = ::WaitForSingleObject(ready, kStartMs);
                ::CloseHandle(ready);
                return result == WAIT_OBJECT_0 ? 0 : 1;
            }
            ::Sleep(50);
        }
        return 1;
    }
    return 2;
}
