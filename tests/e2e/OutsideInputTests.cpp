// What another process can do to the running program: forge the messages of
// a window's creation and destruction, write a window's user data, take a
// window into its own and destroy it, restore it from the taskbar while a box
// is open or while it exits, disable its buttons or its window. None of it may
// leave a window that cannot be used or a process that cannot be ended.
#include <atomic>
#include <cstdio>
#include <thread>

#include "Fixture.h"
#include "ProbeReport.h"
#include "ThreadTrace.h"

namespace e2e {
namespace {

enum class Target { Form, Install, Exit, Application };
enum class End { ExitClick, AltF4, TaskbarClose };

// Real input goes to the foreground window, so each test starts there.
class OutsideTest : public SkirmishRegistryTest {
  protected:
    void TearDown() override {
        ReleaseHeldInput();
        SkirmishRegistryTest::TearDown();
    }
    void StartFocused(const LaunchOptions& options = {}) {
        ASSERT_NO_FATAL_FAILURE(Launch(options));
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
        ASSERT_TRUE(BringToForeground(form_)) << "the main window is not in the foreground";
    }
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
    // After OK the installs work again.
    void CloseBoxOf(OpenBox box, HWND opened) {
        if (!opened)
            return;
        ASSERT_TRUE(DismissMessageBox(opened)) << "the box does not close";
        if (box == OpenBox::Error)
            DeleteVendorKey();
    }
    // The program is whole again: it runs, paints, installs by the mouse and
    // by its letter, and ends with 0 the way given.
    void ExpectUsableUntil(End end) {
        ASSERT_TRUE(program_->Running()) << "the program ended";
        EXPECT_EQ(WindowText(form_), kFormCaption);
        EXPECT_TRUE(MessageBoxes().empty()) << "a box opened";
        ASSERT_NO_FATAL_FAILURE(ExpectPaints());

        ASSERT_TRUE(BringToForeground(form_)) << "the main window does not come to the foreground";
        ClickAt(ScreenCentreOf(install_));
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "by a click";
        DeleteVendorKey();
        ASSERT_TRUE(BringToForeground(form_));
        TapKey('I');
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "by the key I";

        ASSERT_TRUE(BringToForeground(form_));
        EndBy(end);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    }
    void EndBy(End end) {
        switch (end) {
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
    }
    void ExpectFocusOn(HWND button, const char* what) {
        EXPECT_TRUE(WaitUntil([&] { return FocusInThreadOf(form_) == button; }))
            << what << ": " << DescribeInputState(form_);
    }
    void FocusExitWithTab() {
        TapKey(VK_TAB);
        ASSERT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == exit_; }))
            << "Tab does not move the focus to Exit";
    }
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
    // Lets a box's own loop run; true when it closed.
    bool WaitForBoxToClose(HWND box) {
        return WaitUntil([box] { return !::IsWindow(box); });
    }
};

// ---- Forged lifecycle messages

struct ForgeryCase {
    const char* label;
    Target target;
    OpenBox box;
    End end;
};
void PrintTo(const ForgeryCase& row, std::ostream* out) {
    *out << row.label;
}

