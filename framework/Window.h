#pragma once

#include <windows.h>

namespace framework {

// The object behind one of our windows. One static procedure binds it at
// WM_NCCREATE (from CREATESTRUCT::lpCreateParams) and hands every message to
// HandleMessage. No failure ever leaves a window procedure: a 32-bit program on
// 64-bit Windows must not let an exception cross a system callback, so each
// one is reported in the error box right here, around the message it escaped.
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
