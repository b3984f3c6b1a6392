// A test DLL that hooks the real Skirmish.exe's thread and records, in the
// order the thread sees them, the messages that show, activate and focus its
// windows and the input that reaches them (see TraceReport.h). Static and
// importing system DLLs only, since the program's process loads it by its
// full path.
#include <windows.h>

#include "TraceReport.h"

namespace {

// Four exported hook procedures pass what the thread sends, takes from its queue, activates or
// focuses to Record, which claims a slot in a shared Trace block, fills it and then holds the
// thread up if a delay matches. The block is not created here: OpenTrace looks it up by this
// process's id and keeps the view in g_trace. Until it exists, the hooks pass the calls on and
// record nothing. A hook may run on any hooked thread, so slots and counters change through
// interlocked calls.
platform::Trace* g_trace = nullptr;

// A failure is not remembered: while the mapping is missing, the next hook call tries again.
platform::Trace* OpenTrace() {
    if (g_trace)
        return g_trace;
    // The prefix has 20 characters and a process id at most 10 digits, so 31 with the terminator.
    wchar_t name[64];
    platform::TraceName(name, ::GetCurrentProcessId());
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return nullptr;
    // Kept mapped until the process ends: a hook may run at any time.
    g_trace = static_cast<platform::Trace*>(
        ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(platform::Trace)));
    ::CloseHandle(mapping);
    // The view stays valid without the mapping's handle.
    return g_trace;
}

// This list also limits the delays: except for the CBT hook, a message missing here does not reach
// Record, so a delay set for it would not fire.
bool Interesting(UINT message) {
    switch (message) {
    case WM_NULL: // also the driver's check that the DLL is in
    case WM_DESTROY:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ACTIVATE:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
    case WM_MOUSEACTIVATE:
    case WM_WINDOWPOSCHANGED:
    case WM_NCACTIVATE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case BM_CLICK:
    case BM_SETSTATE:
        return true;
    }
    return false;
}

// The kind must match too, since one sent message comes by twice, as Sent and as Returned.
bool Matches(const platform::TraceDelay& delay, platform::TraceKind kind, HWND hwnd, UINT message,
             WPARAM wParam) {
    return delay.count > 0 && delay.kind == kind && delay.message == message &&
           (!delay.hwnd || delay.hwnd == hwnd) && (!delay.matchWParam || delay.wParam == wParam);
}

void Record(platform::TraceKind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            LRESULT result = 0) {
    platform::Trace* trace = OpenTrace();
    if (!trace || !trace->recording)
        return;
    const LONG index = ::InterlockedIncrement(&trace->next) - 1;
    if (index < platform::kMaxTraceEntries) {
        platform::TraceEntry& entry = trace->entries[index];
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        entry.sequence = index;
        entry.microseconds = static_cast<DWORD>((now.QuadPart - trace->start.QuadPart) * 1000000 /
                                                trace->frequency.QuadPart);
        entry.hwnd = hwnd;
        entry.message = message;
        entry.wParam = wParam;
        entry.lParam = lParam;
        entry.result = result;
        GUITHREADINFO info{sizeof info};
        ::GetGUIThreadInfo(::GetCurrentThreadId(), &info);
        entry.active = info.hwndActive;
        entry.focus = info.hwndFocus;
        entry.capture = info.hwndCapture;
        entry.foreground = ::GetForegroundWindow();
        // Last: an entry without its kind is still being written.
        ::InterlockedExchange(reinterpret_cast<volatile LONG*>(&entry.kind),
                              static_cast<LONG>(kind));
    }
    for (platform::TraceDelay& delay : trace->delays) {
        if (!Matches(delay, kind, hwnd, message, wParam))
            continue;
        // Only the program's thread takes from these counts.
        if (delay.skip > 0) {
            ::InterlockedDecrement(&delay.skip);
            continue;
        }
        if (::InterlockedDecrement(&delay.count) >= 0) {
            ::InterlockedExchange(&trace->holding, 1);
            ::Sleep(delay.milliseconds);
            ::InterlockedExchange(&trace->holding, 0);
        }
    }
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    TraceSent(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && Interesting(sent->message))
        Record(platform::TraceKind::Sent, sent->hwnd, sent->message, sent->wParam, sent->lParam);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK
    TraceReturned(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && Interesting(sent->message))
        Record(platform::TraceKind::Returned, sent->hwnd, sent->message, sent->wParam, sent->lParam,
               sent->lResult);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// PM_REMOVE is required because a message merely peeked at comes through again later.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    TracePosted(int code, WPARAM wParam, LPARAM lParam) {
    const auto* posted = reinterpret_cast<const MSG*>(lParam);
    // Counted whether or not recording is on, and before Record can hold the thread up.
    if (code == HC_ACTION && wParam == PM_REMOVE)
        if (platform::Trace* trace = OpenTrace())
            ::InterlockedIncrement(&trace->taken);
    if (code == HC_ACTION && wParam == PM_REMOVE && Interesting(posted->message))
        Record(platform::TraceKind::Posted, posted->hwnd, posted->message, posted->wParam,
               posted->lParam);
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

extern "C" __declspec(dllexport) LRESULT CALLBACK TraceCbt(int code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
    // The window being activated is the entry's hwnd; wParam tells whether a mouse click caused
    // it, lParam which window was active before.
    case HCBT_ACTIVATE: {
        const auto* activate = reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam);
        Record(platform::TraceKind::Cbt, reinterpret_cast<HWND>(wParam), code, activate->fMouse,
               reinterpret_cast<LPARAM>(activate->hWndActive));
        break;
    }
    case HCBT_SETFOCUS:
        Record(platform::TraceKind::Cbt, reinterpret_cast<HWND>(wParam), code, 0, lParam);
        break;
    case HCBT_MINMAX: // the show command as wParam, for a delay to match
        Record(platform::TraceKind::Cbt, reinterpret_cast<HWND>(wParam), code, LOWORD(lParam),
               lParam);
        break;
    }
    // A nonzero result would forbid the action, so the answer is left to the rest of the chain.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