// The addresses of the objects behind the windows of the test build started
// with --report-objects=file: application, form, Install, Exit.
class ObjectReport {
  public:
    ObjectReport() {
        wchar_t temp[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, temp);
        static int made = 0;
        path_ = std::wstring(temp) + L"skirmish-objects-" +
                std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made) + L".txt";
    }
    ~ObjectReport() { ::DeleteFileW(path_.c_str()); }
    ObjectReport(const ObjectReport&) = delete;
    ObjectReport& operator=(const ObjectReport&) = delete;

    // The test build, told to write the report (quoted: the path may hold spaces).
    LaunchOptions Options() const {
        return LaunchOptions{ProbeExe(), L"\"--report-objects=" + path_ + L"\""};
    }
    // The address behind the window, once the report is there; 0 if it never came.
    LONG_PTR Of(Target target) {
        if (!read_)
            WaitUntil([this] { return Read(); });
        return objects_[static_cast<int>(target)];
    }

  private:
    bool Read() {
        FILE* file = ::_wfopen(path_.c_str(), L"r");
        if (!file)
            return false;
        // In the order of the report, which is not that of Target.
        void* application = nullptr;
        void* form = nullptr;
        void* install = nullptr;
        void* exit = nullptr;
        read_ = std::fscanf(file, "%p %p %p %p", &application, &form, &install, &exit) == 4;
        std::fclose(file);
        if (read_) {
            objects_[static_cast<int>(Target::Form)] = reinterpret_cast<LONG_PTR>(form);
            objects_[static_cast<int>(Target::Install)] = reinterpret_cast<LONG_PTR>(install);
            objects_[static_cast<int>(Target::Exit)] = reinterpret_cast<LONG_PTR>(exit);
            objects_[static_cast<int>(Target::Application)] =
                reinterpret_cast<LONG_PTR>(application);
        }
        return read_;
    }

    std::wstring path_;
    bool read_ = false;
    LONG_PTR objects_[4] = {};
};

