// Installing through the real program and the real registry, the boxes it
// shows, and the ways out of it, none of which installs anything.
#include "Fixture.h"

namespace e2e {
namespace {

// ---- Install

class Install : public SkirmishRegistryTest {
  protected:
    // ASSERT_NO_FATAL_FAILURE is needed because a fatal assertion inside a helper returns only
    // from that helper. GoogleTest skips the test body when SetUp fails fatally, so the tests
    // below start with a launched program that has its first focus.
    void SetUp() override {
        SkirmishRegistryTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
};

TEST_F(Install, ConfirmsInAnUnownedPlainBoxThatLeavesTheMainWindowUsable) {
    // Without this check a value left from earlier could pass for the result of the click.
    ASSERT_FALSE(VendorKeyExists());
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    // The click above is posted, not sent: a sent BM_CLICK returns only when its handler does, and
    // a handler showing a box waits until the box is closed.
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no confirmation";
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.caption, L"Message");
    EXPECT_EQ(info.text, kConfirmationText);
    EXPECT_FALSE(info.hasIcon);
    EXPECT_EQ(info.owner, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(form_)) << "the confirmation disables the main window";
    // Read while the box is still open, so the value must have been written by the time the box
    // appears.
    EXPECT_EQ(ReadSkirmishValue(), std::optional<std::string>("1"));

    // Still usable while the box is open: a second install, a second box.
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    // The first box has not been dismissed, so a count of two can only be reached by a new one.
    ASSERT_NE(WaitForMessageBox(2), nullptr) << "no second confirmation";
    const std::vector<HWND> boxes = MessageBoxes();
    for (HWND open : boxes)
        EXPECT_EQ(ReadMessageBox(open).text, kConfirmationText);
    EXPECT_TRUE(DismissMessageBoxes(boxes));
    EXPECT_EQ(ReadSkirmishValue(), std::optional<std::string>("1"));
    EXPECT_TRUE(program_->Running());
}

TEST_F(Install, RegistryFailureShowsTheErrorBoxOverADisabledMainWindow) {
    // A real failure: a lasting key cannot be made below a volatile one.
    ASSERT_EQ(CreateVolatileVendorKey(), ERROR_SUCCESS);
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box";
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.caption, L"Skirmish");
    EXPECT_EQ(info.text, L"Failed to create key Zelvorant.");
    EXPECT_TRUE(info.hasIcon);
    EXPECT_EQ(info.owner, application_);
    // A message box disables only its owner, here the application window, so the main window has
    // to be disabled separately.
    EXPECT_FALSE(::IsWindowEnabled(form_)) << "the main window stays usable under the error box";
    // Centred on the work area of the display the main window is on.
    const POINT centred = CentredOnWorkArea(info.rect);
    EXPECT_EQ(info.rect.left, centred.x);
    EXPECT_EQ(info.rect.top, centred.y);
    // The vendor key itself exists here, made by the test, so the check is on the value and not on
    // the key.
    EXPECT_FALSE(ReadSkirmishValue().has_value());

    // After OK the window works again, with the focus where it was: with the
    // obstacle gone, Enter installs.
    DeleteVendorKey();
    ASSERT_TRUE(DismissMessageBox(box));
    ASSERT_TRUE(WaitUntil([this] { return ::IsWindowEnabled(form_) != FALSE; }))
        << "the main window stays disabled";
    // Both conditions matter before the key press: real input goes to the foreground window, and
    // Enter acts on the button that has the focus.
    ASSERT_TRUE(WaitUntil([this] {
        return ::GetForegroundWindow() == form_ && FocusInThreadOf(form_) == install_;
    })) << "the main window does not get the focus back";
    TapKey(VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "Enter after the error";
}

// ---- Ways out, each with exit code 0 and nothing installed

struct CloseCase {
    // Also becomes part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* label;
    // Ignored for BM_CLICK, which goes to the Exit button.
    bool toApplication; // the application window, else the main window
    UINT message;
    // SC_CLOSE for WM_SYSCOMMAND; TRUE for WM_ENDSESSION, meaning the session really ends.
    WPARAM wParam;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CloseCase.
void PrintTo(const CloseCase& row, std::ostream* out) {
    *out << row.label;
}

class Closing : public SkirmishRegistryTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, EndsWithZeroWithoutInstalling) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    const CloseCase& way = GetParam();
    // BM_CLICK is tested first: ExitButton goes to exit_, ApplicationCloseMessage to application_,
    // and EndOfSession, with toApplication false, to form_.
    HWND target = way.message == BM_CLICK ? exit_ : way.toApplication ? application_ : form_;
    ASSERT_TRUE(::PostMessageW(target, way.message, way.wParam, 0));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    // Checked after the process has ended, when it can no longer write anything.
    EXPECT_FALSE(VendorKeyExists());
}

INSTANTIATE_TEST_SUITE_P(
    Closing, Closing,
    ::testing::Values(CloseCase{"ExitButton", false, BM_CLICK, 0},
                      CloseCase{"CloseMessage", false, WM_CLOSE, 0},
                      CloseCase{"SystemMenuClose", false, WM_SYSCOMMAND, SC_CLOSE},
                      // What the taskbar button's menu sends.
                      CloseCase{"ApplicationSystemMenuClose", true, WM_SYSCOMMAND, SC_CLOSE},
                      CloseCase{"ApplicationCloseMessage", true, WM_CLOSE, 0},
                      CloseCase{"EndOfSession", false, WM_ENDSESSION, TRUE}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.label); });

// ---- Command-line arguments

struct ArgumentsCase {
    const char* label;
    const wchar_t* commandLine;
};
void PrintTo(const ArgumentsCase& row, std::ostream* out) {
    *out << row.label;
}

class Arguments : public SkirmishRegistryTest,
                  public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(Arguments, ChangeNothing) {
    LaunchOptions options;
    options.arguments = GetParam().commandLine;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    EXPECT_EQ(WindowText(application_), L"Skirmish");
    EXPECT_EQ(WindowText(form_), kFormCaption);
    const SIZE client = ClientSize(form_);
    EXPECT_EQ(client.cx, kClientSize.cx);
    EXPECT_EQ(client.cy, kClientSize.cy);
    // The expected origin is worked out from the measured outer rectangle, so the check does not
    // depend on how thick the system draws the frame.
    const RECT outer = WindowRect(form_);
    const POINT expected = CentredOrigin(outer);
    EXPECT_EQ(outer.left, expected.x);
    EXPECT_EQ(outer.top, expected.y);
    EXPECT_TRUE(SameRect(RectInClient(form_, install_), kInstallRect));
    EXPECT_TRUE(SameRect(RectInClient(form_, exit_), kExitRect));
    EXPECT_FALSE(::IsZoomed(form_));
    EXPECT_TRUE(QuietlyRunning());
    EXPECT_FALSE(VendorKeyExists()) << "an argument made it install";

    ::PostMessageW(form_, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Arguments,
    ::testing::Values(ArgumentsCase{"Install", L"/install"},
                      ArgumentsCase{"Silent", L"/S /quiet --silent"},
                      ArgumentsCase{"QuotedPath", L"\"C:\\a folder\\Skirmish.ini\" -h"},
                      ArgumentsCase{"NonAscii", L"\u00DCN\u00CFC\u00D8D\u00C9 /?"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) {
        // The label names the test rather than the command line, whose spaces, slashes and
        // accented letters are not allowed in a test name.
        return std::string(info.param.label);
    });

} // namespace
} // namespace e2e
