// A main form or an application object that cannot be built (the system
// refuses to create one of its windows, or a system call it needs fails), the
// abort failure, and where the program looks for DLLs. Test builds of the
// program report in their exit code what only the process itself can see.
#include "Fixture.h"
#include "ProbeReport.h"

namespace e2e {
namespace {

// ---- A main form that cannot be built

// A window the system refuses to create, or a system call that fails.
struct StartupFailureCase {
    const char* label;
    const wchar_t* arguments; // of the test build
    const wchar_t* text;
    // The application object failed while it was built, before WinMain: it
    // leaves no window either.
    bool beforeWinMain = false;
};
void PrintTo(const StartupFailureCase& row, std::ostream* out) {
    *out << row.label;
}

class StartupFailure : public SkirmishTest,
                       public ::testing::WithParamInterface<StartupFailureCase> {};

TEST_P(StartupFailure, LeavesNoHalfBuiltForm) {
    const StartupFailureCase& row = GetParam();
    LaunchOptions options;
    options.exe = ProbeExe();
    options.arguments = row.arguments;
    program_ = std::make_unique<Process>(options);
    ASSERT_TRUE(program_->Started());
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box; the program "
                            << (program_->Running() ? "runs" : "has ended");
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, row.text);
    EXPECT_EQ(info.caption, L"Skirmishprobe");
    // The form went with its failure, and its window with it.
    EXPECT_TRUE(TopLevelWindows(program_->Id(), kFormClass, false).empty())
        << "a window of the failed form is left";
    if (row.beforeWinMain) {
        EXPECT_TRUE(TopLevelWindows(program_->Id(), kApplicationClass, false).empty())
            << "an application window is left";
    }
    ASSERT_TRUE(DismissMessageBox(box));
    const std::optional<DWORD> code = program_->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, static_cast<DWORD>(probe::kReported))
        << "findings (exit code minus " << probe::kReported << "): " << probe::kReferenceKept
        << " Form1 kept, " << probe::kMainFormKept << " main form kept, " << probe::kFormListed
        << " form still listed";
}

INSTANTIATE_TEST_SUITE_P(
    StartupFailure, StartupFailure,
    ::testing::Values(StartupFailureCase{"FormWindow", L"--refuse-window=TForm1",
                                         L"Cannot create the window Form1."},
                      StartupFailureCase{"ButtonWindow", L"--refuse-window=TBitBtn",
                                         L"Cannot create the button BitBtn1."},
                      // The failure names its cause, not a later one.
                      StartupFailureCase{"ButtonClassInfo", L"--fail-call=GetClassInfoExW",
                                         L"Cannot read the system button class."},
                      StartupFailureCase{"ButtonClass", L"--fail-call=RegisterClassExW",
                                         L"Cannot register the window class TBitBtn."},
                      StartupFailureCase{"Font", L"--fail-call=CreateFontW",
                                         L"Cannot create the font MS Sans Serif."},
                      // Kept from the static initialisation, shown by WinMain.
                      StartupFailureCase{"ApplicationClass", L"--fail-early-call=RegisterClassExW",
                                         L"Cannot register the window class TApplication.", true},
                      StartupFailureCase{"ApplicationWindow", L"--refuse-early-window=TApplication",
                                         L"Cannot create the application window.", true}),
    [](const ::testing::TestParamInfo<StartupFailureCase>& info) {
        return std::string(info.param.label);
    });

// ---- The abort failure

// The error box drops it, by every way a handler is reached, while a plain
// failure raised the same way is shown. The test build counts the boxes.
TEST(AbortFailure, IsDroppedSilentlyWhereAPlainFailureIsShown) {
    Process program(LaunchOptions{ProbeExe(), L"--raise-abort"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(probe::kReported))
        << "findings (exit code minus " << probe::kReported << "): " << probe::kAbortShown
        << " the abort opened a box, " << probe::kFailureNotShown
        << " the plain failure opened none";
}

// ---- Where DLLs are looked for

// What Wine can show: a DLL loaded by name at run time is not taken from the
// executable's folder. (Wine's builtin system DLLs load before any program
// code and from Wine itself, so the planting of a system DLL's own imports
// cannot be shown here.)
TEST(DllSearch, ADllBesideTheProgramIsNotLoadedButIsBesideAPlainOne) {
    Process plain(LaunchOptions{PlainLoadProbeExe()});
    ASSERT_TRUE(plain.Started());
    EXPECT_EQ(plain.WaitForExit(), std::optional<DWORD>(probe::kReported + probe::kLoaded))
        << "the control program does not find the DLL beside it, so the test shows nothing";

    Process program(LaunchOptions{ProbeExe(), L"--load-planted"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(probe::kReported))
        << "the DLL beside the program was loaded";
}

} // namespace
} // namespace e2e
