#include "framework/gui/Timers.h"

#include <cstddef>

namespace framework {

namespace {

// Not in the SDK's headers: the system's own timer message, which Wine's
// DispatchMessage treats as WM_TIMER.
constexpr UINT kSystemTimerMessage = 0x0118;

// The thread timers set and not yet killed. A fixed table, read inside the
// hook: the program has one timer at a time.
struct ThreadTimer {
    UINT_PTR id; // 0: a free slot
    TIMERPROC callback;
};
constexpr size_t kCapacity = 4;
ThreadTimer g_timers[kCapacity] = {};
HHOOK g_check = nullptr;

TIMERPROC CallbackOf(UINT_PTR id) noexcept {
    for (const ThreadTimer& timer : g_timers)
        if (timer.id && timer.id == id)
            return timer.callback;
    return nullptr;
}

// A thread timer's message has no window, and the message of one of ours
// carries its callback as lParam on Windows and a handle of Wine's own for it
// under Wine: rather than trust either, the one that belongs to our timer gets
// that timer's callback written in.
LRESULT CALLBACK CheckTimerMessage(int code, WPARAM wParam, LPARAM lParam) noexcept {
    if (code == HC_ACTION) {
        MSG& message = *reinterpret_cast<MSG*>(lParam);
        const bool timer = message.message == WM_TIMER || message.message == kSystemTimerMessage;
        if (timer && message.lParam) {
            const TIMERPROC callback =
                message.message == WM_TIMER && !message.hwnd ? CallbackOf(message.wParam) : nullptr;
            if (callback) {
                message.lParam = reinterpret_cast<LPARAM>(callback);
            } else {
                message.message = WM_NULL;
                message.wParam = 0;
                message.lParam = 0;
            }
        }
    }
    // The hook handle is ignored here: the system knows which hook is calling.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

bool CheckTimerMessages() noexcept {
    if (!g_check)
        g_check =
            ::SetWindowsHookExW(WH_GETMESSAGE, CheckTimerMessage, nullptr, ::GetCurrentThreadId());
    return g_check != nullptr;
}

UINT_PTR SetThreadTimer(UINT elapse, TIMERPROC callback) noexcept {
    for (ThreadTimer& slot : g_timers) {
        if (slot.id)
            continue;
        // No message of it can be taken before it is recorded: the thread is here.
        if (const UINT_PTR id = ::SetTimer(nullptr, 0, elapse, callback))
            slot = ThreadTimer{id, callback};
        return slot.id;
    }
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

void KillThreadTimer(UINT_PTR id) noexcept {
    if (!id)
        return;
    ::KillTimer(nullptr, id);
    for (ThreadTimer& slot : g_timers)
        if (slot.id == id)
            slot = ThreadTimer{};
}

} // namespace framework
