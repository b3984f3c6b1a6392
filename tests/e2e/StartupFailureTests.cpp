// A main form or an application object that cannot be built (the system
// refuses to create one of its windows, or a system call it needs fails), the
// abort failure, and where the program looks for DLLs. Test builds of the
// program report what only the process itself can see (ProbeReport.h).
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
                       public ::testing::WithParamInterface<StartupFailureCase> {
  protected:
    // A member: it goes after TearDown has ended the program.
    ProbeReport report_;
};

TEST_P(StartupFailure, LeavesNoHalfBuiltForm) {
    const StartupFailureCase& row = GetParam();
    program_ = std::make_unique<Process>(report_.Options(ProbeExe(), row.arguments));
    ASSERT_TRUE(program_->Started());
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no error box; the program "
                            << (program_->Running() ? "runs" : "has ended");
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, row.text);
    EXPECT_EQ(info.caption, L"Skirmishprobe");
    EXPECT_TRUE(BoxShowsSystemIcon(box, IDI_ERROR));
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
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(ReportSays(report_, probe::kForm1Kept, "no"));
    EXPECT_TRUE(ReportSays(report_, probe::kMainFormKept, "no"));
    EXPECT_TRUE(ReportSays(report_, probe::kFormsListed, "0"));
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
    const ProbeReport report;
    Process program(report.Options(ProbeExe(), L"--raise-abort"));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(ReportSays(report, probe::kAbortShown, "no")) << "the abort opened a box";
    EXPECT_TRUE(ReportSays(report, probe::kPlainFailureShown, "yes"))
        << "the plain failure opened none";
}

// ---- Where DLLs are looked for

// What Wine can show: a DLL loaded by name at run time is not taken from the
// executable's folder. (Wine's builtin system DLLs load before any program
// code and from Wine itself, so the planting of a system DLL's own imports
// cannot be shown here.)
TEST(DllSearch, ADllBesideTheProgramIsNotLoadedButIsBesideAPlainOne) {
    const ProbeReport plainReport;
    Process plain(plainReport.Options(PlainLoadProbeExe()));
    ASSERT_TRUE(plain.Started());
    EXPECT_EQ(plain.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(ReportSays(plainReport, probe::kPlantedLoaded, "yes"))
        << "the control program does not find the DLL beside it, so the test shows nothing";

    const ProbeReport report;
    Process program(report.Options(ProbeExe(), L"--load-planted"));
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(ReportSays(report, probe::kPlantedLoaded, "no"))
        << "the DLL beside the program was loaded";
}

} // namespace
} // namespace e2e
