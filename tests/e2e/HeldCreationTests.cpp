// A creation message that another process sends while the program is inside
// the creation of one of its windows, the one moment in which the system's
// own WM_NCCREATE is still to come. The test build holds the program there
// (ProbeReport.h), delivering what other threads send, as a thread does while
// it waits.
#include <optional>
#include <string>
#include <vector>

#include "Fixture.h"
#include "ProbeReport.h"

namespace e2e {

// The object behind each window is in the program; the driver sees it bound
// by what the window does: it is laid out, painted and answers its commands.
namespace {

enum class Victim { Created, Form };

struct HeldCreationCase {
    const char* label;
    const wchar_t* heldClass; // the creation the program is held in
    Victim victim;            // the window the forgery goes to
};
void PrintTo(const HeldCreationCase& row, std::ostream* out) {
    *out << row.label;
}

class ForgedDuringCreation : public SkirmishTest,
                             public ::testing::WithParamInterface<HeldCreationCase> {
  protected:
    void TearDown() override {
        if (hold_) {
            ::SetEvent(hold_);
            ::CloseHandle(hold_);
        }
        SkirmishTest::TearDown();
    }

    // The hold's event, once the program is inside the creation.
    ::testing::AssertionResult WaitForTheHold() {
        wchar_t name[64];
        probe::HoldEventName(name, program_->Id());
        WaitUntil([&] {
            hold_ = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
            return hold_ != nullptr || !program_->Running();
        });
        if (!hold_)
            return ::testing::AssertionFailure()
                   << "the program was never held; it " << (program_->Running() ? "runs" : "ended")
                   << ", and its report says: " << report_.Text().value_or("nothing");
        return ::testing::AssertionSuccess();
    }

    // The window being created, as the test build names it: no other process
    // finds it before its creation is over.
    HWND WindowBeingCreated() const {
        const std::optional<std::string> handle = report_.Value(probe::kHeldWindow);
        return handle ? reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::stoul(*handle)))
                      : nullptr;
    }
    HWND FormWindow() const {
        const std::vector<HWND> forms = TopLevelWindows(program_->Id(), kFormClass, false);
        return forms.empty() ? nullptr : forms.front();
    }

    // WM_NCCREATE and WM_CREATE as another process can send them, with a
    // create parameter that means nothing in the program. Each must be
    // answered now: the program takes them inside the creation.
    void Forge(HWND target) {
        CREATESTRUCTW create{};
        create.lpCreateParams = reinterpret_cast<void*>(static_cast<LONG_PTR>(0x0BADF00D));
        create.lpszName = L"x";
        create.lpszClass = kFormClass;
        create.cx = create.cy = 10;
        for (UINT message : {WM_NCCREATE, WM_CREATE}) {
            DWORD_PTR result = 0;
            EXPECT_TRUE(::SendMessageTimeoutW(target, message, 0, reinterpret_cast<LPARAM>(&create),
                                              SMTO_ABORTIFHUNG, 5000, &result))
                << "message " << message << " was not taken during the creation";
        }
    }

    // A member: it goes after TearDown has ended the program.
    ProbeReport report_;
    HANDLE hold_ = nullptr;
};

TEST_P(ForgedDuringCreation, LeavesEachWindowBoundToItsOwnObject) {
    const HeldCreationCase& row = GetParam();
    program_ = std::make_unique<Process>(
        report_.Options(ProbeExe(), std::wstring(L"--hold-creation=") + row.heldClass));
    ASSERT_TRUE(program_->Started()) << "CreateProcess failed with " << ::GetLastError();
    ASSERT_TRUE(WaitForTheHold());
    HWND target = row.victim == Victim::Form ? FormWindow() : WindowBeingCreated();
    ASSERT_NE(target, nullptr) << "no window to send to during the creation";
    ASSERT_NO_FATAL_FAILURE(Forge(target));
    ASSERT_TRUE(::SetEvent(hold_));

    // The start-up goes on as if nothing had come: no error box, the window
    // laid out by its object, the buttons answering theirs.
    form_ = WaitForTopLevel(program_->Id(), kFormClass);
    ASSERT_TRUE(
        WaitUntil([this] { return !QuietlyRunning() || FindChildByText(form_, kExitText); }));
    for (HWND box : MessageBoxes())
        ADD_FAILURE() << "a box opened: " << ::testing::PrintToString(ReadMessageBox(box).text);
    ASSERT_TRUE(QuietlyRunning()) << "the program did not go on";
    ASSERT_NE(form_, nullptr) << "no visible TForm1 window";
    install_ = FindChildByText(form_, kInstallText);
    exit_ = FindChildByText(form_, kExitText);
    ASSERT_NE(install_, nullptr);
    ASSERT_NE(exit_, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    EXPECT_EQ(WindowText(form_), kFormCaption);
    const SIZE client = ClientSize(form_);
    EXPECT_EQ(client.cx, kClientSize.cx);
    EXPECT_EQ(client.cy, kClientSize.cy);
    EXPECT_TRUE(SameRect(RectInClient(form_, install_), kInstallRect));
    EXPECT_TRUE(SameRect(RectInClient(form_, exit_), kExitRect));
    // Painted by the form's object (the bevel) and the button's (the
    // focused button's outline).
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW),
                   frame = ::GetSysColor(COLOR_WINDOWFRAME);
    const Image shot = CaptureClientWhen(form_, [&](const Image& image) {
        return image.At(0, 0) == shadow && image.At(kInstallRect.left, kInstallRect.top) == frame;
    });
    EXPECT_EQ(shot.At(0, 0), shadow) << "the bevel is not painted";
    EXPECT_EQ(shot.At(kInstallRect.left, kInstallRect.top), frame)
        << "the focused button is not drawn as the default button";
    ::PostMessageW(exit_, BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
    EXPECT_TRUE(ReportSays(report_, probe::kCreationHeld, "yes"));
}

INSTANTIATE_TEST_SUITE_P(
    ForgedDuringCreation, ForgedDuringCreation,
    ::testing::Values(HeldCreationCase{"ToTheFormAsItIsCreated", kFormClass, Victim::Created},
                      HeldCreationCase{"ToTheButtonAsItIsCreated", L"TBitBtn", Victim::Created},
                      HeldCreationCase{"ToTheFormAsItsButtonIsCreated", L"TBitBtn", Victim::Form}),
    [](const ::testing::TestParamInfo<HeldCreationCase>& info) {
        return std::string(info.param.label);
    });

} // namespace
} // namespace e2e
