// Real keyboard and mouse input, sent to the foreground window as a user's
// would arrive: focus movement, the keys that click, and the mouse.
#include "Fixture.h"

namespace e2e {
namespace {

COLORREF Sys(int index) {
    return ::GetSysColor(index);
}

// Starts the program and makes it the target of the input.
template <typename Base> class InputTest : public Base {
  protected:
    // Held input is let go before the base class cleans up. A key or mouse button still down
    // belongs to the desktop, not to the program, and would colour the input of the next test.
    void TearDown() override {
        ReleaseHeldInput();
        Base::TearDown();
    }
    // Real input goes to whichever window is in the foreground, so the order matters: launch, wait
    // until a control has the focus, then come to the front. The tests count on the focus starting
    // on the install button. A fatal assertion only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void StartFocused() {
        // The base class is a template parameter, so inherited names are found only through
        // "this->".
        ASSERT_NO_FATAL_FAILURE(this->Launch());
        ASSERT_NO_FATAL_FAILURE(this->WaitForFirstFocus());
        ASSERT_TRUE(BringToForeground(this->form_)) << "the main window is not in the foreground";
    }
    // Sends a single Tab, so the focus must be on the install button beforehand; from Exit the
    // same key would wrap round to Install and the wait would fail.
    void FocusExitWithTab() {
        TapKey(VK_TAB);
        ASSERT_TRUE(WaitUntil([this] { return FocusInThreadOf(this->form_) == this->exit_; }))
            << "Tab does not move the focus to Exit";
    }
    // A key whose effect shows proves that every key before it was handled.
    void ExpectNothingHappenedBeforeTab() {
        // Works only while the focus is still on the install button, and so also shows that the
        // earlier key did not move it.
        ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
        EXPECT_TRUE(this->QuietlyRunning()) << "the program ended or opened a box";
    }
};

// One key press: a virtual-key code and the modifiers held down around it. The label becomes part
// of the test's name, so it has to be unique within its list and made of letters and digits.
struct KeyCase {
    const char* label;
    WORD key;
    std::vector<WORD> modifiers;
};

std::string KeyCaseName(const ::testing::TestParamInfo<KeyCase>& info) {
    return info.param.label;
}
// GoogleTest finds this by argument type and prints the label in failures instead of the raw bytes
// of the struct.
void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.label;
}

// ---- Focus movement

class Focus : public InputTest<SkirmishTest> {};
class FocusKeys : public Focus, public ::testing::WithParamInterface<KeyCase> {};

// With two buttons, forward and backward keys lead to the same place, so one body serves the six
// keys.
TEST_P(FocusKeys, MoveTheFocusToTheOtherButtonAndBack) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    TapKey(GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
        << "the focus stays on the install button";
    // Sent only after the first move has been seen. Two taps in a row could bring the focus back
    // to Install before the wait above ever saw it on Exit.
    TapKey(GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << "the focus does not wrap round to the install button";
    EXPECT_TRUE(QuietlyRunning());
}

INSTANTIATE_TEST_SUITE_P(Focus, FocusKeys,
                         ::testing::Values(KeyCase{"Tab", VK_TAB, {}},
                                           KeyCase{"ShiftTab", VK_TAB, {VK_SHIFT}},
                                           KeyCase{"Left", VK_LEFT, {}},
                                           KeyCase{"Right", VK_RIGHT, {}}, KeyCase{"Up", VK_UP, {}},
                                           KeyCase{"Down", VK_DOWN, {}}),
                         KeyCaseName);

TEST_F(Focus, DefaultLookMovesWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
    const COLORREF frame = Sys(COLOR_WINDOWFRAME), face = Sys(COLOR_BTNFACE);
    // Waits for both the outline and the first focus dot, so that a half-painted button is not
    // judged. The full edges are checked afterwards.
    const Image exit = CaptureClientWhen(exit_, [&](const Image& image) {
        return image.At(0, 0) == frame && image.At(4, 4) != face;
    });
    EXPECT_TRUE(RegionHasColour(exit, MakeRect(0, 0, 89, 1), frame)) << "top outline of Exit";
    EXPECT_TRUE(RegionHasColour(exit, MakeRect(0, 0, 1, 25), frame)) << "left outline of Exit";
    EXPECT_TRUE(LineIsDotted(exit, {4, 4}, {84, 4}, face)) << "focus dots of Exit";

    // The install button repaints after losing the focus.
    const auto plain = [&](const Image& image) {
        // The top edge is sampled at the corner and at x = 100, and the row at y = 4, where the
        // focus dots ran, must be plain face colour from x = 4 to 220.
        return image.At(0, 0) != frame && image.At(100, 0) != frame &&
               RegionHasColour(image, MakeRect(4, 4, 221, 5), face);
    };
    const Image install = CaptureClientWhen(install_, plain);
    // The same conditions again, one by one, so that a failure names the part that was not
    // repainted.
    EXPECT_NE(install.At(0, 0), frame) << "the install button keeps its outline";
    EXPECT_NE(install.At(100, 0), frame) << "the install button keeps its outline";
    EXPECT_TRUE(RegionHasColour(install, MakeRect(4, 4, 221, 5), face)) << "focus dots on Install";
}

TEST_F(Focus, EscapeDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    TapKey(VK_ESCAPE);
    ASSERT_NO_FATAL_FAILURE(ExpectNothingHappenedBeforeTab());
}

// ---- Keys that click

class Keys : public InputTest<SkirmishRegistryTest> {};

struct EnterCase {
    const char* label;
    std::vector<WORD> modifiers;
    bool clicks;
};

void PrintTo(const EnterCase& row, std::ostream* out) {
    *out << row.label;
}

class EnterKey : public Keys, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKey, ClicksTheFocusedButtonOnlyWithoutModifiers) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    TapKey(VK_RETURN, GetParam().modifiers);
    if (GetParam().clicks) {
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
    } else {
        ASSERT_NO_FATAL_FAILURE(ExpectNothingHappenedBeforeTab());
        // Read after the Tab has taken effect: by then Enter has been handled, and an install it
        // caused would show here.
        EXPECT_FALSE(VendorKeyExists());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKey,
    ::testing::Values(EnterCase{"Alone", {}, true}, EnterCase{"Shift", {VK_SHIFT}, false},
                      EnterCase{"Ctrl", {VK_CONTROL}, false}, EnterCase{"Alt", {VK_MENU}, false}),
    [](const ::testing::TestParamInfo<EnterCase>& info) { return std::string(info.param.label); });

