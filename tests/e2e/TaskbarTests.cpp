// The taskbar button's menu: it hides and restores the main window, and the
// focus comes back where it was.
#include "Fixture.h"

namespace e2e {
namespace {

class Taskbar : public SkirmishTest {};

TEST_F(Taskbar, MinimizeHidesTheMainWindowAndRestoreShowsItWithItsFocus) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    ::PostMessageW(application_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([this] { return ::IsIconic(application_) && !::IsWindowVisible(form_); }))
        << "iconic " << ::IsIconic(application_) << ", main window visible "
        << ::IsWindowVisible(form_);
    EXPECT_TRUE(::IsWindowVisible(application_));

    ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(
        WaitUntil([this] { return !::IsIconic(application_) && ::IsWindowVisible(form_); }));
    EXPECT_FALSE(::IsIconic(form_));
    EXPECT_EQ(ClientSize(form_).cx, kClientSize.cx);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << "the focus does not come back to the control that had it";
}

// A minimise aimed at the main window alone minimises the application, so
// that the taskbar button brings the window back.
TEST_F(Taskbar, MinimizeOfTheMainWindowMinimizesTheApplicationAndRestoreShowsIt) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    ::PostMessageW(form_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([this] { return ::IsIconic(application_) && !::IsWindowVisible(form_); }))
        << "iconic " << ::IsIconic(application_) << ", main window visible "
        << ::IsWindowVisible(form_) << ", main window iconic " << ::IsIconic(form_);

    ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(
        WaitUntil([this] { return !::IsIconic(application_) && ::IsWindowVisible(form_); }));
    EXPECT_FALSE(::IsIconic(form_)) << "the main window stays minimised";
    EXPECT_EQ(ClientSize(form_).cx, kClientSize.cx);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << "the focus does not come back to the control that had it";
}

} // namespace
} // namespace e2e
