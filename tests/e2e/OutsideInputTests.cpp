// What another process can do to the running program: forge the messages of
// a window's creation and destruction, restore it from the taskbar while a
// box is open, disable its buttons or its window. None of it may leave a
// window that cannot be used or a process that cannot be ended.
#include "Fixture.h"
#include "ProbeReport.h"
#include "ThreadTrace.h"

namespace e2e {
namespace {

COLORREF Sys(int index) {
    return ::GetSysColor(index);
}

// Real input goes to the foreground window, so each test starts there.
class OutsideTest : public SkirmishRegistryTest {
  protected:
    void TearDown() override {
        ReleaseHeldInput();
        SkirmishRegistryTest::TearDown();
    }
    void StartFocused() {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
        ASSERT_TRUE(BringToForeground(form_)) << "the main window is not in the foreground";
    }
    // Installs fail from now on: a volatile vendor key takes no lasting key below it.
    void MakeInstallsFail() { ASSERT_EQ(CreateVolatileVendorKey(), ERROR_SUCCESS); }
    void ExpectFocusOn(HWND button, const char* what) {
        EXPECT_TRUE(WaitUntil([&] { return FocusInThreadOf(form_) == button; }))
            << what << ": " << DescribeInputState(form_);
    }
    void FocusExitWithTab() {
        TapKey(VK_TAB);
        ASSERT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
            << "Tab does not move the focus to Exit";
    }
    // The main window paints itself: the picture and the bevel's frame, after
    // everything was invalidated from here.
    void ExpectPaints() {
        ::RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        const COLORREF shadow = Sys(COLOR_BTNSHADOW), face = Sys(COLOR_BTNFACE);
        const POINT picture{(kImageRect.left + kImageRect.right) / 2,
                            (kImageRect.top + kImageRect.bottom) / 2};
        const auto painted = [&](const Image& image) {
            return RegionHasColour(image, MakeRect(0, 0, 320, 1), shadow) &&
                   image.At(picture.x, picture.y) != face;
        };
        const Image image = CaptureClientWhen(form_, painted);
        EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, 320, 1), shadow)) << "bevel's top row";
        EXPECT_NE(image.At(picture.x, picture.y), face) << "no picture";
    }
    // Lets a box's own loop run; true when it closed.
    bool WaitForBoxToClose(HWND box) {
        return WaitUntil([box] { return !::IsWindow(box); });
    }
};

// ---- Forged lifecycle messages

enum class Target { Form, Install, Exit, Application };
enum class OpenBox { None, Confirmation, Error };
enum class End { ExitClick, AltF4, TaskbarClose };

struct ForgeryCase {
    const char* label;
    Target target;
    OpenBox box;
    End end;
};
void PrintTo(const ForgeryCase& row, std::ostream* out) {
    *out << row.label;
}

class Forged : public OutsideTest, public ::testing::WithParamInterface<ForgeryCase> {
  protected:
    HWND TargetWindow(Target target) const {
        switch (target) {
        case Target::Form:
            return form_;
        case Target::Install:
            return install_;
        case Target::Exit:
            return exit_;
        case Target::Application:
            break;
        }
        return application_;
    }

