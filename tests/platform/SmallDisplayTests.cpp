// The program on a display smaller than its main window (an Xvfb of 320x192,
// no virtual desktop): the window goes to the top left corner and covers the
// whole screen, which Wine's X11 driver takes for a full-screen window and
// confines the pointer to whenever it is activated. Every way out must still
// end the program.
#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"

namespace e2e {
namespace {

enum class ExitWay { PostedClick, MouseClick, AltX };

struct ExitCase {
    const char* label;
    ExitWay way;
};

void PrintTo(const ExitCase& row, std::ostream* out) {
    *out << row.label;
}

class SmallDisplayExit : public SkirmishTest, public ::testing::WithParamInterface<ExitCase> {
  protected:
    void TearDown() override {
        ReleaseHeldInput();
        SkirmishTest::TearDown();
    }
};

TEST_P(SmallDisplayExit, EndsTheProgramWithZero) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    // A check of the environment: a window that leaves part of the screen
    // free would prove nothing here.
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    const RECT outer = WindowRect(form_);
    ASSERT_TRUE(outer.left <= 0 && outer.top <= 0 && outer.right > width && outer.bottom > height)
        << "the window " << Describe(outer) << " does not cover the " << width << "x" << height
        << " screen";
    switch (GetParam().way) {
    case ExitWay::PostedClick:
        ASSERT_TRUE(::PostMessageW(exit_, BM_CLICK, 0, 0));
        break;
    case ExitWay::MouseClick:
        ASSERT_TRUE(BringToForeground(form_)) << "the main window is not in the foreground";
        ClickAt(ScreenCentreOf(exit_));
        break;
    case ExitWay::AltX:
        ASSERT_TRUE(BringToForeground(form_)) << "the main window is not in the foreground";
        TapKey('X', {VK_MENU});
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit()) << DescribeInputState(form_);
}

INSTANTIATE_TEST_SUITE_P(SmallDisplay, SmallDisplayExit,
                         ::testing::Values(ExitCase{"PostedClick", ExitWay::PostedClick},
                                           ExitCase{"MouseClick", ExitWay::MouseClick},
                                           ExitCase{"AltX", ExitWay::AltX}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace e2e