class Forged : public OutsideTest, public ::testing::WithParamInterface<ForgeryCase> {
  protected:
    // Every lifecycle message the system sends, as another process can send
    // or post it. The system refuses to post WM_NCCREATE and WM_CREATE. Their
    // create parameter is one that means nothing in the program (a garbage
    // address) or the application object's address, as the test build
    // reports it.
    void Forge(HWND target) {
        // The destruction first: a later WM_NCCREATE would bind the window
        // to an object again.
        Send(target, WM_DESTROY, 0);
        Send(target, WM_NCDESTROY, 0);
        const LONG_PTR applicationObject = objects_.Of(Target::Application);
        ASSERT_NE(applicationObject, 0) << "the test build reported no application object";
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

    ObjectReport objects_;
};

TEST_P(Forged, LifecycleMessagesFromOutsideChangeNothing) {
    const ForgeryCase& row = GetParam();
    if (row.box == OpenBox::Error) {
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    }
    ASSERT_NO_FATAL_FAILURE(StartFocused(objects_.Options()));
    HWND box = OpenBoxOf(row.box);
    if (row.box != OpenBox::None) {
        ASSERT_NE(box, nullptr) << "no box to forge messages under";
    }

    ASSERT_NO_FATAL_FAILURE(Forge(TargetWindow(row.target)));

    // Behind the posted copies: the box's loop has handled them when it closes.
    ASSERT_NO_FATAL_FAILURE(CloseBoxOf(row.box, box));
    ASSERT_NO_FATAL_FAILURE(ExpectUsableUntil(row.end));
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
    const ProbeReport report;
    Process program(report.Options(ProbeExe(), L"--destroy-form-window"));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(ReportSays(report, probe::kDeadWindowKept, "no"))
        << "a button object holds its dead window";
    EXPECT_TRUE(ReportSays(report, probe::kButtonWindowLeft, "no")) << "a button window is left";
}

// ---- A window's user data written from outside

// What another process can write into the user data of any window:
// garbage, 0, or the address of the object behind another of the program's
// windows (which the test build reports; this program never shows it).
enum class Written { Garbage, Zero, OtherObject };

using UserDataCase = std::tuple<Target, Written, OpenBox>;

const char* NameOf(Target target) {
    switch (target) {
    case Target::Form:
        return "Form";
    case Target::Install:
        return "Install";
    case Target::Exit:
        return "Exit";
    case Target::Application:
        break;
    }
    return "Application";
}

std::string UserDataCaseName(const ::testing::TestParamInfo<UserDataCase>& info) {
    const auto [target, written, box] = info.param;
    static const char* const kWritten[] = {"Garbage", "Zero", "OtherObject"};
    static const char* const kBox[] = {"", "UnderConfirmation", "UnderErrorBox"};
    return std::string(NameOf(target)) + kWritten[static_cast<int>(written)] +
           kBox[static_cast<int>(box)];
}

class WrittenUserData : public OutsideTest, public ::testing::WithParamInterface<UserDataCase> {
  protected:
    // Another window's object: the one whose mix-up did most harm.
    static Target Other(Target target) {
        switch (target) {
        case Target::Form:
            return Target::Application;
        case Target::Install:
            return Target::Exit;
        case Target::Exit:
            return Target::Install;
        case Target::Application:
            break;
        }
        return Target::Form;
    }
    ObjectReport objects_;
};

TEST_P(WrittenUserData, LeadsToNoObject) {
    const auto [target, written, openBox] = GetParam();
    if (openBox == OpenBox::Error) {
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    }
    ASSERT_NO_FATAL_FAILURE(
        StartFocused(written == Written::OtherObject ? objects_.Options() : LaunchOptions{}));
    HWND box = OpenBoxOf(openBox);
    if (openBox != OpenBox::None) {
        ASSERT_NE(box, nullptr) << "no box to write under";
    }

    HWND window = TargetWindow(target);
    LONG_PTR value = 0;
    if (written == Written::Garbage)
        value = 0x0BADF00D;
    else if (written == Written::OtherObject)
        value = objects_.Of(Other(target));
    if (written == Written::OtherObject) {
        ASSERT_NE(value, 0) << "the test build reported no objects";
    }
    ::SetWindowLongPtrW(window, GWLP_USERDATA, value);
    ASSERT_EQ(::GetWindowLongPtrW(window, GWLP_USERDATA), value) << "the write did not land";
    // The next message the window gets, at once: posted, so that it reaches
    // the window procedure under Wine (a sent WM_NULL does not).
    ASSERT_TRUE(::PostMessageW(window, WM_NULL, 0, 0));

    ASSERT_NO_FATAL_FAILURE(CloseBoxOf(openBox, box));
    if (target == Target::Application) {
        // The application window's own work: its taskbar button minimises and restores.
        ASSERT_NO_FATAL_FAILURE(MinimizeAndRestore());
    }
    ASSERT_NO_FATAL_FAILURE(ExpectUsableUntil(End::ExitClick));
}

INSTANTIATE_TEST_SUITE_P(
    WrittenUserData, WrittenUserData,
    ::testing::Combine(::testing::Values(Target::Form, Target::Install, Target::Exit,
                                         Target::Application),
                       ::testing::Values(Written::Garbage, Written::Zero, Written::OtherObject),
                       ::testing::Values(OpenBox::None, OpenBox::Confirmation, OpenBox::Error)),
    UserDataCaseName);

// ---- Windows destroyed by another process

// Another process takes the window into one of its own and then destroys
// that, or simply ends: either way the system destroys the taken window.
enum class LetGo { DestroysItsWindow, Ends };

struct DestroyedCase {
    const char* label;
    Target taken; // the form or a button
    LetGo how;
    End end; // for a button: the way out that is left
};
void PrintTo(const DestroyedCase& row, std::ostream* out) {
    *out << row.label;
}

class LetGoTest : public OutsideTest {
  protected:
    void TakeAndLetGo(HWND window, LetGo how) {
        Process other(LaunchOptions{ForeignParentExe(),
                                    std::to_wstring(reinterpret_cast<UINT_PTR>(window)) +
                                        (how == LetGo::DestroysItsWindow ? L" destroy" : L" end")});
        ASSERT_TRUE(other.Started());
        ASSERT_EQ(other.WaitForExit(), std::optional<DWORD>(0))
            << "the other process could not take the window";
        ASSERT_TRUE(WaitUntil([window] { return !::IsWindow(window); }))
            << "the window outlived the other process's window";
    }
    // Every end here is the program's own, without a hand: 5 s are plenty.
    void ExpectCleanExitSoon() {
        const std::optional<DWORD> code = program_->WaitForExit(5000);
        ASSERT_TRUE(code.has_value()) << "the program did not end within 5 s";
        EXPECT_EQ(*code, 0u);
    }
};

class DestroyedFromOutside : public LetGoTest,
                             public ::testing::WithParamInterface<DestroyedCase> {};

TEST_P(DestroyedFromOutside, TheMainWindowEndsTheProgramAButtonIsDoneWithout) {
    const DestroyedCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    ASSERT_NO_FATAL_FAILURE(TakeAndLetGo(TargetWindow(row.taken), row.how));
    if (row.taken == Target::Form) {
        // As after a close.
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExitSoon());
        EXPECT_TRUE(TopLevelWindows(program_->Id(), nullptr, false).empty());
        return;
    }

