// The creation of our windows and their binding to their objects, with the
// checks that let only the system's own lifecycle messages through (Window.h
// says why). The state it owns: the binding (the creations running, the window
// map, the look for destroyed windows that is due) and the end of commands.
#include "framework/gui/Window.h"

#include <cstddef>
#include <string>

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/gui/ErrorBox.h"
#include "framework/gui/Timers.h"

namespace framework {

namespace {
// The CreateWindowEx of one of our objects that is running, innermost first;
// window is set at its WM_NCCREATE.
struct Creation {
    WindowObject* object;
    Creation* outer;
    HWND window = nullptr;
};

// Which object each of our windows belongs to, kept where no other process
// can write. A fixed table: the program has four windows, and nothing is
// allocated inside a window procedure.
struct Binding {
    HWND window;
    WindowObject* object;
};

class WindowMap {
  public:
    bool Full() const { return count_ == kCapacity; }
    void Add(HWND window, WindowObject* object) { bindings_[count_++] = Binding{window, object}; }
    WindowObject* Find(HWND window) const {
        for (size_t i = 0; i < count_; ++i)
            if (bindings_[i].window == window)
                return bindings_[i].object;
        return nullptr;
    }
    // Removes the first binding that matches and returns its object, or null.
    template <typename Match> WindowObject* RemoveFirst(Match match) {
        for (size_t i = 0; i < count_; ++i)
            if (match(bindings_[i])) {
                WindowObject* object = bindings_[i].object;
                bindings_[i] = bindings_[--count_];
                return object;
            }
        return nullptr;
    }

  private:
    static constexpr size_t kCapacity = 8;
    Binding bindings_[kCapacity] = {};
    size_t count_ = 0;
};

// Everything that ties windows to objects, for the one thread. Constant-
// initialised: the application object creates its window during static
// initialisation, and finds it ready whatever the order of the files.
struct BindingState {
    Creation* creation = nullptr;
    WindowMap windows;
    // The thread timer of the look for destroyed windows that is due, or 0.
    // A timer, not a posted message: the window it would go to may be going
    // too, and a box's loop dispatches it as well as ours.
    UINT_PTR look = 0;
};
BindingState g_binding;

// Set once the exit has begun; never cleared.
bool g_commandsEnded = false;

// What makes a window do something: a command, or the input that leads to
// one (a button turns a press or a key into WM_COMMAND).
bool IsCommandOrInput(UINT message) {
    return message == WM_COMMAND || message == WM_SYSCOMMAND ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

bool SentFromAnotherThread() {
    return (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK)) != 0;
}

// Whether a creation message comes from the system, in the one situation in
// which the system sends it; anything else is a copy from outside.
bool IsGenuineCreationMessage(HWND hwnd, UINT message) {
    switch (message) {
    case WM_NCCREATE:
        // The window is not known before its first message: the innermost
        // creation that has not met its window yet is the one.
        return g_binding.creation && !g_binding.creation->window && !SentFromAnotherThread();
    case WM_CREATE:
        return g_binding.creation && g_binding.creation->window == hwnd && !SentFromAnotherThread();
    }
    return true;
}
} // namespace

WindowObject::~WindowObject() {
    Detach();
}

void WindowObject::PreRegisterClass(WNDCLASSEXW& windowClass) {
    windowClass.lpfnWndProc = StandardProcedure;
    // A system cursor is named by number, so the ANSI call serves the ANSI
    // build's IDC_ARROW.
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
}

void WindowObject::Create(const CreateArgs& args) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring className = WideFromAnsi(args.className);
    WNDCLASSEXW windowClass{sizeof windowClass};
    if (!::GetClassInfoExW(instance, className.c_str(), &windowClass)) {
        windowClass = WNDCLASSEXW{sizeof windowClass};
        PreRegisterClass(windowClass);
        windowClass.hInstance = instance;
        windowClass.lpszClassName = className.c_str();
        RaiseIfNull(::RegisterClassExW(&windowClass), "Cannot register the window class ",
                    args.className);
    }
    // Room for the binding before the window exists: WM_NCCREATE cannot fail.
    if (g_binding.windows.Full())
        RaiseFailure(args.failure, args.failureName);
    Creation creation{this, g_binding.creation};
    g_binding.creation = &creation;
    HWND created =
        ::CreateWindowExW(args.exStyle, className.c_str(), args.text, args.style, args.x, args.y,
                          args.width, args.height, args.parent, args.menu, instance, this);
    g_binding.creation = creation.outer;
    if (!created) {
        // Refused after its WM_NCCREATE: the window is gone, its binding too.
        g_binding.windows.RemoveFirst(
            [&](const Binding& binding) { return binding.window == creation.window; });
        hwnd_ = nullptr;
        RaiseFailure(args.failure, args.failureName);
    }
}

