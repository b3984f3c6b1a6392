/*
 * Represents the program as a zero-sized window with a taskbar button, owns the forms and runs the
 * thread's message loop. One global object creates that window in its constructor; AddForm then
 * takes over the forms, the first becoming the main form, and Run shows it and pumps messages
 * until WM_QUIT. The minimized_ flag links Run, Minimize and Restore with FormVisibilityChanged,
 * which shows or hides the taskbar button. Requests to close are posted on to the main form, and
 * RunExitProcedure takes the forms down before the application window goes.
 */
#include "framework/Application.h"

#include <algorithm>

#include "framework/Forms.h"
#include "framework/Text.h"

namespace framework {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";

std::wstring ModuleFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and on. Failure returns 0 and gives an empty path.
        const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The error box is placed on the monitor of the window that was active: a
// CBT hook moves the box there as it is activated.
HHOOK g_placementHook = nullptr;
// Set only while ShowException has a box to place; null tells the hook to leave windows alone.
HMONITOR g_placementMonitor = nullptr;

LRESULT CALLBACK PlaceBoxOnMonitor(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_placementMonitor) {
        HWND box = reinterpret_cast<HWND>(wParam);
        MONITORINFO monitor{sizeof monitor};
        RECT rect{};
        if (::GetMonitorInfoW(g_placementMonitor, &monitor) && ::GetWindowRect(box, &rect)) {
            const RECT& area = monitor.rcWork;
            const int width = rect.right - rect.left, height = rect.bottom - rect.top;
            // Centred in the work area: 1920 wide from 0 and a box of 400 give left = 760. A box
            // larger than the area is held at its left or top edge below.
            const int left = area.left + (area.right - area.left - width) / 2;
            const int top = area.top + (area.bottom - area.top - height) / 2;
            ::SetWindowPos(box, nullptr, std::max<int>(area.left, left), std::max<int>(area.top, top),
                           0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // One placement per box: later activations must not pull it back after the user has moved
        // it.
        g_placementMonitor = nullptr;
    }
    return ::CallNextHookEx(g_placementHook, code, wParam, lParam);
}

BOOL CALLBACK DisableTaskWindow(HWND hwnd, LPARAM lParam) {
    auto* disabled = reinterpret_cast<std::vector<HWND>*>(lParam);
    // Only windows that were enabled are recorded, so one that was already disabled stays so when
    // the others are restored.
    if (::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
        ::EnableWindow(hwnd, FALSE);
        disabled->push_back(hwnd);
    }
    return TRUE;
}

} // namespace

TApplication theApplication;
TApplication* Application = &theApplication;

std::wstring TApplication::TitleFromPath(const std::wstring& path) {
    // "C:\Apps\SETUP.V2.EXE" becomes "SETUP.V2.EXE", then "SETUP" at the first dot, then "Setup".
    // Without a backslash rfind gives npos, and npos + 1 is 0, which keeps the whole string.
    std::wstring title = path.substr(path.rfind(L'\\') + 1);
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 255)
        title.resize(255);
    if (title.size() > 1)
        ::CharLowerBuffW(&title[1], static_cast<DWORD>(title.size() - 1));
    return title;
}

