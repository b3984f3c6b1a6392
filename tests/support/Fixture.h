#pragma once
// The fixture every end-to-end test starts from: one running program, its
// application window, its main window and the two buttons.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Driver.h"

namespace e2e {

constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kFormClass[] = L"TForm1";
constexpr wchar_t kBoxClass[] = L"#32770";
constexpr wchar_t kFormCaption[] = L"Zelvorant Skirmish Installer";
constexpr wchar_t kInstallText[] = L"&Install Skirmish Mode";
constexpr wchar_t kExitText[] = L"E&xit";
constexpr wchar_t kConfirmationText[] = L"Skirmish Mode Successfully Installed!";

// What a test can leave open over the main window: nothing, the confirmation,
// or the error box of a failed install.
enum class OpenBox { None, Confirmation, Error };

// The stored layout at 96 pixels per inch, in the main window's client
// coordinates: what the driver expects to see.
constexpr SIZE kClientSize{322, 171};
constexpr RECT kImageRect{8, 8, 313, 129};
constexpr RECT kBevelRect{0, 0, 321, 137};
constexpr RECT kInstallRect{0, 144, 225, 169};
constexpr RECT kExitRect{232, 144, 321, 169};

std::string Describe(const RECT& rect);
bool SameRect(const RECT& a, const RECT& b);
RECT MakeRect(int left, int top, int right, int bottom);
// Where a window of that outer size goes when centred on the primary display:
// never above or left of it.
POINT CentredOrigin(const RECT& outer);
// Where a box of that outer size goes when centred on the work area of the
// primary display, as the error box is: never above or left of it.
POINT CentredOnWorkArea(const RECT& outer);

// Every pixel of the region (image coordinates, right and bottom exclusive)
// has the colour; on failure, how many do not and the first of them.
::testing::AssertionResult RegionHasColour(const Image& image, const RECT& region, COLORREF colour);
// Along the line (horizontal or vertical, from left or top) the pixels alternate between the colour
// and something else, as a dotted focus rectangle draws them.
::testing::AssertionResult LineIsDotted(const Image& image, POINT from, POINT to,
                                        COLORREF background);

// The message box shows the system icon of that id (IDI_ERROR, ...): its
// icon control's pixels, as it paints them in its own process, are the icon
// as this process draws it over the control's own background. On failure,
// how far the pixels are from each system icon of a box.
::testing::AssertionResult BoxShowsSystemIcon(HWND box, LPCSTR icon);

// The test build's report has the line "check: value"; on failure, what it
// says instead: another value, that it took no look and why, or nothing.
::testing::AssertionResult ReportSays(const ProbeReport& report, const char* check,
                                      const std::string& value);

class SkirmishTest : public ::testing::Test {
  protected:
    // The program goes first, then its copy, which only then may be deleted.
    void TearDown() override;

    // Copies the program to fileName in a folder of this test process's own
    // (folderPrefix and the process id, in the temporary folder), as copy_;
    // both are removed after the test.
    ::testing::AssertionResult CopyProgram(const wchar_t* folderPrefix,
                                           const std::wstring& fileName);

    // The centre of a button on the screen.
    POINT ScreenCentreOf(HWND button) const;
    // True when the program has neither ended nor opened a message box.
    bool QuietlyRunning() const;

    // Starts the program and waits for its windows: with a visible main window
    // unless the start-up leaves it hidden. Fatal failure when they do not come.
    void Launch(const LaunchOptions& options = {}, bool formVisible = true);
    // Waits for the first focus, which marks the end of start-up.
    void WaitForFirstFocus();
    // The process's visible message boxes.
    std::vector<HWND> MessageBoxes() const;
    HWND WaitForMessageBox(size_t count = 1) const;
    // Expects the program to end by itself with exit code 0.
    void ExpectCleanExit();
    // The main window paints itself: the bevel's top row and the picture,
    // after everything was invalidated from here.
    void ExpectPaints();

    std::unique_ptr<Process> program_;
    std::wstring copyFolder_, copy_;
    HWND application_ = nullptr;
    HWND form_ = nullptr;
    HWND install_ = nullptr;
    HWND exit_ = nullptr;
};

// For tests that change HKEY_LOCAL_MACHINE: the vendor key is absent before
// the test and removed after it.
class SkirmishRegistryTest : public SkirmishTest {
  protected:
    void SetUp() override { DeleteVendorKey(); }
    void TearDown() override {
        SkirmishTest::TearDown();
        DeleteVendorKey();
    }
    // Expects the confirmation with the value written, then dismisses it.
    void ExpectConfirmation();
    // Installs fail from now on: a volatile vendor key takes no lasting key below it.
    void MakeInstallsFail();
    // Clicks Install and expects the box: the confirmation or, with installs
    // failing, the error box; null for OpenBox::None or when none opens.
    HWND OpenBoxOf(OpenBox box);
};

} // namespace e2e
