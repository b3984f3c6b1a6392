// The program on two monitors (Xorg's dummy driver with Xinerama): a 1024x768
// primary and an 800x600 monitor to its right. The main window is centred on
// the primary; the error box goes to the monitor of the window that was active.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"

namespace e2e {
namespace {

// Checks where the program's windows land when the desktop spans two monitors. The fixture
// enumerates the monitors, sorts them into primary_ and second_ and stops in set-up unless the
// layout is the expected one, so the tests may use fixed numbers. One test measures the main
// window against the whole primary monitor. The other makes an install fail, then measures the
// error box against the work area of the monitor the main window is on.
struct Monitor {
    HMONITOR handle = nullptr;
    RECT rect{};
    RECT work{};
    bool primary = false;
};

// Returns TRUE even when a monitor's details cannot be read, since FALSE would end the
// enumeration; that monitor is then missing from the list.
BOOL CALLBACK CollectMonitor(HMONITOR handle, HDC, LPRECT, LPARAM lParam) {
    MONITORINFO info{sizeof info};
    if (::GetMonitorInfoW(handle, &info))
        reinterpret_cast<std::vector<Monitor>*>(lParam)->push_back(Monitor{
            handle, info.rcMonitor, info.rcWork, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

std::vector<Monitor> Monitors() {
    std::vector<Monitor> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

class TwoMonitors : public SkirmishTest {
  protected:
    void SetUp() override {
        // A check of the environment: on one monitor these tests would prove nothing.
        ASSERT_EQ(::GetSystemMetrics(SM_CMONITORS), 2) << "Wine does not see two monitors here";
        // The conditional picks the member to assign to, so the order in which the monitors are
        // enumerated does not matter.
        for (const Monitor& monitor : Monitors())
            (monitor.primary ? primary_ : second_) = monitor;
        ASSERT_TRUE(SameRect(primary_.rect, MakeRect(0, 0, 1024, 768))) << Describe(primary_.rect);
        // The right edge is 1024 + 800 = 1824.
        ASSERT_TRUE(SameRect(second_.rect, MakeRect(1024, 0, 1824, 600))) << Describe(second_.rect);
        DeleteVendorKey();
    }
    void TearDown() override {
        SkirmishTest::TearDown();
        DeleteVendorKey();
    }

    Monitor primary_, second_;
};

TEST_F(TwoMonitors, MainWindowIsCentredOnThePrimaryMonitor) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    const RECT outer = WindowRect(form_);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    EXPECT_EQ(outer.left, (1024 - width) / 2) << Describe(outer);
    EXPECT_EQ(outer.top, (768 - height) / 2) << Describe(outer);
    // MONITOR_DEFAULTTONULL gives null for a window off both monitors, where the nearest-monitor
    // flag would hide the mistake.
    EXPECT_EQ(::MonitorFromWindow(form_, MONITOR_DEFAULTTONULL), primary_.handle);
}

struct BoxCase {
    const char* label;
    bool movedToTheSecond;
};
void PrintTo(const BoxCase& row, std::ostream* out) {
    *out << row.label;
}
class TwoMonitorsErrorBox : public TwoMonitors, public ::testing::WithParamInterface<BoxCase> {};

// An install fails for real: a non-volatile key cannot go below a volatile one.
TEST_P(TwoMonitorsErrorBox, IsCentredOnTheMonitorOfTheMainWindow) {
    // The volatile key has to be there before the click, so that the install meets it as the
    // parent of the key it creates.
    ASSERT_EQ(CreateVolatileVendorKey(), ERROR_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    const Monitor& expected = GetParam().movedToTheSecond ? second_ : primary_;
    if (GetParam().movedToTheSecond) {
        // Moves the window to (1124, 100), well inside the second monitor; SWP_NOSIZE makes the
        // two zeros for the size count for nothing.
        ASSERT_TRUE(::SetWindowPos(form_, nullptr, second_.rect.left + 100, second_.rect.top + 100,
                                   0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return ::MonitorFromWindow(form_, MONITOR_DEFAULTTONULL) == expected.handle;
    })) << "the main window is at "
        << Describe(WindowRect(form_));

    ::PostMessageW(install_, BM_CLICK, 0, 0);
    // The click before this is posted, not sent: a sent one would not return while the modal box
    // is open.
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box";
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.caption, L"Skirmish");
    EXPECT_EQ(info.text, L"Failed to create key Zelvorant.");
    const RECT rect = WindowRect(box);
    EXPECT_EQ(::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL), expected.handle)
        << "box at " << Describe(rect);
    const RECT& area = expected.work;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Worked in screen coordinates: with a work area from 1024 to 1824, a box 300 wide starts at
    // 1024 + (800 - 300) / 2 = 1274.
    EXPECT_EQ(rect.left, area.left + (area.right - area.left - width) / 2) << Describe(rect);
    EXPECT_EQ(rect.top, area.top + (area.bottom - area.top - height) / 2) << Describe(rect);
    EXPECT_TRUE(DismissMessageBox(box));
}

INSTANTIATE_TEST_SUITE_P(, TwoMonitorsErrorBox,
                         ::testing::Values(BoxCase{"LeftOnTheFirst", false},
                                           BoxCase{"MovedToTheSecond", true}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace e2e