int TApplication::StartupShowCommand() {
    // wShowWindow has a meaning only when the flag is set.
    STARTUPINFOW startup{sizeof startup};
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

TApplication::TApplication() {
    // The name as Windows spells it: taken wide and shown wide, any script survives.
    title_ = TitleFromPath(ModuleFileName());
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    icon_ = ::LoadIconW(instance, L"MAINICON");

    WNDCLASSEXW windowClass{sizeof windowClass};
    windowClass.lpfnWndProc = StandardProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon_;
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kApplicationClass;
    ::RegisterClassExW(&windowClass);

    // Zero-sized at the centre of the primary display; never visible as a
    // window, only as the taskbar button while a form is shown.
    ::CreateWindowExW(0, kApplicationClass, title_.c_str(),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                      ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2,
                      0, 0, nullptr, nullptr, instance, static_cast<WindowObject*>(this));
    // The result of CreateWindowExW is not stored here, so hwnd_ has to be set while the window is
    // being created, through the pointer passed as its last argument.
    if (!hwnd_)
        return; // no window station: nothing can be shown anyway
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    ::DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    ::DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
}

TApplication::~TApplication() {
    RunExitProcedure();
    if (hwnd_) {
        HWND window = hwnd_;
        Detach();
        // Cleared before the window is destroyed, so FormVisibilityChanged returns early if it is
        // reached from then on.
        hwnd_ = nullptr;
        ::DestroyWindow(window);
    }
}

void TApplication::RunExitProcedure() {
    if (hwnd_)
        ::ShowOwnedPopups(hwnd_, FALSE);
    // Each window goes while its form and controls are whole; the form's
    // window destroys the buttons' windows.
    while (!forms_.empty()) {
        // The window is destroyed before pop_back deletes its form. Going from the back, the main
        // form, added first, goes last.
        forms_.back()->DestroyHandle();
        forms_.pop_back();
    }
    mainForm_ = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    const bool first = !mainForm_;
    // The vector may move its pointers as it grows, but the forms stay where they are, so
    // mainForm_ remains valid.
    forms_.push_back(std::move(form));
    if (first) {
        mainForm_ = forms_.back().get();
        mainForm_->CreateHandle();
    }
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
            // Without this flag FormVisibilityChanged would hide the taskbar button, since no form
            // is visible yet.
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
    // Handles at most one message per call. After waiting it returns without dispatching, and the
    // next call fetches what arrived.
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Nothing queued: sleep until something is.
        ::WaitMessage();
        return !terminated_;
    }
    if (message.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    // A key the form has used as a dialog key or mnemonic must not reach the control as well.
    if (!IsKeyMessage(message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return !terminated_;
}

bool TApplication::IsKeyMessage(const MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !message.hwnd)
        return false;
    // Offered to the form the target window belongs to: dialog keys and mnemonics.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    for (const auto& form : forms_)
        if (form->Handle() == root)
            return form->IsDialogKey(message);
    return false;
}

void TApplication::Terminate() { ::PostQuitMessage(0); }

void TApplication::HandleException(const Exception& failure) {
    // Ends a mouse capture in progress, which would otherwise outlast the failed action.
    if (HWND capture = ::GetCapture())
        ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    if (failure.IsAbort())
        return;
    ShowException(failure);
}

void TApplication::ShowException(const Exception& failure) {
    // "Disk full" becomes "Disk full." and "Done!" stays as it is. The unsigned comparison lets
    // accented ANSI letters count as letters.
    std::string text = failure.Message();
    // Letters, digits, ":" and "?" get a full stop; "'", "!" or ")" do not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';

    HWND previous = ::GetActiveWindow();
    std::vector<HWND> disabled;
    ::EnumThreadWindows(::GetCurrentThreadId(), DisableTaskWindow,
                        reinterpret_cast<LPARAM>(&disabled));
    // Has to be set before the hook is installed, because the hook reads it when the box is
    // activated.
    g_placementMonitor = ::MonitorFromWindow(previous ? previous : hwnd_,
                                             MONITOR_DEFAULTTOPRIMARY);
    g_placementHook = ::SetWindowsHookExW(WH_CBT, PlaceBoxOnMonitor, nullptr,
                                          ::GetCurrentThreadId());
    ::MessageBoxW(hwnd_, WideFromAnsi(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
    if (g_placementHook)
        ::UnhookWindowsHookEx(g_placementHook);
    g_placementHook = nullptr;
    g_placementMonitor = nullptr;

    // The windows are enabled again before activation goes back to the previous one. Any that were
    // destroyed meanwhile are skipped.
    for (HWND window : disabled)
        if (::IsWindow(window))
            ::EnableWindow(window, TRUE);
    if (previous && ::IsWindow(previous))
        ::SetActiveWindow(previous);
}

void TApplication::FormVisibilityChanged() {
    if (!hwnd_)
        return;
    const bool anyVisible = std::any_of(forms_.begin(), forms_.end(),
                                        [](const auto& form) { return form->Visible(); });
    if (anyVisible) {
        minimized_ = false;
        if (!::IsWindowVisible(hwnd_))
            ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    } else if (!minimized_ && ::IsWindowVisible(hwnd_)) {
        ::ShowWindow(hwnd_, SW_HIDE);
    }
}

void TApplication::Minimize() {
    // Set before the forms are hidden, so that the taskbar button survives having no visible form.
    minimized_ = true;
    ::ShowOwnedPopups(hwnd_, FALSE);
    ::ShowWindow(hwnd_, SW_MINIMIZE);
}

void TApplication::Restore() {
    ::ShowWindow(hwnd_, SW_RESTORE);
    minimized_ = false;
    // A main form that started minimised has not been shown yet and needs Show; otherwise the
    // forms hidden by Minimize are brought back.
    if (mainForm_ && mainForm_->WindowState() == TWindowState::wsMinimized)
        mainForm_->Show();
    else
        ::ShowOwnedPopups(hwnd_, TRUE);
    if (mainForm_ && mainForm_->Handle())
        ::SetActiveWindow(mainForm_->Handle());
}

void TApplication::EndSession() {
    RunExitProcedure();
    ::ExitProcess(0);
}

LRESULT TApplication::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            Minimize();
            return 0;
        case SC_RESTORE:
            Restore();
            return 0;
        case SC_CLOSE:
            // Close on the taskbar button's menu closes the main form.
            if (mainForm_ && mainForm_->Handle())
                ::PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (mainForm_ && mainForm_->Handle())
            ::PostMessageW(mainForm_->Handle(), WM_CLOSE, 0, 0);
        return 0;
    case WM_ACTIVATE:
        // The zero-sized window passes activation on to the main form.
        if (LOWORD(wParam) != WA_INACTIVE && mainForm_ && mainForm_->Visible() &&
            ::IsWindowEnabled(mainForm_->Handle())) {
            ::SetActiveWindow(mainForm_->Handle());
            return 0;
        }
        break;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // FALSE means the end of the session was called off, and the program carries on.
        if (wParam)
            EndSession();
        return 0;
    }
    return DefaultHandling(message, wParam, lParam);
}

} // namespace framework
