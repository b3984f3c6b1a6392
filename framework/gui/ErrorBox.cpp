// The standard error box and the guard's report. The state it owns: the
// installed report, and the placements of the boxes open, innermost first.
#include "framework/gui/ErrorBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/Text.h"
#include "framework/base/UniqueHandle.h"

namespace framework {

namespace {

FailureReport g_failureReport = nullptr;

// The error box is placed on the monitor of the window that was active: a
// CBT hook moves the box there as it is first activated. Each open box has
// its own hook and its own placement, on its caller's stack; boxes nest (a
// box's message loop can open another), so the placements form a stack, the
// innermost on top.
struct BoxPlacement {
    HMONITOR monitor;
    BoxPlacement* outer;
    bool placed = false;
};
BoxPlacement* g_innermostBox = nullptr;

LRESULT CALLBACK PlaceBoxOnMonitor(int code, WPARAM wParam, LPARAM lParam) {
    // The box being opened is the innermost one; outer boxes were placed
    // when they opened.
    BoxPlacement* placement = g_innermostBox;
    if (code == HCBT_ACTIVATE && placement && !placement->placed) {
        placement->placed = true;
        HWND box = reinterpret_cast<HWND>(wParam);
        MONITORINFO monitor{sizeof monitor};
        RECT rect{};
        if (::GetMonitorInfoW(placement->monitor, &monitor) && ::GetWindowRect(box, &rect)) {
            const RECT& area = monitor.rcWork;
            const int width = rect.right - rect.left, height = rect.bottom - rect.top;
            const int left = area.left + (area.right - area.left - width) / 2;
            const int top = area.top + (area.bottom - area.top - height) / 2;
            ::SetWindowPos(box, nullptr, std::max<int>(area.left, left),
                           std::max<int>(area.top, top), 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The hook handle is ignored here: the system knows which hook is calling.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

struct HookDeleter {
    void operator()(HHOOK hook) const noexcept { ::UnhookWindowsHookEx(hook); }
};

// One open error box's placement: pushed for the box's lifetime, with a hook
// that is removed when the box closes, whatever the nesting.
class ScopedBoxPlacement {
  public:
    explicit ScopedBoxPlacement(HMONITOR monitor) : placement_{monitor, g_innermostBox} {
        g_innermostBox = &placement_;
        hook_.reset(
            ::SetWindowsHookExW(WH_CBT, PlaceBoxOnMonitor, nullptr, ::GetCurrentThreadId()));
    }
    ~ScopedBoxPlacement() {
        hook_.reset();
        g_innermostBox = placement_.outer;
    }
    ScopedBoxPlacement(const ScopedBoxPlacement&) = delete;
    ScopedBoxPlacement& operator=(const ScopedBoxPlacement&) = delete;

  private:
    BoxPlacement placement_;
    UniqueHandle<HHOOK, HookDeleter> hook_;
};

// The program's other top-level windows while an error box is open.
struct TaskWindows {
    std::vector<HWND> disabled;
};

// Inside a system callback: nothing may escape. A window is disabled only
// once it is on the list, so every disabled window is enabled again.
BOOL CALLBACK DisableTaskWindow(HWND hwnd, LPARAM lParam) {
    auto* windows = reinterpret_cast<TaskWindows*>(lParam);
    if (!::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd))
        return TRUE;
    try {
        windows->disabled.push_back(hwnd);
    } catch (...) {
        return FALSE; // no room: the rest stay enabled
    }
    ::EnableWindow(hwnd, FALSE);
    return TRUE;
}

// The last resort when the report itself fails: the same box from a fixed
// buffer, with nothing allocated. An ANSI text never needs more UTF-16 units
// than it has bytes.
void ShowPlainErrorBox(HWND owner, const wchar_t* caption, const char* message) noexcept {
    constexpr int kCapacity = 512;
    wchar_t text[kCapacity];
    const int bytes = static_cast<int>(::strnlen(message, kCapacity - 2));
    int length = ::MultiByteToWideChar(CP_ACP, 0, message, bytes, text, kCapacity - 2);
    if (NeedsFullStop(std::string_view(message, bytes)))
        text[length++] = L'.';
    text[length] = L'\0';
    ::MessageBoxW(owner, text, caption, MB_OK | MB_ICONERROR);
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

void ShowErrorBox(HWND owner, const wchar_t* caption, const char* message) noexcept {
    std::wstring text;
    try {
        text = WideFromAnsi(WithFullStop(message));
    } catch (...) {
        ShowPlainErrorBox(owner, caption, message);
        return;
    }
    HWND previous = ::GetActiveWindow();
    TaskWindows windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), DisableTaskWindow,
                        reinterpret_cast<LPARAM>(&windows));
    {
        ScopedBoxPlacement placement(
            ::MonitorFromWindow(previous ? previous : owner, MONITOR_DEFAULTTOPRIMARY));
        ::MessageBoxW(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
    }
    for (HWND window : windows.disabled)
        if (::IsWindow(window))
            ::EnableWindow(window, TRUE);
    if (previous && ::IsWindow(previous))
        ::SetActiveWindow(previous);
}

} // namespace framework
