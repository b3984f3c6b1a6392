#pragma once

#include <windows.h>

#include <optional>

namespace framework {

class TWinControl;

// A handler's answer to a message: its result, or none to leave the message
// to the window's default handling.
using Answer = std::optional<LRESULT>;

// One window of ours, as WindowObject::Create makes it: CreateWindowEx's
// arguments by name, the class it belongs to, and what a refusal says.
struct CreateArgs {
    // Registered by the first creation that finds it missing, as
    // PreRegisterClass describes it; also the name a failed registration gives.
    const char* className = "";
    const wchar_t* text = L"";
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    // A refusal raises this text, then failureName.
    const char* failure = "";
    const char* failureName = "";
};

// The object behind one of our windows. One static procedure binds it at
// WM_NCCREATE and hands every message to HandleMessage inside RunGuarded
// (framework/gui/ErrorBox.h), then to DefaultHandling unless it answered.
//
// The object of a window is found in a map inside the process, never through
// anything the window carries: any process can write a window's user data,
// extra bytes, properties and ID.
//
// Only the system's own lifecycle messages count; anyone can send or post a
// copy, and the default procedures would act on one (take the window text
// from it, reset the button, free their data):
// - WM_NCCREATE binds, and WM_CREATE counts, only while this object's own
//   CreateWindowEx runs (Create) and only from the window's own
//   thread. Any other copy reaches nothing.
// - WM_DESTROY and WM_NCDESTROY of a bound window reach nothing either. The
//   framework cuts a window loose before it destroys it, so a bound window
//   meets them only as copies or when the system destroys it for someone
//   else (another process made it a child of one of its windows and
//   destroyed that). Which it was, the system says once they have returned:
//   a window that IsWindow no longer knows loses its object, which is told.
class WindowObject {
  public:
    WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;
    virtual ~WindowObject();

    HWND Handle() const { return hwnd_; }
    // The object bound to one of our windows; null for any other window.
    static WindowObject* ObjectOf(HWND hwnd);
    // What the object is, for one found by its window (built without RTTI):
    // a control on a form, or null.
    virtual TWinControl* AsControl() { return nullptr; }
    // Cuts the window loose from this object, so that the messages of its
    // destruction no longer reach an object that is going away.
    void Detach();
    // Cuts the window loose, forgets it, then destroys it (and with it its
    // child and owned windows): a destruction the framework started.
    void DestroyWindowHandle();

    // For classes of our own: DefWindowProcW is the default handling.
    static LRESULT CALLBACK StandardProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);

    // Once the process's exit has begun, no window of ours takes a command:
    // input, WM_COMMAND and WM_SYSCOMMAND are dropped, whoever sends them.
    // The exit's own messages (showing, activation, destruction) still come.
    static void EndCommands() noexcept;

  protected:
    // The one way a window of ours is made, as Win32++'s CreateEx: registers
    // the class when it is missing, then CreateWindowExW with this object as
    // the create parameter (only during this call does a WM_NCCREATE bind the
    // window to this object). Raises on any failure (Exceptions.h), with no
    // window left.
    void Create(const CreateArgs& args);
    // Describes the class before its registration: name and module are
    // filled in afterwards. By default a class of our own with
    // StandardProcedure and the arrow cursor.
    virtual void PreRegisterClass(WNDCLASSEXW& windowClass);

    // The messages the window answers, each handed to its named handler.
    virtual Answer HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // What the window does with a message we do not take.
    virtual LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);
    // The system destroyed the window without the framework asking; Handle()
    // is already null.
    virtual void WindowDestroyed() {}

    // The window procedure's body, for our classes and superclassed system
    // controls alike: drops forged lifecycle messages, binds at the real
    // WM_NCCREATE, hands the rest to the bound object or else to fallback.
    static LRESULT Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC fallback);

    HWND hwnd_ = nullptr;

  private:
    static WindowObject* BindAtCreate(HWND hwnd, LPARAM lParam);
    // Unbinds every window the system no longer knows and tells its object.
    static void ForgetDestroyedWindows() noexcept;
    static void CALLBACK LookForDestroyedWindows(HWND, UINT, UINT_PTR, DWORD) noexcept;
    static void LookForDestroyedWindowsSoon() noexcept;
};

} // namespace framework
