#pragma once

#include <windows.h>

namespace framework {

// Reports the failure being handled in the standard error box; called only
// from inside a catch block. Never fails itself.
void ReportCurrentFailure() noexcept;
// The owner of the error box installs the report: the application object,
// before it creates its window. Until then a plain box says what happened.
using FailureReport = void (*)() noexcept;
void SetFailureReport(FailureReport report) noexcept;

// The one guard around everything that handles a message: each window
// procedure, and whatever the message loop runs itself (dialog keys,
// mnemonics, clicks). A failure that escapes body goes to the error box and
// the caller goes on. No failure may cross a system callback: a 32-bit
// program on 64-bit Windows must not let an exception leave one.
template <typename Body> void RunGuarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportCurrentFailure();
    }
}

// The object behind one of our windows. One static procedure binds it at
// WM_NCCREATE (from CREATESTRUCT::lpCreateParams) and hands every message to
// HandleMessage inside RunGuarded.
class WindowObject {
  public:
    WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;
    virtual ~WindowObject();

    HWND Handle() const { return hwnd_; }
    // Cuts the window loose from this object, so that the messages of its
    // destruction no longer reach an object that is going away.
    void Detach();
    // Cuts the window loose, forgets it, then destroys it (and with it its
    // child windows).
    void DestroyWindowHandle();

    // For classes of our own: DefWindowProcW is the default handling.
    static LRESULT CALLBACK StandardProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);

  protected:
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // What the window does with a message we do not take.
    virtual LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

    // Binds an existing window created with this object as its create
    // parameter; for superclassed system controls.
    static LRESULT Dispatch(WindowObject* target, HWND hwnd, UINT message, WPARAM wParam,
                            LPARAM lParam, WNDPROC fallback);
    static WindowObject* Bound(HWND hwnd);
    static WindowObject* BindAtCreate(HWND hwnd, UINT message, LPARAM lParam);

    HWND hwnd_ = nullptr;
};

} // namespace framework
