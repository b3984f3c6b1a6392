// The failure paths of an install: one that fails however it is reached,
// error boxes open at once, floods of posted clicks. The failure is real: a
// volatile vendor key, below which a lasting key cannot go.
#include "Fixture.h"
#include "ProbeReport.h"

namespace e2e {
namespace {

constexpr wchar_t kFailureText[] = L"Failed to create key Zelvorant.";

// A running program whose installs fail.
class FailingInstallTest : public SkirmishRegistryTest {
  protected:
    void TearDown() override {
        ReleaseHeldInput();
        SkirmishRegistryTest::TearDown();
    }
    // The application title of the executable started.
    std::wstring caption_ = L"Skirmish";

    void StartWithFailingInstalls(const LaunchOptions& options = {}) {
        ASSERT_EQ(CreateVolatileVendorKey(), ERROR_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(Launch(options));
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
    // The error box of the failed install, read and checked; null when none.
    HWND ExpectErrorBox(size_t count = 1) {
        HWND box = WaitForMessageBox(count);
        if (!box) {
            ADD_FAILURE() << "no error box; the program "
                          << (program_->Running() ? "runs" : "has ended");
            return nullptr;
        }
        for (HWND open : MessageBoxes()) {
            const MessageBoxInfo info = ReadMessageBox(open);
            EXPECT_EQ(info.text, kFailureText);
            EXPECT_EQ(info.caption, caption_);
            EXPECT_TRUE(info.hasIcon);
        }
        // Read from the screen: of boxes open at once only the top one is
        // seen whole.
        EXPECT_TRUE(BoxShowsSystemIcon(box, IDI_ERROR));
        return box;
    }
    // Every open box is centred on the work area of the display the main
    // window is on.
    void ExpectBoxesPlaced() {
        for (HWND box : MessageBoxes()) {
            const RECT rect = WindowRect(box);
            const POINT expected = CentredOnWorkArea(rect);
            EXPECT_EQ(rect.left, expected.x) << "box at " << Describe(rect);
            EXPECT_EQ(rect.top, expected.y) << "box at " << Describe(rect);
        }
    }
    // After the box: the window is there, enabled, in the foreground and has
    // the focus where it was.
    void ExpectUsableAgain(HWND focus) {
        ASSERT_TRUE(WaitUntil([this] { return !QuietlyRunning() || ::IsWindowEnabled(form_); }));
        ASSERT_TRUE(program_->Running()) << "the program ended after the error box";
        ASSERT_TRUE(::IsWindow(form_));
        EXPECT_TRUE(::IsWindowVisible(form_));
        EXPECT_TRUE(::IsWindowEnabled(form_)) << "the main window stays disabled";
        EXPECT_TRUE(WaitUntil([&] {
            return ::GetForegroundWindow() == form_ && FocusInThreadOf(form_) == focus;
        })) << "the main window does not get the focus back: "
            << DescribeInputState(form_);
    }
    void CloseAndExpectCleanExit() {
        ::PostMessageW(form_, WM_CLOSE, 0, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    }
};

// ---- Every way to reach Install, with a failure

enum class Way { MouseClick, PostedClick, Space, Key };

struct ReachCase {
    const char* label;
    Way way;
    WORD key;
    std::vector<WORD> modifiers;
};
void PrintTo(const ReachCase& row, std::ostream* out) {
    *out << row.label;
}

class InstallFailure : public FailingInstallTest, public ::testing::WithParamInterface<ReachCase> {
  protected:
    void Reach(const ReachCase& row) {
        switch (row.way) {
        case Way::MouseClick:
            ClickAt(ScreenCentreOf(install_));
            break;
        case Way::PostedClick:
            ::PostMessageW(install_, BM_CLICK, 0, 0);
            break;
        case Way::Space:
            TapKey(VK_SPACE);
            break;
        case Way::Key:
            TapKey(row.key, row.modifiers);
            break;
        }
    }
};

TEST_P(InstallFailure, ShowsTheErrorBoxAndKeepsTheWindowUsable) {
    ASSERT_NO_FATAL_FAILURE(StartWithFailingInstalls());
    ASSERT_TRUE(BringToForeground(form_)) << "the main window is not in the foreground";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Reach(GetParam());
        HWND box = ExpectErrorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ReadMessageBox(box).owner, application_);
        EXPECT_FALSE(ReadSkirmishValue().has_value());
        ASSERT_TRUE(DismissMessageBox(box));
        ASSERT_NO_FATAL_FAILURE(ExpectUsableAgain(install_));
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    InstallFailure, InstallFailure,
    ::testing::Values(ReachCase{"MouseClick", Way::MouseClick, 0, {}},
                      ReachCase{"PostedClick", Way::PostedClick, 0, {}},
                      ReachCase{"Space", Way::Space, 0, {}}, ReachCase{"i", Way::Key, 'I', {}},
                      ReachCase{"ShiftI", Way::Key, 'I', {VK_SHIFT}},
                      ReachCase{"AltI", Way::Key, 'I', {VK_MENU}},
                      ReachCase{"AltShiftI", Way::Key, 'I', {VK_MENU, VK_SHIFT}},
                      ReachCase{"Enter", Way::Key, VK_RETURN, {}}),
    [](const ::testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.label); });

// ---- Error boxes open at once

class InstallFailureNested : public FailingInstallTest {
  protected:
    // A member: it goes after TearDown has ended the program.
    ProbeReport report_;
};

TEST_F(InstallFailureNested, BoxesAreEachPlacedAndLeaveNoHookBehind) {
    // The test build reports the placement hooks still installed at its end.
    caption_ = L"Skirmishprobe";
    ASSERT_NO_FATAL_FAILURE(
        StartWithFailingInstalls(report_.Options(ProbeExe(), L"--count-hooks")));

    // The first box's loop delivers the second click: two boxes, nested.
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    ASSERT_NE(ExpectErrorBox(), nullptr);
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    ASSERT_NE(ExpectErrorBox(2), nullptr) << "no second box over the first";
    std::vector<HWND> boxes = MessageBoxes();
    EXPECT_EQ(boxes.size(), 2u);
    ExpectBoxesPlaced();
    ASSERT_TRUE(DismissMessageBoxes(boxes));
    ASSERT_NO_FATAL_FAILURE(ExpectUsableAgain(install_));

    // A box after them is placed as well, by a hook of its own.
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    HWND third = ExpectErrorBox();
    ASSERT_NE(third, nullptr);
    ExpectBoxesPlaced();
    ASSERT_TRUE(DismissMessageBox(third));
    ASSERT_NO_FATAL_FAILURE(ExpectUsableAgain(install_));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit());
    EXPECT_TRUE(ReportSays(report_, probe::kHooksLeft, "0"))
        << "placement hooks are left installed at the end";
}

// ---- Floods of posted clicks

struct FloodCase {
    const char* label;
    bool failing;     // error boxes, else confirmations
    bool buttonClick; // BM_CLICK to the button, else its click notification to the form
};
void PrintTo(const FloodCase& row, std::ostream* out) {
    *out << row.label;
}

class InstallFlood : public FailingInstallTest, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(InstallFlood, NestsBoxesOnlySoDeepAndStillExits) {
    const FloodCase& row = GetParam();
    if (row.failing) {
        ASSERT_NO_FATAL_FAILURE(StartWithFailingInstalls());
    } else {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
    // Each click opens its box inside the loop of the box before. Without a
    // limit the click notifications nest until the stack is gone (Wine stops
    // BM_CLICK itself at 32 boxes, with no way left to close them).
    constexpr int kClicks = 2000;
    constexpr size_t kDeepest = 16; // TBitBtn::kMaxNestedClicks
    const WPARAM notification = MAKEWPARAM(::GetDlgCtrlID(install_), BN_CLICKED);
    for (int i = 0; i < kClicks; ++i)
        ASSERT_TRUE(row.buttonClick ? ::PostMessageW(install_, BM_CLICK, 0, 0)
                                    : ::PostMessageW(form_, WM_COMMAND, notification,
                                                     reinterpret_cast<LPARAM>(install_)))
            << "click " << i;
    ASSERT_NE(WaitForMessageBox(kDeepest), nullptr)
        << MessageBoxes().size() << " boxes; the program "
        << (program_->Running() ? "runs" : "has ended");

    // OK in the innermost box, posted behind every click: once that box has
    // gone, every click has been handled, and none opened a box beyond the
    // limit.
    // The innermost box is the active one, unless a button click took the
    // activation to the main window; either way it is the top box in the
    // Z-order, where each box went as it opened.
    HWND innermost = ActiveInThreadOf(form_);
    if (ClassOf(innermost) != kBoxClass)
        innermost = MessageBoxes().front();
    ASSERT_TRUE(DismissMessageBox(innermost)) << "the innermost box does not close";
    const std::vector<HWND> boxes = MessageBoxes();
    EXPECT_EQ(boxes.size(), kDeepest - 1);
    for (HWND box : boxes)
        EXPECT_EQ(ReadMessageBox(box).text,
                  row.failing ? std::wstring(kFailureText) : std::wstring(kConfirmationText));

    // Responsive at that depth, and Exit ends it from there.
    DWORD_PTR ignored = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored))
        << "the program does not answer";
    ::PostMessageW(exit_, BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(InstallFlood, InstallFlood,
                         ::testing::Values(FloodCase{"Confirmations", false, false},
                                           FloodCase{"ErrorBoxes", true, false},
                                           FloodCase{"ButtonClicksConfirmations", false, true},
                                           FloodCase{"ButtonClicksErrorBoxes", true, true}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
} // namespace e2e
