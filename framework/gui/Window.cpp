#include "framework/gui/Window.h"

namespace framework {

namespace {
FailureReport g_failureReport = nullptr;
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

void WindowObject::DestroyWindowHandle() {
    if (!hwnd_)
        return;
    HWND window = hwnd_;
    Detach();
    hwnd_ = nullptr;
    ::DestroyWindow(window);
}

void WindowObject::Detach() {
    if (hwnd_ && ::IsWindow(hwnd_) && Bound(hwnd_) == this)
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
}

WindowObject* WindowObject::Bound(HWND hwnd) {
    return reinterpret_cast<WindowObject*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

WindowObject* WindowObject::BindAtCreate(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* target = static_cast<WindowObject*>(create->lpCreateParams);
        if (target) {
            target->hwnd_ = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
        }
        return target;
    }
    return Bound(hwnd);
}

LRESULT CALLBACK WindowObject::StandardProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    return Dispatch(BindAtCreate(hwnd, message, lParam), hwnd, message, wParam, lParam,
                    ::DefWindowProcW);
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