    // The form goes on with the button it has left, which has the focus.
    const bool installGone = row.taken == Target::Install;
    HWND left = installGone ? exit_ : install_;
    EXPECT_TRUE(QuietlyRunning()) << "the program ended or opened a box";
    ExpectFocusOn(left, "the focus is not on the button that is left");
    ASSERT_NO_FATAL_FAILURE(ExpectPaints());
    ASSERT_TRUE(BringToForeground(form_));
    if (installGone) {
        // I does nothing now; Enter clicks Exit, the focused button.
        TapKey('I');
        TapKey(VK_RETURN);
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExitSoon()) << "by Enter on Exit";
        EXPECT_FALSE(VendorKeyExists()) << "the destroyed button installed";
        return;
    }
    // X does nothing now; I after it still installs.
    TapKey('X');
    TapKey('I');
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "X ended the program, or I does nothing";
    ASSERT_TRUE(BringToForeground(form_));
    EndBy(row.end);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitSoon());
}

INSTANTIATE_TEST_SUITE_P(
    DestroyedFromOutside, DestroyedFromOutside,
    ::testing::Values(
        DestroyedCase{"FormByItsParent", Target::Form, LetGo::DestroysItsWindow, End::ExitClick},
        DestroyedCase{"FormByTheEndOfItsParent", Target::Form, LetGo::Ends, End::ExitClick},
        DestroyedCase{"InstallByItsParent", Target::Install, LetGo::DestroysItsWindow,
                      End::ExitClick},
        DestroyedCase{"InstallByTheEndOfItsParent", Target::Install, LetGo::Ends, End::ExitClick},
        DestroyedCase{"ExitByItsParent", Target::Exit, LetGo::DestroysItsWindow, End::AltF4},
        DestroyedCase{"ExitByTheEndOfItsParent", Target::Exit, LetGo::Ends, End::TaskbarClose}),
    [](const ::testing::TestParamInfo<DestroyedCase>& info) {
        return std::string(info.param.label);
    });

// The application window taken and destroyed: its taskbar button goes with
// it, and a minimised program would have nothing left to bring it back. It
// ends as after a close, whatever is open.
enum class Minimised { No, ByTheForm, AtStart };

struct ApplicationDestroyedCase {
    const char* label;
    OpenBox box;
    Minimised minimised;
    LetGo how;
};
void PrintTo(const ApplicationDestroyedCase& row, std::ostream* out) {
    *out << row.label;
}

class ApplicationDestroyedFromOutside
    : public LetGoTest,
      public ::testing::WithParamInterface<ApplicationDestroyedCase> {};