    // Every lifecycle message the system sends, as another process can send
    // or post it. The system refuses to post WM_NCCREATE and WM_CREATE. Their
    // create parameter is one that means nothing in the program (a garbage
    // address) or the application object's address, which anyone can read.
    void Forge(HWND target) {
        // The destruction first: a later WM_NCCREATE would bind the window
        // to an object again.
        Send(target, WM_DESTROY, 0);
        Send(target, WM_NCDESTROY, 0);
        const LONG_PTR applicationObject = ::GetWindowLongPtrW(application_, GWLP_USERDATA);
        ASSERT_NE(applicationObject, 0) << "the application window has no object to point at";
        for (LONG_PTR parameter : {static_cast<LONG_PTR>(0x0BADF00D), applicationObject}) {
            CREATESTRUCTW create{};
            create.lpCreateParams = reinterpret_cast<void*>(parameter);
            create.lpszName = L"x";
            create.lpszClass = kFormClass;
            create.cx = create.cy = 10;
            for (UINT message : {WM_NCCREATE, WM_CREATE})
                Send(target, message, reinterpret_cast<LPARAM>(&create));
            // The same addresses as the message parameter itself.
            for (UINT message : {WM_NCCREATE, WM_CREATE})
                SendUnanswered(target, message, parameter);
        }
        EXPECT_TRUE(::PostMessageW(target, WM_DESTROY, 0, 0));
        EXPECT_TRUE(::PostMessageW(target, WM_NCDESTROY, 0, 0));
    }
    // Where the system cannot copy the parameter across, it may refuse the
    // message: only the program's survival counts.
    void SendUnanswered(HWND target, UINT message, LPARAM lParam) {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(target, message, 0, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    }
    void Send(HWND target, UINT message, LPARAM lParam) {
        DWORD_PTR result = 0;
        // The driver must not hang on a program that has stopped answering.
        EXPECT_TRUE(
            ::SendMessageTimeoutW(target, message, 0, lParam, SMTO_ABORTIFHUNG, 5000, &result))
            << "message " << message << " not answered";
    }
};

TEST_P(Forged, LifecycleMessagesFromOutsideChangeNothing) {
    const ForgeryCase& row = GetParam();
    if (row.box == OpenBox::Error) {
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    }
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    HWND box = nullptr;
    if (row.box != OpenBox::None) {
        ::PostMessageW(install_, BM_CLICK, 0, 0);
        box = WaitForMessageBox();
        ASSERT_NE(box, nullptr) << "no box to forge messages under";
        EXPECT_EQ(ReadMessageBox(box).text, row.box == OpenBox::Error
                                                ? L"Failed to create key Zelvorant."
                                                : kConfirmationText);
    }

    ASSERT_NO_FATAL_FAILURE(Forge(TargetWindow(row.target)));

    if (box) {
        // Behind the posted copies: the box's loop has handled them when it closes.
        ASSERT_TRUE(DismissMessageBox(box)) << "the box does not close";
        if (row.box == OpenBox::Error)
            DeleteVendorKey(); // installs work again
    }
    ASSERT_TRUE(program_->Running()) << "the program ended";
    EXPECT_EQ(WindowText(form_), kFormCaption);
    EXPECT_TRUE(MessageBoxes().empty()) << "a box opened";
    ASSERT_NO_FATAL_FAILURE(ExpectPaints());

    // Install by the mouse and by its letter.
    ASSERT_TRUE(BringToForeground(form_)) << "the main window does not come to the foreground";
    ClickAt(ScreenCentreOf(install_));
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "by a click";
    DeleteVendorKey();
    ASSERT_TRUE(BringToForeground(form_));
    TapKey('I');
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "by the key I";

    ASSERT_TRUE(BringToForeground(form_));
    switch (row.end) {
    case End::ExitClick:
        ClickAt(ScreenCentreOf(exit_));
        break;
    case End::AltF4:
        TapKey(VK_F4, {VK_MENU});
        break;
    case End::TaskbarClose:
        // Close on the taskbar button's menu: the application window's SC_CLOSE.
        ::PostMessageW(application_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

// Each end is one that the forgery broke before: a button unbound from its
// object ignores clicks, a window unbound from its object paints nothing, an
// application window unbound from its object destroys itself on Close and
// leaves the process running.
INSTANTIATE_TEST_SUITE_P(
    Forged, Forged,
    ::testing::Values(
        ForgeryCase{"Form", Target::Form, OpenBox::None, End::AltF4},
        ForgeryCase{"FormUnderConfirmation", Target::Form, OpenBox::Confirmation, End::ExitClick},
        ForgeryCase{"FormUnderErrorBox", Target::Form, OpenBox::Error, End::AltF4},
        ForgeryCase{"Install", Target::Install, OpenBox::None, End::ExitClick},
        ForgeryCase{"InstallUnderConfirmation", Target::Install, OpenBox::Confirmation, End::AltF4},
        ForgeryCase{"InstallUnderErrorBox", Target::Install, OpenBox::Error, End::ExitClick},
        ForgeryCase{"Exit", Target::Exit, OpenBox::None, End::ExitClick},
        ForgeryCase{"ExitUnderConfirmation", Target::Exit, OpenBox::Confirmation, End::ExitClick},
        ForgeryCase{"ExitUnderErrorBox", Target::Exit, OpenBox::Error, End::ExitClick},
        ForgeryCase{"Application", Target::Application, OpenBox::None, End::TaskbarClose},
        ForgeryCase{"ApplicationUnderConfirmation", Target::Application, OpenBox::Confirmation,
                    End::TaskbarClose},
        ForgeryCase{"ApplicationUnderErrorBox", Target::Application, OpenBox::Error,
                    End::TaskbarClose}),
    [](const ::testing::TestParamInfo<ForgeryCase>& info) {
        return std::string(info.param.label);
    });

// The other half of the rule: the lifecycle messages of a destruction the
// framework started are the system's, for every window it takes with it. The
// test build destroys the main form's window while the buttons' objects are
// still bound to theirs: they must let go of the dead windows.
TEST(FrameworkDestruction, UnbindsTheObjectsOfEveryWindowItTakesWithIt) {
    Process probe(LaunchOptions{ProbeExe(), L"--destroy-form-window"});
    ASSERT_TRUE(probe.Started());
    EXPECT_EQ(probe.WaitForExit(), std::optional<DWORD>(probe::kReported))
        << "findings (exit code minus " << probe::kReported << "): " << probe::kDeadWindowKept
        << " a button object holds its dead window, " << probe::kButtonWindowLeft
        << " a button window is left";
}

// ---- Restoring from the taskbar while a box is open

class TaskbarWithBox : public OutsideTest {
  protected:
    // The taskbar button clicked twice: minimise, then restore.
    void MinimizeAndRestore() {
        ::PostMessageW(application_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitUntil([this] { return ::IsIconic(application_) != FALSE; }))
            << "the application window is not minimised";
        ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(WaitUntil([this] {
            return !::IsIconic(application_) && ::IsWindowVisible(form_);
        })) << "the main window does not come back";
        EXPECT_FALSE(::IsIconic(form_));
    }
};

// What comes after the restore's own activation of the box, or while the
// restore runs: each is handled by the program's thread after the restore, in
// whatever order the window system and other programs deliver it. The taskbar
// activates the application window when its button is clicked again; the
// window system's focus events for the windows the restore showed can arrive
// late; another program can activate any window.
enum class LateActivation { None, ApplicationDuringTheRestore, Application, MainWindow };

// Where the program's thread is held up (a slow machine, a busy core) during
// the restore: as it begins, before it activates the application window, or
// as it shows the box again.
enum class HoldUp { None, AsTheRestoreBegins, AsTheBoxIsShown };

struct RestoreCase {
    const char* label;
    HoldUp holdUp;
    LateActivation activation;
};
void PrintTo(const RestoreCase& row, std::ostream* out) {
    *out << row.label;
}

class TaskbarWithErrorBox : public TaskbarWithBox,
                            public ::testing::WithParamInterface<RestoreCase> {
  protected:
    std::string Trace(const platform::ThreadTrace& trace, HWND box) const {
        return "\nthe program's thread saw, from the minimise on:\n" +
               platform::ThreadTrace::Describe(trace.Entries(), {{application_, "app"},
                                                                 {form_, "form"},
                                                                 {install_, "install"},
                                                                 {exit_, "exit"},
                                                                 {box, "box"},
                                                                 {::GetDlgItem(box, IDOK), "ok"}});
    }
    // Activates the window from outside and waits until the program's thread
    // has seen that many activations of it (the restore's own among them).
    void ActivateFromOutside(platform::ThreadTrace& trace, HWND window, int activations = 1) {
        const LONG from = trace.Count();
        ::SetForegroundWindow(window);
        ASSERT_TRUE(WaitUntil([&] {
            return trace.CountOf(platform::TraceKind::Cbt, HCBT_ACTIVATE, window, from) >=
                   activations;
        })) << "the program never handled the activation";
    }
};

TEST_P(TaskbarWithErrorBox, RestoredBoxIsShownAndActiveTakesEnterAndTheFocusComesBack) {
    const RestoreCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    // From Exit, so that the focus coming back is the last focused button's.
    ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
    TapKey('I');
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box";
    HWND ok = ::GetDlgItem(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return FocusInThreadOf(form_) == ok; })) << "OK has no focus";

    platform::ThreadTrace trace(program_->Id(), program_->MainThreadId());
    switch (row.holdUp) {
    case HoldUp::None:
        break;
    case HoldUp::AsTheRestoreBegins:
        trace.SetDelays(
            {{platform::TraceKind::Cbt, HCBT_MINMAX, application_, SW_RESTORE, TRUE, 300, 1}});
        break;
    case HoldUp::AsTheBoxIsShown:
        trace.SetDelays({{platform::TraceKind::Sent, WM_SHOWWINDOW, box, TRUE, TRUE, 300, 1}});
        break;
    }
    ASSERT_TRUE(trace.Start(form_)) << "the trace DLL does not record in the program's thread";
    // The box's loop shows the box itself the first time it finds no
    // message; one that has never idled would show the box again after the
    // minimise, alone.
    ASSERT_TRUE(trace.WaitUntilIdle(300)) << "the program never idles under the box";

    // The taskbar button clicked twice: minimise, then restore.
    ::PostMessageW(application_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(application_) && !::IsWindowVisible(box); }))
        << "the application window is not minimised, or the box stays" << Trace(trace, box);
    ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
    if (row.activation == LateActivation::ApplicationDuringTheRestore) {
        // Handled after the restore, which activates the application window too.
        ASSERT_TRUE(WaitUntil([&] { return trace.Holding(); })) << Trace(trace, box);
        ASSERT_NO_FATAL_FAILURE(ActivateFromOutside(trace, application_, 2)) << Trace(trace, box);
    }
    ASSERT_TRUE(WaitUntil([this] { return !::IsIconic(application_) && ::IsWindowVisible(form_); }))
        << "the main window does not come back" << Trace(trace, box);
    // Never the main window without its box, not even for a moment.
    EXPECT_TRUE(::IsWindowVisible(box)) << "the error box stays hidden" << Trace(trace, box);
    EXPECT_FALSE(::IsIconic(form_));
    EXPECT_FALSE(::IsWindowEnabled(form_)) << "the main window is enabled under the error box";
    if (row.activation == LateActivation::Application ||
        row.activation == LateActivation::MainWindow) {
        ASSERT_TRUE(WaitUntil([&] { return ActiveInThreadOf(form_) == box; }))
            << "the restore does not activate the box" << Trace(trace, box);
        ASSERT_NO_FATAL_FAILURE(ActivateFromOutside(
            trace, row.activation == LateActivation::Application ? application_ : form_));
    }

