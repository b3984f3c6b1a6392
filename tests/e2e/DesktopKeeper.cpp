// Keeps the desktop of the test prefix open for a whole test run.
//   DesktopKeeper keep   - connects to the desktop, signals that it is ready
//                          and stays until told to stop (at most 30 minutes)
//   DesktopKeeper wait   - waits until a keeper is ready; 0 when it is
//   DesktopKeeper stop   - tells the keeper to go
// Under Wine the desktop's process starts with the first program that needs
// it and ends a second after the last one leaves, keeping the output of the
// program that started it open until then: each test would wait that second.
// Only "keep" touches the window system, and user32 is loaded for it alone.
#include <windows.h>

#include <cstring>

namespace {
constexpr wchar_t kReady[] = L"Local\\SkirmishE2EDesktopKeeperReady";
constexpr wchar_t kStop[] = L"Local\\SkirmishE2EDesktopKeeperStop";
constexpr DWORD kLifetimeMs = 30 * 60 * 1000;
constexpr DWORD kStartMs = 60 * 1000;
} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    if (std::strcmp(argv[1], "keep") == 0) {
        HANDLE stop = ::CreateEventW(nullptr, TRUE, FALSE, kStop);
        HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, kReady);
        if (!stop || !ready || ::GetLastError() == ERROR_ALREADY_EXISTS)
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
        ::WaitForSingleObject(stop, kLifetimeMs);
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
    if (std::strcmp(argv[1], "stop") == 0) {
        HANDLE stop = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, kStop);
        if (stop) {
            ::SetEvent(stop);
            ::CloseHandle(stop);
        }
        return 0; // no keeper is fine too
    }
    return 2;
}