TEST_F(Keys, EnterOnTheExitButtonEndsWithoutInstalling) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
    TapKey(VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    // Checked once the process has ended, when it can no longer write the key.
    EXPECT_FALSE(VendorKeyExists());
}

TEST_F(Keys, SpaceShowsTheButtonPressedWhileHeldAndClicksOnRelease) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    const COLORREF shadow = Sys(COLOR_BTNSHADOW);
    // Unpressed, the face's light edge lies inside the outline.
    const Image up = CaptureClientWhen(
        install_, [&](const Image& image) { return image.At(0, 0) == Sys(COLOR_WINDOWFRAME); });
    // The pressed look is recognised by this pixel turning to the shadow colour. If it had that
    // colour already, the wait after the key press would succeed at once and prove nothing.
    ASSERT_NE(up.At(1, 1), shadow);

    KeyDown(VK_SPACE);
    const Image down =
        CaptureClientWhen(install_, [&](const Image& image) { return image.At(1, 1) == shadow; });
    EXPECT_TRUE(RegionHasColour(down, MakeRect(1, 1, 224, 2), shadow)) << "pressed top edge";
    EXPECT_TRUE(RegionHasColour(down, MakeRect(1, 1, 2, 24), shadow)) << "pressed left edge";
    // A click on key down would have opened the confirmation by now, which counts as not quiet.
    EXPECT_TRUE(QuietlyRunning()) << "clicked before the key came up";
    EXPECT_FALSE(VendorKeyExists());

    KeyUp(VK_SPACE);
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
}

struct AcceleratorCase {
    const char* label;
    WORD key;
    std::vector<WORD> modifiers;
    bool installs; // otherwise it exits
};

void PrintTo(const AcceleratorCase& row, std::ostream* out) {
    *out << row.label;
}

class Accelerator : public Keys, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerator, ClicksItsButtonWithoutMovingTheFocus) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    // The two kinds of key start from opposite buttons, so each accelerator clicks the button that
    // does not have the focus. For Exit the focus cannot be checked afterwards, because the window
    // is gone.
    if (GetParam().installs) {
        // From the other button: the focus must stay there.
        ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
        TapKey(GetParam().key, GetParam().modifiers);
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
        EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
            << "the focus did not stay on Exit";
        EXPECT_TRUE(program_->Running());
    } else {
        // From the install button, which the focus never leaves.
        TapKey(GetParam().key, GetParam().modifiers);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
        EXPECT_FALSE(VendorKeyExists()) << "Exit installed something";
    }
}