void WindowObject::DestroyWindowHandle() {
    if (!hwnd_)
        return;
    HWND window = hwnd_;
    Detach();
    hwnd_ = nullptr;
    ::DestroyWindow(window);
    // Windows it took with it whose objects had not cut them loose.
    ForgetDestroyedWindows();
}

WindowObject* WindowObject::ObjectOf(HWND hwnd) {
    // No binding has a null window.
    return hwnd ? g_binding.windows.Find(hwnd) : nullptr;
}

void WindowObject::Detach() {
    g_binding.windows.RemoveFirst(
        [this](const Binding& binding) { return binding.object == this; });
}

// Called only with a genuine WM_NCCREATE: it belongs to the innermost running
// Create, whose object is also the create parameter.
WindowObject* WindowObject::BindAtCreate(HWND hwnd, LPARAM lParam) {
    g_binding.creation->window = hwnd;
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    WindowObject* target = g_binding.creation->object;
    if (create->lpCreateParams != target)
        return nullptr;
    target->hwnd_ = hwnd;
    g_binding.windows.Add(hwnd, target);
    return target;
}

void WindowObject::ForgetDestroyedWindows() noexcept {
    // One at a time, each looked for from the start: an object that is told
    // may cut other windows loose.
    const auto destroyed = [](const Binding& binding) { return !::IsWindow(binding.window); };
    while (WindowObject* object = g_binding.windows.RemoveFirst(destroyed)) {
        object->hwnd_ = nullptr;
        RunGuarded([object] { object->WindowDestroyed(); });
    }
}

void CALLBACK WindowObject::LookForDestroyedWindows(HWND, UINT, UINT_PTR, DWORD) noexcept {
    KillThreadTimer(g_binding.look);
    g_binding.look = 0;
    ForgetDestroyedWindows();
}

void WindowObject::LookForDestroyedWindowsSoon() noexcept {
    // One look covers every destruction message before it.
    if (!g_binding.look)
        g_binding.look = SetThreadTimer(USER_TIMER_MINIMUM, LookForDestroyedWindows);
}

LRESULT WindowObject::Receive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              WNDPROC fallback) {
    // A forged one is dropped before anything reads its parameters: from
    // another process they mean nothing here.
    if (!IsGenuineCreationMessage(hwnd, message))
        return 0;
    // During the exit another process's window can still send us commands
    // from inside the exit's own calls (ShowOwnedPopups, a destruction).
    if (g_commandsEnded && IsCommandOrInput(message))
        return 0;
    WindowObject* target =
        message == WM_NCCREATE ? BindAtCreate(hwnd, lParam) : g_binding.windows.Find(hwnd);
    if (!target)
        return ::CallWindowProcW(fallback, hwnd, message, wParam, lParam);
    if (message == WM_DESTROY || message == WM_NCDESTROY) {
        // The system's, or a copy: only once it has returned does IsWindow say.
        LookForDestroyedWindowsSoon();
        return 0;
    }
    // A failure skips the rest of the handling: the message counts as taken.
    LRESULT result = 0;
    RunGuarded([&] {
        const Answer answer = target->HandleMessage(message, wParam, lParam);
        result = answer ? *answer : target->DefaultHandling(message, wParam, lParam);
    });
    return result;
}

void WindowObject::EndCommands() noexcept {
    g_commandsEnded = true;
}

LRESULT CALLBACK WindowObject::StandardProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    return Receive(hwnd, message, wParam, lParam, ::DefWindowProcW);
}

LRESULT WindowObject::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

} // namespace framework