    ASSERT_TRUE(WaitUntil([&] {
        return ActiveInThreadOf(form_) == box && ::GetForegroundWindow() == box &&
               FocusInThreadOf(form_) == ok;
    })) << "the error box is not the active window with the focus on OK: "
        << DescribeInputState(form_) << Trace(trace, box);
    TapKey(VK_RETURN);
    ASSERT_TRUE(WaitForBoxToClose(box))
        << "Enter does not close the error box: " << DescribeInputState(form_) << Trace(trace, box);

    EXPECT_TRUE(WaitUntil([this] {
        return ::IsWindowEnabled(form_) && ActiveInThreadOf(form_) == form_;
    })) << "the main window is not active and enabled: "
        << DescribeInputState(form_);
    ExpectFocusOn(exit_, "the focus is not back on Exit");
    DeleteVendorKey();
    TapKey('I');
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "the keyboard does not work after the box";
    ::PostMessageW(form_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    TaskbarWithBox, TaskbarWithErrorBox,
    ::testing::Values(
        RestoreCase{"Restore", HoldUp::None, LateActivation::None},
        RestoreCase{"RestoreOnASlowThread", HoldUp::AsTheBoxIsShown, LateActivation::None},
        RestoreCase{"ApplicationWindowActivatedDuringTheRestore", HoldUp::AsTheRestoreBegins,
                    LateActivation::ApplicationDuringTheRestore},
        RestoreCase{"ApplicationWindowActivatedAfterTheRestore", HoldUp::None,
                    LateActivation::Application},
        RestoreCase{"MainWindowActivatedAfterTheRestore", HoldUp::None,
                    LateActivation::MainWindow}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) {
        return std::string(info.param.label);
    });

TEST_F(TaskbarWithBox, UnownedConfirmationSurvivesARestoreAndTheWindowStaysUsable) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
    TapKey('I');
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no confirmation";

