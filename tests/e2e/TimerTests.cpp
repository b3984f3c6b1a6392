// A timer message posted from another process names a function in its
// lParam, and Wine's DispatchMessage calls it: kernel32's ExitProcess,
// ExitThread or Sleep, read here from this driver's own kernel32 (a 32-bit
// Wine program, like the program, which has it at the same address). The
// program runs none of them, with or without a box open, whichever of its
// windows or its thread the message is posted to, and stays usable.
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

#include "Fixture.h"

namespace e2e {
namespace {

enum class Target { Form, Install, Exit, Application, Thread };
enum class Named { ExitProcess, ExitThread, Sleep };

// Wine's own timer message, which its DispatchMessage treats as WM_TIMER.
constexpr UINT kSystemTimerMessage = 0x0118;

const char* NameOf(Target target) {
    switch (target) {
    case Target::Form:
        return "Form";
    case Target::Install:
        return "Install";
    case Target::Exit:
        return "Exit";
    case Target::Application:
        return "ApplicationWindow";
    case Target::Thread:
        break;
    }
    return "Thread";
}
const char* NameOf(OpenBox box) {
    switch (box) {
    case OpenBox::None:
        return "NoBox";
    case OpenBox::Confirmation:
        return "Confirmation";
    case OpenBox::Error:
        break;
    }
    return "ErrorBox";
}
const char* NameOf(Named named) {
    switch (named) {
    case Named::ExitProcess:
        return "ExitProcess";
    case Named::ExitThread:
        return "ExitThread";
    case Named::Sleep:
        break;
    }
    return "Sleep";
}

using TimerCase = std::tuple<Target, OpenBox, Named>;

class PostedTimer : public SkirmishRegistryTest, public ::testing::WithParamInterface<TimerCase> {
  protected:
    // A WM_TIMER and Wine's WM_SYSTIMER, each naming the function.
    void PostNaming(Target target, FARPROC function) {
        const auto lParam = reinterpret_cast<LPARAM>(function);
        for (UINT message : {static_cast<UINT>(WM_TIMER), kSystemTimerMessage}) {
            if (target == Target::Thread) {
                EXPECT_TRUE(::PostThreadMessageW(program_->MainThreadId(), message, 1, lParam));
                continue;
            }
            HWND window = target == Target::Form      ? form_
                          : target == Target::Install ? install_
                          : target == Target::Exit    ? exit_
                                                      : application_;
            EXPECT_TRUE(::PostMessageW(window, message, 1, lParam));
        }
    }
    // Whether the program still runs, and if not how it ended.
    std::string Ending() const {
        if (program_->Running())
            return "it runs";
        DWORD code = 0;
        ::GetExitCodeProcess(program_->Handle(), &code);
        std::ostringstream text;
        text << "it ended with status 0x" << std::hex << code;
        return text.str();
    }
};

TEST_P(PostedTimer, RunsNoFunctionItNamesAndTheProgramStaysUsable) {
    const auto [target, box, named] = GetParam();
    const FARPROC function = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), NameOf(named));
    ASSERT_NE(function, nullptr);
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    if (box == OpenBox::Error)
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    HWND opened = OpenBoxOf(box);
    ASSERT_FALSE(HasFailure());

    PostNaming(target, function);
    // What is posted after them is taken after them, by the box's loop or
    // the program's own: a click that closes the box, or one that opens the
    // confirmation. A program that ran the function never gets to it.
    if (opened) {
        ASSERT_TRUE(DismissMessageBox(opened)) << "the box does not close: " << Ending();
        if (box == OpenBox::Error)
            DeleteVendorKey();
    } else {
        ::PostMessageW(install_, BM_CLICK, 0, 0);
        ASSERT_NE(WaitForMessageBox(), nullptr) << "Install opens no box: " << Ending();
        ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
        DeleteVendorKey();
    }

    ASSERT_TRUE(program_->Running()) << Ending();
    EXPECT_TRUE(MessageBoxes().empty()) << "a box opened";
    ASSERT_NO_FATAL_FAILURE(ExpectPaints());
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation());
    ::PostMessageW(exit_, BM_CLICK, 0, 0);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

INSTANTIATE_TEST_SUITE_P(
    PostedTimer, PostedTimer,
    ::testing::Combine(::testing::Values(Target::Form, Target::Install, Target::Exit,
                                         Target::Application, Target::Thread),
                       ::testing::Values(OpenBox::None, OpenBox::Confirmation, OpenBox::Error),
                       ::testing::Values(Named::ExitProcess, Named::ExitThread, Named::Sleep)),
    [](const ::testing::TestParamInfo<TimerCase>& info) {
        return std::string(NameOf(std::get<0>(info.param))) + "_" +
               NameOf(std::get<1>(info.param)) + "_" + NameOf(std::get<2>(info.param));
    });

} // namespace
} // namespace e2e