TEST_P(ApplicationDestroyedFromOutside, EndsTheProgramWithZero) {
    const ApplicationDestroyedCase& row = GetParam();
    if (row.box == OpenBox::Error) {
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    }
    if (row.minimised == Minimised::AtStart) {
        LaunchOptions options;
        options.showCommand = SW_SHOWMINNOACTIVE;
        ASSERT_NO_FATAL_FAILURE(Launch(options, false));
    } else {
        ASSERT_NO_FATAL_FAILURE(StartFocused());
        OpenBoxOf(row.box);
        if (row.minimised == Minimised::ByTheForm)
            ::PostMessageW(form_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    if (row.minimised != Minimised::No) {
        ASSERT_TRUE(WaitUntil([this] {
            return ::IsIconic(application_) && !::IsWindowVisible(form_);
        })) << "the program is not minimised";
    }
    ASSERT_NO_FATAL_FAILURE(TakeAndLetGo(application_, row.how));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitSoon());
}

INSTANTIATE_TEST_SUITE_P(
    ApplicationDestroyedFromOutside, ApplicationDestroyedFromOutside,
    ::testing::Values(ApplicationDestroyedCase{"ShownByItsParent", OpenBox::None, Minimised::No,
                                               LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"ShownByTheEndOfItsParent", OpenBox::None,
                                               Minimised::No, LetGo::Ends},
                      ApplicationDestroyedCase{"ConfirmationByItsParent", OpenBox::Confirmation,
                                               Minimised::No, LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"ConfirmationByTheEndOfItsParent",
                                               OpenBox::Confirmation, Minimised::No, LetGo::Ends},
                      ApplicationDestroyedCase{"ErrorBoxByItsParent", OpenBox::Error, Minimised::No,
                                               LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"ErrorBoxByTheEndOfItsParent", OpenBox::Error,
                                               Minimised::No, LetGo::Ends},
                      ApplicationDestroyedCase{"MinimisedByItsParent", OpenBox::None,
                                               Minimised::ByTheForm, LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"MinimisedByTheEndOfItsParent", OpenBox::None,
                                               Minimised::ByTheForm, LetGo::Ends},
                      ApplicationDestroyedCase{"MinimisedConfirmationByItsParent",
                                               OpenBox::Confirmation, Minimised::ByTheForm,
                                               LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"MinimisedConfirmationByTheEndOfItsParent",
                                               OpenBox::Confirmation, Minimised::ByTheForm,
                                               LetGo::Ends},
                      ApplicationDestroyedCase{"MinimisedErrorBoxByItsParent", OpenBox::Error,
                                               Minimised::ByTheForm, LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"MinimisedErrorBoxByTheEndOfItsParent",
                                               OpenBox::Error, Minimised::ByTheForm, LetGo::Ends},
                      ApplicationDestroyedCase{"StartedMinimisedByItsParent", OpenBox::None,
                                               Minimised::AtStart, LetGo::DestroysItsWindow},
                      ApplicationDestroyedCase{"StartedMinimisedByTheEndOfItsParent", OpenBox::None,
                                               Minimised::AtStart, LetGo::Ends}),
    [](const ::testing::TestParamInfo<ApplicationDestroyedCase>& info) {
        return std::string(info.param.label);
    });

// ---- A restore while the program exits

// A child window of another process (this driver's, on a thread of its own so
// that it answers while the test waits) put into the program's main window.
// When the program's exit destroys it, it restores the application window,
// as the taskbar would.
class ForeignChild {
  public:
    ForeignChild(HWND parent, HWND application) {
        application_ = application;
        thread_ = std::thread([this, parent] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ForeignChild";
            ::RegisterClassW(&windowClass);
            window_ = ::CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0,
                                        0, 50, 50, parent, nullptr, windowClass.hInstance, nullptr);
            threadId_ = ::GetCurrentThreadId();
            ready_ = true;
            MSG message;
            while (::GetMessageW(&message, nullptr, 0, 0) > 0)
                ::DispatchMessageW(&message);
            if (::IsWindow(window_))
                ::DestroyWindow(window_);
        });
        WaitUntil([this] { return ready_.load(); });
    }
    ~ForeignChild() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    ForeignChild(const ForeignChild&) = delete;
    ForeignChild& operator=(const ForeignChild&) = delete;

    bool Created() const { return window_ != nullptr; }
    bool RestoreSent() const { return restoreSent_.load(); }

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DESTROY) {
            DWORD_PTR result = 0;
            ::SendMessageTimeoutW(application_, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG,
                                  5000, &result);
            restoreSent_ = true;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static inline HWND application_ = nullptr;
    static inline std::atomic<bool> restoreSent_{false};
    std::thread thread_;
    std::atomic<bool> ready_{false};
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
};

enum class Ending { TaskbarClose, SystemMenuClose, EndOfSession };