    ASSERT_NO_FATAL_FAILURE(MinimizeAndRestore());
    EXPECT_TRUE(::IsWindow(box) && ::IsWindowVisible(box)) << "the confirmation was lost";
    EXPECT_TRUE(::IsWindowEnabled(form_));
    ASSERT_TRUE(DismissMessageBox(box));
    ASSERT_TRUE(BringToForeground(form_));
    ExpectFocusOn(exit_, "the focus is not back on Exit");
    // Enter clicks the focused button: Exit.
    TapKey(VK_RETURN);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

// ---- Buttons and the window disabled from outside

// Input arrives in order, so a key with an effect that shows proves that
// every key before it was handled: the program may be told anything else (a
// button enabled again) only after that.
enum class Disabled {
    Install,
    InstallEnabledAgain,
    Exit,
    BothThenInstallEnabledAgain,
    Form,
    FormWhileTheApplicationWindowIsActivated,
};

struct DisabledCase {
    const char* label;
    Disabled what;
};
void PrintTo(const DisabledCase& row, std::ostream* out) {
    *out << row.label;
}

class KeysWhenDisabled : public OutsideTest, public ::testing::WithParamInterface<DisabledCase> {
  protected:
    void Enable(HWND hwnd, bool enable) {
        ::EnableWindow(hwnd, enable ? TRUE : FALSE);
        ASSERT_TRUE(WaitUntil([&] { return (::IsWindowEnabled(hwnd) != FALSE) == enable; }));
    }
};

TEST_P(KeysWhenDisabled, LettersAndEnterActOnlyOnEnabledButtonsInAnEnabledWindow) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    switch (GetParam().what) {
    case Disabled::Install:
        // Disabled while it has the focus: the focus goes to Exit.
        ASSERT_NO_FATAL_FAILURE(Enable(install_, false));
        ExpectFocusOn(exit_, "the focus stays on the disabled button");
        // I does nothing; X after it ends the program (behind a box it would not).
        TapKey('I');
        TapKey('X');
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
        EXPECT_FALSE(VendorKeyExists()) << "the disabled button installed";
        return;
    case Disabled::InstallEnabledAgain:
        ASSERT_NO_FATAL_FAILURE(Enable(install_, false));
        ExpectFocusOn(exit_, "the focus stays on the disabled button");
        ASSERT_NO_FATAL_FAILURE(Enable(install_, true));
        TapKey('I');
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "I after enabling Install again";
        DeleteVendorKey();
        ASSERT_TRUE(BringToForeground(form_));
        TapKey(VK_TAB);
        ExpectFocusOn(install_, "Tab does not reach the enabled button again");
        TapKey(VK_RETURN);
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "Enter after enabling Install again";
        DeleteVendorKey();
        ASSERT_TRUE(BringToForeground(form_));
        TapKey('X');
        break;
    case Disabled::Exit:
        ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
        ASSERT_NO_FATAL_FAILURE(Enable(exit_, false));
        ExpectFocusOn(install_, "the focus stays on the disabled button");
        // X does nothing; I after it installs (in an ended program it would not).
        TapKey('X');
        TapKey('I');
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "X ended the program, or I does nothing";
        DeleteVendorKey();
        ASSERT_NO_FATAL_FAILURE(Enable(exit_, true));
        ASSERT_TRUE(BringToForeground(form_));
        TapKey('X');
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
        return;
    case Disabled::BothThenInstallEnabledAgain:
        // No button left to take the focus, then one that can again: it takes it.
        ASSERT_NO_FATAL_FAILURE(Enable(install_, false));
        ExpectFocusOn(exit_, "the focus stays on the disabled button");
        ASSERT_NO_FATAL_FAILURE(Enable(exit_, false));
        ASSERT_NO_FATAL_FAILURE(Enable(install_, true));
        ExpectFocusOn(install_, "the focus does not come to the one enabled button");
        TapKey(VK_RETURN);
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "Enter on the enabled button";
        ASSERT_NO_FATAL_FAILURE(Enable(exit_, true));
        ASSERT_TRUE(BringToForeground(form_));
        TapKey('X');
        break;
    case Disabled::Form:
        ASSERT_NO_FATAL_FAILURE(Enable(form_, false));
        // Enter on the focused Install, then both letters: nothing.
        TapKey(VK_RETURN);
        TapKey('I');
        TapKey('X');
        // Space is the button's own: the enabled Install still shows it
        // pressed, which proves the keys before were handled.
        KeyDown(VK_SPACE);
        EXPECT_TRUE(WaitUntil([this] { return (ButtonState(install_) & BST_PUSHED) != 0; }))
            << "Space does not press the focused button";
        EXPECT_TRUE(QuietlyRunning()) << "a key clicked a button of the disabled window";
        EXPECT_FALSE(VendorKeyExists()) << "a key installed in the disabled window";
        ASSERT_NO_FATAL_FAILURE(Enable(form_, true));
        KeyUp(VK_SPACE);
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "Space";
        DeleteVendorKey();
        ASSERT_TRUE(BringToForeground(form_));
        ExpectFocusOn(install_, "the focus is not on the last focused button");
        TapKey('I');
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "I after enabling the window again";
        ASSERT_TRUE(BringToForeground(form_));
        TapKey('X');
        break;
    case Disabled::FormWhileTheApplicationWindowIsActivated:
        // The taskbar button clicked while the window cannot take the
        // activation: the application window keeps it, and the focus, until
        // the window is enabled again, then hands both back.
        ASSERT_NO_FATAL_FAILURE(FocusExitWithTab());
        ASSERT_NO_FATAL_FAILURE(Enable(form_, false));
        ::SetForegroundWindow(application_);
        ASSERT_TRUE(WaitUntil([this] { return ActiveInThreadOf(form_) == application_; }))
            << DescribeInputState(form_);
        ASSERT_NO_FATAL_FAILURE(Enable(form_, true));
        ExpectFocusOn(exit_, "the focus does not come back to the last focused button");
        TapKey('I');
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "I after enabling the window again";
        ASSERT_TRUE(BringToForeground(form_));
        TapKey(VK_RETURN); // on Exit
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    KeysWhenDisabled, KeysWhenDisabled,
    ::testing::Values(DisabledCase{"Install", Disabled::Install},
                      DisabledCase{"InstallEnabledAgain", Disabled::InstallEnabledAgain},
                      DisabledCase{"Exit", Disabled::Exit},
                      DisabledCase{"BothThenInstallEnabledAgain",
                                   Disabled::BothThenInstallEnabledAgain},
                      DisabledCase{"Form", Disabled::Form},
                      DisabledCase{"FormWhileTheApplicationWindowIsActivated",
                                   Disabled::FormWhileTheApplicationWindowIsActivated}),
    [](const ::testing::TestParamInfo<DisabledCase>& info) {
        return std::string(info.param.label);
    });

// ---- A press held on a button while the focus moves

// The left button held down on Exit with real input, then something from
// outside that makes the program's focus handling run: the other button
// disabled and enabled again, the window disabled and enabled again, the
// application window activated (the taskbar button clicked), a restore.
// Through all of it the focus stays on Exit, and the release clicks it.
enum class DuringThePress {
    InstallDisabledAndEnabledAgain,
    WindowDisabledAndEnabledAgain,
    ApplicationWindowActivated,
    Restore,
};

struct PressCase {
    const char* label;
    DuringThePress what;
};
void PrintTo(const PressCase& row, std::ostream* out) {
    *out << row.label;
}

class HeldPress : public OutsideTest, public ::testing::WithParamInterface<PressCase> {
  protected:
    // Returns once the program's thread has handled everything sent to it
    // before: a message sent from another thread waits for the next time the
    // thread takes its messages.
    void WaitForTheProgram() {
        DWORD_PTR result = 0;
        ASSERT_TRUE(::SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
            << "the program does not answer";
    }
    void ActivateFromOutside(const platform::ThreadTrace& trace, HWND window) {
        const LONG from = trace.Count();
        ::SetForegroundWindow(window);
        ASSERT_TRUE(WaitUntil([&] {
            return trace.CountOf(platform::TraceKind::Cbt, HCBT_ACTIVATE, window, from) > 0;
        })) << "the program never handled the activation";
        ASSERT_NO_FATAL_FAILURE(WaitForTheProgram());
    }
};

TEST_P(HeldPress, FocusStaysOnTheHeldButtonAndTheReleaseClicksIt) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    MoveMouseTo(ScreenCentreOf(exit_));
    MouseButton(true);
    ASSERT_TRUE(WaitUntil([this] {
        return FocusInThreadOf(form_) == exit_ && CaptureInThreadOf(form_) == exit_ &&
               (ButtonState(exit_) & BST_PUSHED) != 0;
    })) << "the press does not reach Exit: "
        << DescribeInputState(form_);

