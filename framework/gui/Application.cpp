// The application object and its hidden window: the message loop, the ways
// the program ends, and the rule that the one form is the main form (who is
// activated while a box is open is Focus.h's). The state it owns: the one
// application object, which everything else reaches through Application.
#include "framework/gui/Application.h"

#include <algorithm>
#include <exception>

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"
#include "framework/gui/DialogKeys.h"
#include "framework/gui/ErrorBox.h"
#include "framework/gui/Focus.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Testing.h"
#include "framework/gui/Timers.h"

namespace framework {

namespace {

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The show command the start-up information carries, else SW_SHOWDEFAULT.
int StartupShowCommand() {
    STARTUPINFOW startup{sizeof startup};
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// The one application object; everything else reaches it through Application.
TApplication theApplication;

} // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() {
    // The DLL search is already restricted (app/EarlyStart.cpp): creating the
    // window is the first thing that may make a system DLL load another.
    SetFailureReport([]() noexcept { Application->HandleCurrentException(); });
    // During static initialisation nothing may escape, and nothing can be
    // shown yet: a failure waits for WinMain (Initialize).
    try {
        // Before the first window: no timer message may name a function of
        // the sender's choosing (Timers.h).
        RaiseIfNull(CheckTimerMessages(), "Cannot install the check of timer messages");
        // The name as Windows spells it: taken wide and shown wide, any script survives.
        title_ = TitleFromPath(ModuleFileName());
        CreateApplicationWindow();
    } catch (const std::exception& failure) {
        ::lstrcpynA(startupFailure_, failure.what(), sizeof startupFailure_);
    } catch (...) {
        ::lstrcpynA(startupFailure_, "Unexpected failure", sizeof startupFailure_);
    }
}

void TApplication::PreRegisterClass(WNDCLASSEXW& windowClass) {
    WindowObject::PreRegisterClass(windowClass);
    windowClass.hIcon = icon_;
}

void TApplication::CreateApplicationWindow() {
    icon_ = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON");
    // Zero-sized at the centre of the primary display; never visible as a
    // window, only as the taskbar button while a form is shown.
    CreateArgs args;
    args.className = "TApplication";
    args.text = title_.c_str();
    args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS;
    args.x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    args.y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    args.failure = "Cannot create the application window";
    Create(args);
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
}

TApplication::~TApplication() {
    RunExitProcedure();
    DestroyWindowHandle();
}

void TApplication::RunExitProcedure() {
    // From here on a hidden form does not hide the application window: it
    // goes with the application object, and its taskbar button with it.
    exiting_ = true;
    // The steps below call out to other processes' windows (owned pop-ups,
    // children of the forms), which can answer with a command: none runs.
    // Whether Exit's process exit, the loop's quit message or the session's
    // end began the exit, nothing is dispatched before this point: the
    // application object is the one static object with a destructor.
    WindowObject::EndCommands();
    if (hwnd_) {
        // Disabled first, so that hiding or destroying the active form hands
        // the activation to nobody rather than to this window and back.
        ::EnableWindow(hwnd_, FALSE);
        ::ShowOwnedPopups(hwnd_, FALSE);
    }
    // Each window goes while its form and controls are whole; the form's
    // window destroys the buttons' windows.
    while (!forms_.empty()) {
        forms_.back()->DestroyHandle();
        forms_.pop_back();
    }
    mainForm_ = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    // Everything that can fail comes before anything changes; on a failure
    // the form goes, and its window with it.
    forms_.reserve(forms_.size() + 1);
    const bool first = !mainForm_;
    if (first)
        form->CreateHandle();
    forms_.push_back(std::move(form));
    if (first)
        mainForm_ = forms_.back().get();
}

void TApplication::Run() {
    if (mainForm_) {
        switch (StartupShowCommand()) {
        case SW_SHOWMAXIMIZED:
            mainForm_->ShowMaximized();
            break;
        case SW_SHOWMINNOACTIVE:
            // Only the taskbar button; restoring it shows the form normally.
            mainForm_->SetWindowState(TWindowState::wsMinimized);
            minimized_ = true;
            ::ShowWindow(hwnd_, SW_SHOWMINNOACTIVE);
            break;
        default:
            mainForm_->Show();
        }
    }
    while (ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage() {
    MSG message;
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Nothing queued: sleep until something is.
        ::WaitMessage();
        return !terminated_;
    }
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    // The loop's own handling (dialog keys, mnemonics, the clicks they make)
    // is guarded like a window procedure: a failure is shown, the loop goes on.
    RunGuarded([&] {
        if (!OfferToDialogKeys(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    });
    return !terminated_;
}

bool TApplication::OfferToDialogKeys(const MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !message.hwnd)
        return false;
    // Offered to the form the target window belongs to: dialog keys and mnemonics.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    for (const auto& form : forms_)
        if (form->Handle() == root)
            return TakeDialogKey(message, form->Focus());
    return false;
}

void TApplication::Terminate() {
    ::PostQuitMessage(0);
}

void TApplication::CancelMouseCapture() noexcept {
    if (HWND capture = ::GetCapture())
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
}

void TApplication::HandleCurrentException() noexcept {
    CancelMouseCapture();
    try {
        throw;
    } catch (const EAbort&) {
        // Dropped without a word.
    } catch (const std::exception& failure) {
        // The framework's failures and the library's (out of memory) alike.
        ShowException(failure);
    } catch (...) {
        ShowErrorText("Unexpected failure");
    }
}

void TApplication::ShowException(const std::exception& failure) noexcept {
    ShowErrorText(failure.what());
}

void TApplication::ShowErrorText(const char* message) noexcept {
    ShowErrorBox(hwnd_, title_.c_str(), message);
}

void TApplication::FormVisibilityChanged() {
    if (!hwnd_ || exiting_)
        return;
    const bool anyVisible =
        std::any_of(forms_.begin(), forms_.end(), [](const auto& form) { return form->Visible(); });
    if (anyVisible) {
        minimized_ = false;
        if (!::IsWindowVisible(hwnd_))
            ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    } else if (!minimized_ && ::IsWindowVisible(hwnd_)) {
        ::ShowWindow(hwnd_, SW_HIDE);
    }
}

void TApplication::Minimize() {
    minimized_ = true;
    ::ShowOwnedPopups(hwnd_, FALSE);
    ::ShowWindow(hwnd_, SW_MINIMIZE);
}

void TApplication::Restore() {
    // Once the exit has begun nothing comes back: showing the form would
    // create its window again.
    if (exiting_)
        return;
    ::ShowWindow(hwnd_, SW_RESTORE);
    minimized_ = false;
    // An open box comes back before the forms it covers: a main window seen
    // again always has its box over it.
    if (HWND box = OpenBox(hwnd_))
        ::ShowWindow(box, SW_SHOWNA);
    if (mainForm_ && mainForm_->WindowState() == TWindowState::wsMinimized)
        mainForm_->Show();
    else
        ::ShowOwnedPopups(hwnd_, TRUE);
    // Activating this window above came before the windows were back. Any
    // activation that comes after this one (the taskbar's, another
    // program's, the window system's late focus events) is handed on the
    // same way in WM_ACTIVATE.
    HandActivationOn(hwnd_, MainFormWindow());
}

void TApplication::EndSession() {
    // One that arrives during the exit lets that exit go on.
    if (exiting_)
        return;
    RunExitProcedure();
    ::ExitProcess(0);
}

Answer TApplication::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam & 0xFFF0);
    case WM_CLOSE:
        return OnClose();
    case WM_ACTIVATE:
        return OnActivate(LOWORD(wParam));
    }
    return std::nullopt;
}