class RestoreWhileExiting : public OutsideTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(RestoreWhileExiting, ShowsNothingAndEndsWithZero) {
    LaunchOptions options;
    options.showCommand = SW_SHOWMINNOACTIVE;
    ASSERT_NO_FATAL_FAILURE(Launch(options, false));
    ASSERT_TRUE(WaitUntil([this] { return ::IsIconic(application_) != FALSE; }))
        << "the application window is not minimised";
    ForeignChild child(form_, application_);
    ASSERT_TRUE(child.Created()) << "no child window in the hidden main window";

    DWORD_PTR result = 0;
    switch (GetParam()) {
    case Ending::TaskbarClose:
        ::PostMessageW(application_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Ending::SystemMenuClose:
        ::PostMessageW(form_, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Ending::EndOfSession:
        // As Windows tells the window: sent, and the program ends inside it.
        ::SendMessageTimeoutW(form_, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        ::SendMessageTimeoutW(form_, WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &result);
        break;
    }
    bool boxSeen = false;
    const bool ended = WaitUntil([&] {
        boxSeen = boxSeen || !MessageBoxes().empty();
        return !program_->Running();
    });
    EXPECT_FALSE(boxSeen) << "a box opened while the program exited";
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program_->WaitForExit(0), std::optional<DWORD>(0));
    EXPECT_TRUE(child.RestoreSent()) << "the child was not destroyed, so nothing was restored";
}

std::string EndingName(const ::testing::TestParamInfo<Ending>& info) {
    static const char* const kNames[] = {"TaskbarClose", "SystemMenuClose", "EndOfSession"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(RestoreWhileExiting, RestoreWhileExiting,
                         ::testing::Values(Ending::TaskbarClose, Ending::SystemMenuClose,
                                           Ending::EndOfSession),
                         EndingName);

// ---- Restoring from the taskbar while a box is open

class TaskbarWithBox : public OutsideTest {};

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

// Letters and Enter act only on enabled buttons in an enabled window. Input
// arrives in order, so a key with an effect that shows proves that every key
// before it was handled: the program may be told anything else (a button
// enabled again) only after that.
class KeysWhenDisabled : public OutsideTest {
  protected:
    void Enable(HWND hwnd, bool enable) {
        ::EnableWindow(hwnd, enable ? TRUE : FALSE);
        ASSERT_TRUE(WaitUntil([&] { return (::IsWindowEnabled(hwnd) != FALSE) == enable; }));
    }
};

TEST_F(KeysWhenDisabled, InstallDisabledLosesTheFocusAndItsLetter) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    // Disabled while it has the focus: the focus goes to Exit.
    ASSERT_NO_FATAL_FAILURE(Enable(install_, false));
    ExpectFocusOn(exit_, "the focus stays on the disabled button");
    // I does nothing; X after it ends the program (behind a box it would not).
    TapKey('I');
    TapKey('X');
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    EXPECT_FALSE(VendorKeyExists()) << "the disabled button installed";
}

TEST_F(KeysWhenDisabled, InstallEnabledAgainTakesItsLetterTabAndEnter) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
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
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

TEST_F(KeysWhenDisabled, ExitDisabledLosesTheFocusAndItsLetter) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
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
}

TEST_F(KeysWhenDisabled, BothDisabledThenInstallEnabledAgainTakesTheFocusAndEnter) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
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
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

TEST_F(KeysWhenDisabled, WindowDisabledTakesNoLetterNorEnterAndItsButtonTakesSpace) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
    ASSERT_NO_FATAL_FAILURE(Enable(form_, false));
    // Enter on the focused Install, then both letters: nothing.
    TapKey(VK_RETURN);
    TapKey('I');
    TapKey('X');
    // Space is the button's own: the enabled Install still shows it pressed,
    // which proves the keys before were handled.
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
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

// The taskbar button clicked while the window cannot take the activation: the
// application window keeps it, and the focus, until the window is enabled
// again, then hands both back.
TEST_F(KeysWhenDisabled, WindowEnabledAgainTakesTheFocusBackFromTheApplicationWindow) {
    ASSERT_NO_FATAL_FAILURE(StartFocused());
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
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

// ---- A press held on a button while the focus moves

// The left button held down on Exit with real input, then something from
// outside that makes the program's focus handling run: the other button
// disabled and enabled again, the window disabled and enabled again, the
// application window or the main window activated (the taskbar button
// clicked, another program), a restore. The program's thread may be held up
// at one activation or focus message meanwhile, so that an activation is
// handled late, after the next one has begun. Through all of it the focus
// stays on Exit, and the release clicks it.
enum class DuringThePress {
    InstallDisabledAndEnabledAgain,
    WindowDisabledAndEnabledAgain,
    ApplicationWindowActivated,
    ApplicationThenMainWindowActivated,
    Restore,
};

// Where the program's thread is held up, and for how long.
enum class HeldAt { Nowhere, ApplicationActivated, MainWindowActivated, FocusSet, FocusLost };

struct PressCase {
    const char* label;
    DuringThePress what;
    HeldAt heldAt = HeldAt::Nowhere;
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
    void HoldUp(platform::ThreadTrace& trace, HeldAt at) const {
        constexpr DWORD kHold = 300;
        switch (at) {
        case HeldAt::Nowhere:
            break;
        case HeldAt::ApplicationActivated:
            trace.SetDelays({{platform::TraceKind::Sent, WM_ACTIVATE, application_, WA_ACTIVE, TRUE,
                              kHold, 1}});
            break;
        case HeldAt::MainWindowActivated:
            trace.SetDelays(
                {{platform::TraceKind::Sent, WM_ACTIVATE, form_, WA_ACTIVE, TRUE, kHold, 1}});
            break;
        case HeldAt::FocusSet:
            trace.SetDelays(
                {{platform::TraceKind::Cbt, HCBT_SETFOCUS, nullptr, 0, FALSE, kHold, 1}});
            break;
        case HeldAt::FocusLost:
            trace.SetDelays(
                {{platform::TraceKind::Sent, WM_KILLFOCUS, nullptr, 0, FALSE, kHold, 1}});
            break;
        }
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
    HoldUp(trace, GetParam().heldAt);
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
    case DuringThePress::ApplicationThenMainWindowActivated:
        // The second comes while the first may still be held up.
        ::SetForegroundWindow(application_);
        ASSERT_NO_FATAL_FAILURE(ActivateFromOutside(trace, form_));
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
        PressCase{"InstallDisabledAndEnabledAgainHeldAsTheFocusIsSet",
                  DuringThePress::InstallDisabledAndEnabledAgain, HeldAt::FocusSet},
        PressCase{"WindowDisabledAndEnabledAgain", DuringThePress::WindowDisabledAndEnabledAgain},
        PressCase{"WindowDisabledAndEnabledAgainHeldAsTheFocusIsLost",
                  DuringThePress::WindowDisabledAndEnabledAgain, HeldAt::FocusLost},
        PressCase{"ApplicationWindowActivated", DuringThePress::ApplicationWindowActivated},
        PressCase{"ApplicationWindowActivatedHeldAsItIsActivated",
                  DuringThePress::ApplicationWindowActivated, HeldAt::ApplicationActivated},
        PressCase{"ApplicationWindowActivatedHeldAsTheMainWindowIsActivated",
                  DuringThePress::ApplicationWindowActivated, HeldAt::MainWindowActivated},
        PressCase{"ApplicationWindowActivatedHeldAsTheFocusIsSet",
                  DuringThePress::ApplicationWindowActivated, HeldAt::FocusSet},
        PressCase{"ApplicationThenMainWindowActivated",
                  DuringThePress::ApplicationThenMainWindowActivated},
        PressCase{"ApplicationThenMainWindowActivatedHeldAsTheApplicationWindowIsActivated",
                  DuringThePress::ApplicationThenMainWindowActivated, HeldAt::ApplicationActivated},
        PressCase{"ApplicationThenMainWindowActivatedHeldAsTheMainWindowIsActivated",
                  DuringThePress::ApplicationThenMainWindowActivated, HeldAt::MainWindowActivated},
        PressCase{"Restore", DuringThePress::Restore},
        PressCase{"RestoreHeldAsTheApplicationWindowIsActivated", DuringThePress::Restore,
                  HeldAt::ApplicationActivated},
        PressCase{"RestoreHeldAsTheMainWindowIsActivated", DuringThePress::Restore,
                  HeldAt::MainWindowActivated},
        PressCase{"RestoreHeldAsTheFocusIsSet", DuringThePress::Restore, HeldAt::FocusSet}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.label); });

// ---- The first click after a restore

// Started minimised and restored from outside (the taskbar, another program),
// the program takes the very first click on either button: a BM_CLICK posted
// right behind the restore, or one posted or made with the mouse once the
// window is back, at once or 800 ms later, which is when an audit once saw
// the click go unanswered.
enum class ClickWay { Posted, Mouse };
enum class ClickWhen { QueuedBehindTheRestore, OnceShown, Later };

struct FirstClickCase {
    const char* label;
    Target button;
    ClickWay way;
    ClickWhen when;
};
void PrintTo(const FirstClickCase& row, std::ostream* out) {
    *out << row.label;
}

class FirstClickAfterRestore : public OutsideTest,
                               public ::testing::WithParamInterface<FirstClickCase> {};

TEST_P(FirstClickAfterRestore, IsTaken) {
    const FirstClickCase& row = GetParam();
    LaunchOptions options;
    options.showCommand = SW_SHOWMINNOACTIVE;
    ASSERT_NO_FATAL_FAILURE(Launch(options, false));
    ASSERT_TRUE(WaitUntil([this] { return ::IsIconic(application_) != FALSE; }))
        << "the application window is not minimised";
    // As the audit did it: the restore a while after the start, not at once.
    ::Sleep(650);
    ::PostMessageW(application_, WM_SYSCOMMAND, SC_RESTORE, 0);
    const HWND button = TargetWindow(row.button);
    if (row.when != ClickWhen::QueuedBehindTheRestore) {
        ASSERT_TRUE(WaitUntil([this] {
            return ::IsWindowVisible(form_) && FocusInThreadOf(form_) == install_;
        })) << "the restore does not bring the window back with the focus on Install: "
            << DescribeInputState(form_);
        if (row.when == ClickWhen::Later)
            ::Sleep(800);
    }
    if (row.way == ClickWay::Posted)
        ::PostMessageW(button, BM_CLICK, 0, 0);
    else
        ClickAt(ScreenCentreOf(button));
    if (button == exit_) {
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit()) << "the first click on Exit was lost";
        EXPECT_FALSE(VendorKeyExists());
        return;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "the first click on Install was lost";
    ::PostMessageW(exit_, BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    FirstClickAfterRestore, FirstClickAfterRestore,
    ::testing::Values(
        FirstClickCase{"ExitPostedBehindTheRestore", Target::Exit, ClickWay::Posted,
                       ClickWhen::QueuedBehindTheRestore},
        FirstClickCase{"ExitPostedOnceShown", Target::Exit, ClickWay::Posted, ClickWhen::OnceShown},
        FirstClickCase{"ExitPostedLater", Target::Exit, ClickWay::Posted, ClickWhen::Later},
        FirstClickCase{"ExitClickedOnceShown", Target::Exit, ClickWay::Mouse, ClickWhen::OnceShown},
        FirstClickCase{"ExitClickedLater", Target::Exit, ClickWay::Mouse, ClickWhen::Later},
        FirstClickCase{"InstallPostedBehindTheRestore", Target::Install, ClickWay::Posted,
                       ClickWhen::QueuedBehindTheRestore},
        FirstClickCase{"InstallPostedOnceShown", Target::Install, ClickWay::Posted,
                       ClickWhen::OnceShown},
        FirstClickCase{"InstallPostedLater", Target::Install, ClickWay::Posted, ClickWhen::Later},
        FirstClickCase{"InstallClickedOnceShown", Target::Install, ClickWay::Mouse,
                       ClickWhen::OnceShown},
        FirstClickCase{"InstallClickedLater", Target::Install, ClickWay::Mouse, ClickWhen::Later}),
    [](const ::testing::TestParamInfo<FirstClickCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace e2e
