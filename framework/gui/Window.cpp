#include "framework/gui/Window.h"

namespace framework {

namespace {
FailureReport g_failureReport = nullptr;

// The CreateWindowEx of one of our objects that is running, innermost first;
// window is set at its WM_NCCREATE.
struct Creation {
    WindowObject* object;
    Creation* outer;
    HWND window = nullptr;
};
Creation* g_creation = nullptr;

// The DestroyWindow calls the framework started that are running. While one
// runs, the system sends the lifecycle messages of the window and of every
// window it takes with it (its children and its owned windows); nothing else
// is dispatched inside DestroyWindow but messages sent from another thread.
struct Destruction {
    Destruction* outer;
    // Started inside a message sent from another thread (the end of the
    // session): the system's own messages then look sent from outside too.
    bool insideForeignSend;
};
Destruction* g_destruction = nullptr;

bool SentFromAnotherThread() {
    return (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) != 0;
}

// The one time the system sends WM_DESTROY and WM_NCDESTROY: a destruction the
// framework started runs, and the message was not sent from another thread.
bool FrameworkDestructionRunning() {
    return g_destruction && (g_destruction->insideForeignSend || !SentFromAnotherThread());
}

// Whether a lifecycle message comes from the system, in the one situation in
// which the system sends it; anything else is a copy from outside.
bool IsGenuineLifecycleMessage(HWND hwnd, UINT message) {
    switch (message) {
    case WM_NCCREATE:
        // The window is not known before its first message: the innermost
        // creation that has not met its window yet is the one.
        return g_creation && !g_creation->window && !SentFromAnotherThread();
    case WM_CREATE:
        return g_creation && g_creation->window == hwnd && !SentFromAnotherThread();
    case WM_DESTROY:
    case WM_NCDESTROY:
        // A window that fails during its own CreateWindowEx is destroyed there.
        if (g_creation && g_creation->window == hwnd && !SentFromAnotherThread())
            return true;
        return FrameworkDestructionRunning();
    }
    return true;
}
} // namespace

void SetFailureReport(FailureReport report) noexcept {
    g_failureReport = report;
}

void ReportCurrentFailure() noexcept {
    if (g_failureReport)
        g_failureReport();
    else
        ::MessageBoxW(nullptr, L"Unexpected failure.", nullptr, MB_OK | MB_ICONERROR);
}

WindowObject::~WindowObject() {
    Detach();
}

HWND WindowObject::CreateWindowHandle(DWORD exStyle, LPCWSTR className, LPCWSTR text, DWORD style,
                                      int x, int y, int width, int height, HWND parent,
                                      HMENU menu) {
    Creation creation{this, g_creation};
    g_creation = &creation;
    ::CreateWindowExW(exStyle, className, text, style, x, y, width, height, parent, menu,
                      ::GetModuleHandleW(nullptr), this);
    g_creation = creation.outer;
    return hwnd_;
}

void WindowObject::DestroyWindowHandle() {
    if (!hwnd_)
        return;
    HWND window = hwnd_;
    Detach();
    hwnd_ = nullptr;
    Destruction destruction{g_destruction, SentFromAnotherThread()};
    g_destruction = &destruction;
    ::DestroyWindow(window);
    g_destruction = destruction.outer;
}

void WindowObject::Detach() {
    if (hwnd_ && ::IsWindow(hwnd_) && Bound(hwnd_) == this)
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

WindowObject* WindowObject::Bound(HWND hwnd) {
    return reinterpret_cast<WindowObject*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Called only with a genuine WM_NCCREATE: it belongs to the innermost running
// CreateWindowHandle, whose object is also the create parameter.
WindowObject* WindowObject::BindAtCreate(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        g_creation->window = hwnd;
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        WindowObject* target = g_creation->object;
        if (create->lpCreateParams != target)
            return nullptr;
        target->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
        return target;
    }
    return Bound(hwnd);
}

LRESULT WindowObject::Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              WNDPROC fallback) {
    // A forged one is dropped before anything reads its parameters: from
    // another process they mean nothing here.
    if (!IsGenuineLifecycleMessage(hwnd, message))
        return 0;
    return Dispatch(BindAtCreate(hwnd, message, lParam), hwnd, message, wParam, lParam, fallback);
}

LRESULT CALLBACK WindowObject::StandardProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    return Receive(hwnd, message, wParam, lParam, ::DefWindowProcW);
}

LRESULT WindowObject::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT WindowObject::Dispatch(WindowObject* target, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam, WNDPROC fallback) {
    if (!target)
        return ::CallWindowProcW(fallback, hwnd, message, wParam, lParam);
    // A failure skips the rest of the handling: the message counts as taken.
    LRESULT result = 0;
    RunGuarded([&] { result = target->HandleMessage(message, wParam, lParam); });
    if (message == WM_NCDESTROY && Bound(hwnd) == target) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        target->hwnd_ = nullptr;
    }
    return result;
}

} // namespace framework