Answer TApplication::OnSysCommand(UINT command) {
    switch (command) {
    case SC_MINIMIZE:
        Minimize();
        return 0;
    case SC_RESTORE:
        Restore();
        return 0;
    }
    return std::nullopt; // SC_CLOSE: the default handling sends WM_CLOSE
}

Answer TApplication::OnClose() {
    // Close on the taskbar button's menu closes the main form.
    if (mainForm_ && mainForm_->Handle())
        ::PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
    return 0;
}

Answer TApplication::OnActivate(UINT state) {
    // The zero-sized window keeps the activation only while no window can
    // take it (minimised, or mid-restore): the open box, else the main form,
    // whatever activated this window and whenever. Kept, it would hold the
    // focus itself, and the keyboard would do nothing.
    if (state == WA_INACTIVE)
        return std::nullopt;
    HandActivationOn(hwnd_, MainFormWindow());
    if (::GetActiveWindow() != hwnd_)
        return 0;
    return std::nullopt;
}

void TApplication::WindowDestroyed() {
    // Its taskbar button went with it: minimised, nothing would be left to
    // bring the program back.
    Terminate();
}

// ---- For the test builds only

struct TestingAccess {
    static size_t FormCount(const TApplication& application) noexcept {
        return application.forms_.size();
    }
};

namespace probe {

size_t FormCount() noexcept {
    return TestingAccess::FormCount(theApplication);
}

} // namespace probe

} // namespace framework
