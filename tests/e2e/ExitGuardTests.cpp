// A window of another process that the program's exit reaches synchronously
// (its owned pop-ups hidden, the main window's children destroyed, the
// activation moved on) answers from inside that call with a command. Once
// the exit has begun no command runs: whatever the answer, the program ends
// with 0, shows no box and writes nothing.
#include <string>
#include <tuple>

#include "Fixture.h"

namespace e2e {
namespace {

// Where the exit reaches the other window (ExitAnswerer.cpp).
enum class Step { Popups, Activation, Destroy };
// What it answers; FailingInstall is Install with the installs failing.
enum class Answer { Install, FailingInstall, Exit, Restore, Close, EndOfSession };
// How the exit begins: Exit's handler, the loop's quit message, the session's end.
enum class Begin { ExitClick, Close, EndOfSession };

constexpr const char* kStepNames[] = {"Popups", "Activation", "Destroy"};
constexpr const char* kAnswerNames[] = {"Install", "FailingInstall", "Exit",
                                        "Restore", "Close",          "EndOfSession"};
constexpr const char* kBeginNames[] = {"ByExit", "ByClose", "ByEndOfSession"};

void PrintTo(Step step, std::ostream* out) {
    *out << kStepNames[static_cast<int>(step)];
}
void PrintTo(Answer answer, std::ostream* out) {
    *out << kAnswerNames[static_cast<int>(answer)];
}
void PrintTo(Begin begin, std::ostream* out) {
    *out << kBeginNames[static_cast<int>(begin)];
}

std::wstring AnswererExe() {
    return NativePath(E2E_EXIT_ANSWERER_EXE);
}

std::wstring Decimal(HWND window) {
    return std::to_wstring(reinterpret_cast<UINT_PTR>(window));
}

class ExitGuard : public SkirmishRegistryTest,
                  public ::testing::WithParamInterface<std::tuple<Step, Answer, Begin>> {
  protected:
    std::wstring Arguments(Step step, Answer answer) const {
        static const wchar_t* const kSteps[] = {L"popups", L"activation", L"destroy"};
        static const wchar_t* const kAnswers[] = {L"install", L"install", L"exit",
                                                  L"restore", L"close",   L"endsession"};
        return std::wstring(kSteps[static_cast<int>(step)]) + L" " +
               kAnswers[static_cast<int>(answer)] + L" " + Decimal(application_) + L" " +
               Decimal(form_) + L" " + Decimal(install_) + L" " + Decimal(exit_);
    }
    // The other process's window, once it is there: a child of the main
    // window, or a visible top-level window.
    HWND AnswererWindow(Step step, const Process& other) const {
        if (step == Step::Destroy) {
            for (HWND child : ChildWindows(form_))
                if (ClassOf(child) == L"ExitAnswerer")
                    return child;
            return nullptr;
        }
        const auto windows = TopLevelWindows(other.Id(), L"ExitAnswerer", true);
        return windows.empty() ? nullptr : windows.front();
    }
    void BeginExit(Begin begin) {
        switch (begin) {
        case Begin::ExitClick:
            ::PostMessageW(exit_, BM_CLICK, 0, 0);
            break;
        case Begin::Close:
            ::PostMessageW(form_, WM_CLOSE, 0, 0);
            break;
        case Begin::EndOfSession: {
            // As Windows tells the window; the end itself without waiting for it.
            DWORD_PTR result = 0;
            ::SendMessageTimeoutW(form_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                                  5000, &result);
            ::SendNotifyMessageW(form_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            break;
        }
        }
    }
};

TEST_P(ExitGuard, NoCommandRunsNoBoxOpensAndTheProgramEndsWithZero) {
    const auto [step, answer, begin] = GetParam();
    if (answer == Answer::FailingInstall)
        ASSERT_NO_FATAL_FAILURE(MakeInstallsFail());
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());

    Process other(LaunchOptions{AnswererExe(), Arguments(step, answer)});
    ASSERT_TRUE(other.Started());
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = AnswererWindow(step, other)) != nullptr; }))
        << "the other process made no window (exit code "
        << other.WaitForExit(0).value_or(STILL_ACTIVE) << ")";
    if (step == Step::Activation) {
        ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == window; }))
            << "the other process's window is not active";
    }
    ASSERT_TRUE(QuietlyRunning()) << "the program ended or opened a box before its exit";

    BeginExit(begin);
    bool boxSeen = false;
    const bool ended = WaitUntil(
        [&] {
            boxSeen = boxSeen || !MessageBoxes().empty();
            return !program_->Running();
        },
        5000);
    EXPECT_FALSE(boxSeen) << "a box opened during the exit";
    ASSERT_TRUE(ended) << "the program did not end within 5 s";
    EXPECT_EQ(program_->WaitForExit(0), std::optional<DWORD>(0));
    EXPECT_FALSE(ReadSkirmishValue().has_value()) << "the value was written during the exit";
    // Otherwise the row proves nothing: the exit must have reached the window.
    EXPECT_EQ(other.WaitForExit(5000), std::optional<DWORD>(0))
        << "the other window was not reached, or did not answer";
}

INSTANTIATE_TEST_SUITE_P(
    ExitGuard, ExitGuard,
    ::testing::Combine(::testing::Values(Step::Popups, Step::Activation, Step::Destroy),
                       ::testing::Values(Answer::Install, Answer::FailingInstall, Answer::Exit,
                                         Answer::Restore, Answer::Close, Answer::EndOfSession),
                       ::testing::Values(Begin::ExitClick, Begin::Close, Begin::EndOfSession)),
    [](const ::testing::TestParamInfo<std::tuple<Step, Answer, Begin>>& info) {
        return std::string(kStepNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
               kAnswerNames[static_cast<int>(std::get<1>(info.param))] + "_" +
               kBeginNames[static_cast<int>(std::get<2>(info.param))];
    });

} // namespace
} // namespace e2e
