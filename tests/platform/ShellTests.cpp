// The program under Wine's virtual desktop with its taskbar (the desktop
// named "shell"). The taskbar is the Shell_TrayWnd window; each of its child
// buttons stands for the window whose handle is its control ID, and draws
// that window's text (it holds none itself).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"

namespace e2e {
namespace {

HWND TaskbarWindow() {
    return ::FindWindowW(L"Shell_TrayWnd", nullptr);
}

struct TaskButton {
    HWND button = nullptr;
    HWND standsFor = nullptr;
};

// The shown buttons that stand for the process's windows.
// Wine reads its list of windows again only when a top-level window is
// created or destroyed: one is, then the buttons are read.
std::vector<TaskButton> ButtonsOfProcess(DWORD processId) {
    HWND throwaway = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                       nullptr, nullptr);
    ::DestroyWindow(throwaway);
    ::Sleep(300);
    std::vector<TaskButton> buttons;
    for (HWND child : ChildWindows(TaskbarWindow())) {
        // Wine keeps a hidden button for every top-level window it gives none.
        if (ClassOf(child) != L"Button" || !::IsWindowVisible(child))
            continue;
        HWND window = reinterpret_cast<HWND>(::GetWindowLongPtrW(child, GWLP_ID));
        DWORD owner = 0;
        if (window && ::IsWindow(window) && ::GetWindowThreadProcessId(window, &owner) &&
            owner == processId)
            buttons.push_back(TaskButton{child, window});
    }
    return buttons;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

POINT CentreOf(HWND hwnd) {
    const RECT rect = WindowRect(hwnd);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void RightClickAt(POINT screen) {
    MoveMouseTo(screen);
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    ::SendInput(2, input, sizeof(INPUT));
}

// Another program's window in front: the driver's own, served by a thread
// of its own so that it answers while the test waits.
class WindowInFront {
  public:
    WindowInFront() {
        thread_ = std::thread([this] {
            window_ =
                ::CreateWindowExW(0, L"STATIC", L"In front", WS_POPUP | WS_VISIBLE | WS_BORDER, 20,
                                  20, 200, 100, nullptr, nullptr, nullptr, nullptr);
            threadId_ = ::GetCurrentThreadId();
            ready_ = true;
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0)
                ::DispatchMessageW(&message);
            ::DestroyWindow(window_);
        });
        WaitUntil([this] { return ready_.load(); });
    }
    ~WindowInFront() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Handle() const { return window_; }

  private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

class ShellTaskbar : public SkirmishTest {
  protected:
    // The desktop's explorer draws the taskbar a while after the desktop is up;
    // on a busy machine that took longer than the first test's start (measured).
    void SetUp() override {
        ASSERT_TRUE(WaitUntil([] { return TaskbarWindow() != nullptr; }, 30000))
            << "this desktop has no taskbar";
    }
    // The program's one button, once it is there; fatal failure otherwise.
    void ExpectOnlyTheApplicationsButton(const std::wstring& title) {
        std::vector<TaskButton> buttons;
        WaitUntil([&] {
            buttons = ButtonsOfProcess(program_->Id());
            return !buttons.empty();
        });
        std::wstring seen;
        for (const TaskButton& b : buttons)
            seen += L" " + ClassOf(b.standsFor) + L" \"" + WindowText(b.standsFor) + L"\"";
        ASSERT_EQ(buttons.size(), 1u) << "buttons for the program's windows:" << Narrow(seen);
        EXPECT_EQ(buttons[0].standsFor, application_) << "the button is not the application's";
        EXPECT_EQ(ClassOf(buttons[0].standsFor), kApplicationClass);
        EXPECT_EQ(WindowText(buttons[0].standsFor), title);
        button_ = buttons[0].button;
    }

    HWND button_ = nullptr;
};

struct NameCase {
    const char* label;
    const wchar_t* fileName; // empty: Skirmish.exe itself
    const wchar_t* title;
};
void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.label;
}
class ShellTaskbarNames : public ShellTaskbar, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ShellTaskbarNames, OneButtonForTheApplicationWindowWithTheTitleAndNoneForTheForm) {
    LaunchOptions options;
    if (*GetParam().fileName) {
        ASSERT_TRUE(CopyProgram(L"skirmish-shell-", GetParam().fileName));
        options.exe = copy_;
    }
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheApplicationsButton(GetParam().title));
    EXPECT_EQ(WindowText(form_), kFormCaption) << "the caption stays the form's own";
}

INSTANTIATE_TEST_SUITE_P(, ShellTaskbarNames,
                         ::testing::Values(NameCase{"Program", L"", L"Skirmish"},
                                           NameCase{"SetupCopy", L"SETUP.EXE", L"Setup"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ShellTaskbar, LeftClickBringsTheMainWindowToTheFront) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheApplicationsButton(L"Skirmish"));
    WindowInFront other;
    ASSERT_TRUE(BringToForeground(other.Handle())) << DescribeInputState(form_);
    ClickAt(CentreOf(button_));
    EXPECT_TRUE(WaitUntil([this] { return ::GetForegroundWindow() == form_; }))
        << DescribeInputState(form_);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }));
}