    platform::ThreadTrace trace(program_->Id(), program_->MainThreadId());
    ASSERT_TRUE(trace.Start(form_)) << "the trace DLL does not record in the program's thread";
    // EnableWindow on another process's window returns once that window's
    // thread has handled it.
    switch (GetParam().what) {
    case DuringThePress::InstallDisabledAndEnabledAgain:
        ::EnableWindow(install_, FALSE);
        ::EnableWindow(install_, TRUE);
        break;
    case DuringThePress::WindowDisabledAndEnabledAgain:
        ::EnableWindow(form_, FALSE);
        ::EnableWindow(form_, TRUE);
        break;
    case DuringThePress::ApplicationWindowActivated:
        ASSERT_NO_FATAL_FAILURE(ActivateFromOutside(trace, application_));
        break;
    case DuringThePress::Restore: {
        const LONG from = trace.Count();
        ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
        ASSERT_TRUE(WaitUntil([&] {
            return trace.CountOf(platform::TraceKind::Posted, WM_SYSCOMMAND, application_, from) >
                   0;
        })) << "the program never took the restore";
        ASSERT_NO_FATAL_FAILURE(WaitForTheProgram());
        break;
    }
    }
    const std::vector<std::pair<HWND, std::string>> names{
        {application_, "app"}, {form_, "form"}, {install_, "install"}, {exit_, "exit"}};
    EXPECT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
        << "the focus is not on the held button: " << DescribeInputState(form_)
        << "\nthe program's thread saw:\n"
        << platform::ThreadTrace::Describe(trace.Entries(), names);
    EXPECT_EQ(CaptureInThreadOf(form_), exit_) << "the press was cancelled";
    EXPECT_TRUE(QuietlyRunning()) << "ended before the button came up";
    MouseButton(false);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit()) << "the release does not click Exit";
    EXPECT_FALSE(VendorKeyExists());
}

INSTANTIATE_TEST_SUITE_P(
    HeldPress, HeldPress,
    ::testing::Values(
        PressCase{"InstallDisabledAndEnabledAgain", DuringThePress::InstallDisabledAndEnabledAgain},
        PressCase{"WindowDisabledAndEnabledAgain", DuringThePress::WindowDisabledAndEnabledAgain},
        PressCase{"ApplicationWindowActivated", DuringThePress::ApplicationWindowActivated},
        PressCase{"Restore", DuringThePress::Restore}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.label); });

} // namespace
} // namespace e2e