// 'I' and 'X' are virtual-key codes, which equal the capital letters. Without VK_SHIFT they type
// the small letter, hence the labels "i" and "x".
INSTANTIATE_TEST_SUITE_P(
    Keys, Accelerator,
    ::testing::Values(AcceleratorCase{"i", 'I', {}, true},
                      AcceleratorCase{"ShiftI", 'I', {VK_SHIFT}, true},
                      AcceleratorCase{"AltI", 'I', {VK_MENU}, true},
                      AcceleratorCase{"AltShiftI", 'I', {VK_MENU, VK_SHIFT}, true},
                      AcceleratorCase{"x", 'X', {}, false},
                      AcceleratorCase{"ShiftX", 'X', {VK_SHIFT}, false},
                      AcceleratorCase{"AltX", 'X', {VK_MENU}, false},
                      AcceleratorCase{"AltShiftX", 'X', {VK_MENU, VK_SHIFT}, false}),
    [](const ::testing::TestParamInfo<AcceleratorCase>& info) {
        return std::string(info.param.label);
    });

TEST_F(Keys, AltF4EndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    TapKey(VK_F4, {VK_MENU});
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    EXPECT_FALSE(VendorKeyExists());
}

// ---- The mouse

class Mouse : public InputTest<SkirmishRegistryTest> {
  protected:
    // Asks the form what lies at a point in screen coordinates. The timeout keeps a hung program
    // from blocking the test; the result is then HTNOWHERE, which matches no part of the window.
    LRESULT HitTest(int x, int y) const {
        DWORD_PTR result = HTNOWHERE;
        ::SendMessageTimeoutW(form_, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000,
                              &result);
        return static_cast<LRESULT>(result);
    }
};

TEST_F(Mouse, PressOnTheUnfocusedExitButtonFocusesItBeforeTheReleaseEnds) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    MoveMouseTo(ScreenCentreOf(exit_));
    MouseButton(true);
    // Focus, capture and pressed look are checked while the button is held, since the release ends
    // the program and takes the windows with it.
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
        << "pressing the button does not focus it";
    EXPECT_TRUE(WaitUntil([this] {
        return CaptureInThreadOf(form_) == exit_ && (ButtonState(exit_) & BST_PUSHED) != 0;
    })) << "the held button neither holds the mouse nor looks pressed: "
        << DescribeInputState(form_);
    EXPECT_TRUE(program_->Running()) << "ended before the button came up";
    // Recorded before the release so that a failed exit can be reported with the state that led to
    // it.
    const std::string heldState = DescribeInputState(form_);
    MouseButton(false);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit())
        << "held: " << heldState << "; after the release: " << DescribeInputState(form_);
    EXPECT_FALSE(VendorKeyExists());
}

TEST_F(Mouse, ClickOnTheUnfocusedInstallButtonFocusesItAndInstalls) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    // Install has the focus at the start, so it is moved away first; otherwise the check at the
    // end would pass without the click doing anything.
    ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
    ClickAt(ScreenCentreOf(install_));
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << "the focus is not on the clicked button";
}

TEST_F(Mouse, DoubleClickOnInstallInstallsTwice) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    DoubleClickAt(ScreenCentreOf(install_));
    // The first confirmation has no owner and leaves the main window enabled;
    // its own message loop delivers the second click: a second confirmation.
    ASSERT_NE(WaitForMessageBox(2), nullptr)
        << MessageBoxes().size() << " confirmation(s) after a double click";
    const std::vector<HWND> boxes = MessageBoxes();
    EXPECT_EQ(boxes.size(), 2u);
    for (HWND box : boxes)
        EXPECT_EQ(ReadMessageBox(box).text, kConfirmationText);
    // The second install writes the same value again, so two clicks leave "1" and not a count.
    EXPECT_EQ(ReadSkirmishValue(), std::optional<std::string>("1"));
    EXPECT_TRUE(DismissMessageBoxes(boxes));
    EXPECT_TRUE(program_->Running());
}

TEST_F(Mouse, CloseBoxEndsWithZero) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    // The close box, wherever the platform draws it: the caption's hit test finds it.
    const RECT outer = WindowRect(form_);
    std::optional<POINT> closeBox;
    // Scans the top 40 rows from the right edge inwards, 59 pixels each, and stops at the first
    // hit, which is the upper right of the close box. With a hit at (790, 105) the click goes to
    // (787, 108), three pixels further in both ways.
    for (int y = outer.top; y < outer.top + 40 && !closeBox; ++y)
        for (int x = outer.right - 1; x > outer.right - 60 && !closeBox; --x)
            if (HitTest(x, y) == HTCLOSE)
                closeBox = POINT{x - 3, y + 3}; // inside it, not on its edge
    ASSERT_TRUE(closeBox.has_value()) << "no close box in the caption";
    // The shifted point was not itself tested in the scan; on a very small close box it could fall
    // outside, and the click would then do something else.
    ASSERT_EQ(HitTest(closeBox->x, closeBox->y), HTCLOSE);
    ClickAt(*closeBox);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    EXPECT_FALSE(VendorKeyExists());
}

} // namespace
} // namespace e2e