TEST_F(ShellTaskbar, CloseOnTheButtonsMenuEndsTheProgramWithStatus0) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheApplicationsButton(L"Skirmish"));
    RightClickAt(CentreOf(button_));
    // The application window's system menu, opened in the program.
    HWND menu = WaitForTopLevel(program_->Id(), L"#32768");
    ASSERT_NE(menu, nullptr) << "no menu came up";
    TapKey('C'); // &Close
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

TEST_F(ShellTaskbar, MinimizedStartShowsOnlyTheButtonUntilAClickShowsTheWindowCentred) {
    LaunchOptions options;
    options.showCommand = SW_SHOWMINNOACTIVE;
    ASSERT_NO_FATAL_FAILURE(Launch(options, false));
    ASSERT_NO_FATAL_FAILURE(ExpectOnlyTheApplicationsButton(L"Skirmish"));
    EXPECT_FALSE(::IsWindowVisible(form_)) << "the main window shows before the click";
    EXPECT_TRUE(::IsIconic(application_));

    ClickAt(CentreOf(button_));
    ASSERT_TRUE(WaitUntil([this] { return ::IsWindowVisible(form_) && !::IsIconic(application_); }))
        << "a click on the button does not show the main window";
    EXPECT_FALSE(::IsIconic(form_));
    EXPECT_FALSE(::IsZoomed(form_));
    EXPECT_EQ(ClientSize(form_).cx, kClientSize.cx);
    EXPECT_EQ(ClientSize(form_).cy, kClientSize.cy);
    const RECT outer = WindowRect(form_);
    const POINT centred = CentredOrigin(outer);
    EXPECT_EQ(outer.left, centred.x) << Describe(outer);
    EXPECT_EQ(outer.top, centred.y) << Describe(outer);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << DescribeInputState(form_);
}

// A plain window of the driver's own, maximised: its client area ends where
// the desktop's work area ends for any program.
RECT MaximisedPlainClientOnScreen() {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Plain", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
    ::ShowWindow(window, SW_MAXIMIZE);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&message);
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::DestroyWindow(window);
    return client;
}

// Wine 10 shows the taskbar along the bottom yet leaves the work area the
// whole screen, for a plain window as well (docs/wine.md).
void ExpectTheTaskbarTakesNoRoomUnderWine10(const RECT& work, int cx, int cy) {
    HWND taskbar = TaskbarWindow();
    ASSERT_TRUE(::IsWindowVisible(taskbar)) << "the taskbar is not shown";
    const RECT tray = WindowRect(taskbar);
    EXPECT_TRUE(tray.left == 0 && tray.right == cx && tray.bottom == cy && tray.top > cy / 2)
        << "the taskbar is not along the bottom: " << Describe(tray);
    EXPECT_TRUE(SameRect(work, MakeRect(0, 0, cx, cy))) << "work area " << Describe(work);
    MONITORINFO monitor{sizeof monitor};
    ASSERT_TRUE(
        ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    EXPECT_TRUE(SameRect(monitor.rcWork, MakeRect(0, 0, cx, cy)))
        << "the monitor's work area " << Describe(monitor.rcWork);
    const RECT maximised = MaximisedPlainClientOnScreen();
    EXPECT_EQ(maximised.bottom, cy) << "a maximised plain window stops at " << Describe(maximised)
                                    << ", the taskbar is at " << Describe(tray);
}

TEST_F(ShellTaskbar, MainWindowIsCentredOnTheFullScreenNotTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    if (UnderWine10()) {
        ASSERT_NO_FATAL_FAILURE(ExpectTheTaskbarTakesNoRoomUnderWine10(work, cx, cy));
    } else {
        ASSERT_LT(work.bottom - work.top, cy) << "the taskbar should take room from the work area";
    }
    ASSERT_NO_FATAL_FAILURE(Launch());
    const RECT outer = WindowRect(form_);
    const POINT onScreen = CentredOrigin(outer), onWorkArea = CentredOnWorkArea(outer);
    // Under Wine 10 the two centres are one: only the centring itself shows.
    if (!UnderWine10()) {
        ASSERT_NE(onScreen.y, onWorkArea.y) << "the two centres should differ here";
    }
    EXPECT_EQ(outer.left, onScreen.x)
        << Describe(outer) << " on a " << cx << "x" << cy << " screen";
    EXPECT_EQ(outer.top, onScreen.y) << Describe(outer) << " on a " << cx << "x" << cy << " screen";
}

} // namespace
} // namespace e2e
