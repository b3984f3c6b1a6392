/*
 * Checks what the running program shows and writes, through window handles, screen captures and
 * the registry. The free helpers turn a capture or a report into a gtest result whose message says
 * what was found instead. The fixture methods share the handles that Launch stores, so Launch has
 * to succeed before a test uses the others. TearDown ends the process and clears away what
 * CopyProgram made.
 */
#include "Fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "InProcess.h"
#include "ProbeReport.h"

namespace e2e {

std::string Describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

bool SameRect(const RECT& a, const RECT& b) {
    return ::EqualRect(&a, &b) != FALSE;
}

RECT MakeRect(int left, int top, int right, int bottom) {
    return RECT{left, top, right, bottom};
}

// A 328 pixel wide window on a 1920 wide screen goes to x = (1920 - 328) / 2 = 796; a 2000 wide
// one would come to -40, which the maximum raises to 0.
POINT CentredOrigin(const RECT& outer) {
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    return POINT{std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2),
                 std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2)};
}

POINT CentredOnWorkArea(const RECT& outer) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The offset is relative to the work area, so its own left and top are added back and also
    // serve as the lower limit. With a work area from 0 to 1040, a box 200 high goes to y = 420.
    return POINT{std::max(work.left, work.left + (work.right - work.left - width) / 2),
                 std::max(work.top, work.top + (work.bottom - work.top - height) / 2)};
}

namespace {

// The digits come out in COLORREF order, blue first: pure red prints as 0000FF. CLR_INVALID needs
// eight digits, which still fit the buffer.
std::string Hex(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lX", static_cast<unsigned long>(colour));
    return text;
}

} // namespace

::testing::AssertionResult RegionHasColour(const Image& image, const RECT& region,
                                           COLORREF colour) {
    // Right and bottom are exclusive, so they may equal the image's size. Without this check, At
    // would give CLR_INVALID outside the capture, and a failed capture would be reported as
    // wrongly coloured pixels.
    if (region.left < 0 || region.top < 0 || region.right > image.width ||
        region.bottom > image.height)
        return ::testing::AssertionFailure() << "region " << Describe(region) << " outside the "
                                             << image.width << "x" << image.height << " capture";
    int wrong = 0;
    std::string first;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            if (image.At(x, y) != colour && wrong++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                        Hex(image.At(x, y));
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels of " << Describe(region)
                                         << " are not " << Hex(colour) << "; first " << first;
}

::testing::AssertionResult LineIsDotted(const Image& image, POINT from, POINT to,
                                        COLORREF background) {
    // One step along the line: exactly one of the two must be 1. A single point gives 0 and 0, a
    // diagonal down to the right 1 and 1, and both are refused below. The end point is itself
    // read, so it must lie inside the image, unlike a region's right and bottom.
    const int dx = to.x > from.x ? 1 : 0, dy = to.y > from.y ? 1 : 0;
    if ((dx == 0) == (dy == 0) || from.x < 0 || from.y < 0 || to.x >= image.width ||
        to.y >= image.height)
        return ::testing::AssertionFailure()
               << "not a line of the " << image.width << "x" << image.height << " capture";
    bool previousIsBackground = image.At(from.x, from.y) == background;
    // The line may begin with either kind of pixel; only the alternation counts, and whatever is
    // not the background is a dot. Five pixels that start and end with background hold 2 dots.
    int dots = previousIsBackground ? 0 : 1;
    for (POINT p{from.x + dx, from.y + dy}; p.x <= to.x && p.y <= to.y; p.x += dx, p.y += dy) {
        const bool isBackground = image.At(p.x, p.y) == background;
        if (isBackground == previousIsBackground)
            return ::testing::AssertionFailure()
                   << "two " << (isBackground ? "background" : "dot") << " pixels in a row at ("
                   << p.x << "," << p.y << "): " << Hex(image.At(p.x, p.y));
        previousIsBackground = isBackground;
        dots += isBackground ? 0 : 1;
    }
    return ::testing::AssertionSuccess() << dots << " dots";
}

namespace {

// How far two captures of one size are apart: the pixels that differ, and the
// largest difference of a channel.
struct Difference {
    int pixels = 0;
    int largest = 0;
};
// Only the pixels that both images have are compared, so an empty image differs from nothing; the
// caller has to rule that case out.
Difference Compare(const Image& a, const Image& b) {
    Difference difference;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        int largest = 0;
        // Takes the three colour bytes in turn and leaves out the top byte. For 0x102030 against
        // 0x10222C the channels differ by 4, 2 and 0, which counts as one pixel with a largest
        // difference of 4.
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
            const int y = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(x - y));
        }
        difference.pixels += largest != 0;
        difference.largest = std::max(difference.largest, largest);
    }
    return difference;
}

} // namespace

::testing::AssertionResult BoxShowsSystemIcon(HWND box, LPCSTR icon) {
    HWND control = MessageBoxIcon(box);
    if (!control)
        return ::testing::AssertionFailure() << "the box shows no icon";
    struct Candidate {
        LPCSTR id;
        const char* name;
    };
    // These ids are small integers cast to pointers, not strings, so they can be compared with ==
    // below and must not be printed as text.
    static const Candidate kCandidates[] = {{IDI_ERROR, "error"},
                                            {IDI_WARNING, "warning"},
                                            {IDI_INFORMATION, "information"},
                                            {IDI_QUESTION, "question"}};
    // Read in the box's process: a capture of the screen shows whatever
    // window another program opens over the box.
    const std::optional<Image> shown = platform::PaintedIconControl(control);
    if (!shown)
        return ::testing::AssertionFailure() << "the icon control could not be read in its process";
    // The icons' corners let the control's background through.
    const COLORREF background = shown->At(0, 0);
    std::string report;
    bool matched = false;
    // Goes on after a match, so that the report lists the distance to each candidate in both
    // outcomes.
    for (const Candidate& candidate : kCandidates) {
        const Image drawn = DrawIconOver(::LoadIconA(nullptr, candidate.id), shown->width,
                                         shown->height, background);
        const Difference difference = Compare(*shown, drawn);
        char line[96];
        std::snprintf(line, sizeof line, "; %s icon: %d pixels differ, by up to %d", candidate.name,
                      difference.pixels, difference.largest);
        report += line;
        // The width check keeps a failed drawing from passing: an empty image would compare with 0
        // differing pixels.
        if (candidate.id == icon && drawn.width > 0 && difference.pixels == 0)
            matched = true;
    }
    if (!matched)
        return ::testing::AssertionFailure() << "the box's " << shown->width << "x" << shown->height
                                             << " icon is not the one expected" << report;
    return ::testing::AssertionSuccess() << "the expected icon" << report;
}

::testing::AssertionResult ReportSays(const ProbeReport& report, const char* check,
                                      const std::string& value) {
    const std::optional<std::string> text = report.Text();
    if (!text)
        return ::testing::AssertionFailure() << "the test build wrote no report";
    // Asked before the check itself: a build that took no look gives its reason here, which says
    // more than a missing line would.
    if (const std::optional<std::string> why = report.Value(probe::kNotTaken))
        return ::testing::AssertionFailure() << "the test build took no look: " << *why;
    const std::optional<std::string> found = report.Value(check);
    if (!found)
        return ::testing::AssertionFailure() << "no line " << check << " in the report:\n" << *text;
    if (*found != value)
        return ::testing::AssertionFailure() << check << ": " << *found << ", not " << value;
    return ::testing::AssertionSuccess() << check << ": " << *found;
}

POINT SkirmishTest::ScreenCentreOf(HWND button) const {
    const SIZE size = ClientSize(button);
    return ClientToScreenPoint(button, size.cx / 2, size.cy / 2);
}

// Needs a launched program. Message boxes are looked for only while the process still runs.
bool SkirmishTest::QuietlyRunning() const {
    return program_->Running() && MessageBoxes().empty();
}

// Works after a partial set-up too: an empty path means that step was never reached. The file has
// to go before its folder, because RemoveDirectoryW removes only an empty one.
void SkirmishTest::TearDown() {
    program_.reset();
    if (!copy_.empty())
        ::DeleteFileW(copy_.c_str());
    if (!copyFolder_.empty())
        ::RemoveDirectoryW(copyFolder_.c_str());
}

::testing::AssertionResult SkirmishTest::CopyProgram(const wchar_t* folderPrefix,
                                                     const std::wstring& fileName) {
    wchar_t temp[MAX_PATH];
    if (::GetTempPathW(MAX_PATH, temp) == 0)
        return ::testing::AssertionFailure() << "no temporary folder: " << ::GetLastError();
    // GetTempPathW ends its result with a backslash, so the prefix follows directly. The path is
    // stored before the folder exists, so TearDown also tidies up after a failure further down.
    copyFolder_ = std::wstring(temp) + folderPrefix + std::to_wstring(::GetCurrentProcessId());
    // A folder that is already there is used as it is, and CopyFileW with FALSE overwrites an
    // older copy in it.
    if (!::CreateDirectoryW(copyFolder_.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        return ::testing::AssertionFailure() << "cannot make the folder: " << ::GetLastError();
    copy_ = copyFolder_ + L"\\" + fileName;
    if (!::CopyFileW(SkirmishExe().c_str(), copy_.c_str(), FALSE))
        return ::testing::AssertionFailure() << "cannot copy the program: " << ::GetLastError();
    return ::testing::AssertionSuccess();
}

// A fatal failure returns only from this method, not from the test that called it; the handles not
// yet found then keep their former values.
void SkirmishTest::Launch(const LaunchOptions& options, bool formVisible) {
    // On a second call the new process is started before the old one is ended by the assignment,
    // so both exist for a moment.
    program_ = std::make_unique<Process>(options);
    ASSERT_TRUE(program_->Started()) << "CreateProcess failed with " << ::GetLastError();
    form_ = WaitForTopLevel(program_->Id(), kFormClass, formVisible);
    ASSERT_NE(form_, nullptr) << "no " << (formVisible ? "visible " : "") << "TForm1 window";
    // Hidden windows are accepted here, whatever formVisible says.
    application_ = WaitForTopLevel(program_->Id(), kApplicationClass, false);
    ASSERT_NE(application_, nullptr) << "no TApplication window";
    // The buttons come just after their window.
    WaitUntil([this] {
        install_ = FindChildByText(form_, kInstallText);
        exit_ = FindChildByText(form_, kExitText);
        return install_ && exit_;
    });
    ASSERT_NE(install_, nullptr) << "no install button";
    ASSERT_NE(exit_, nullptr) << "no exit button";
}

void SkirmishTest::WaitForFirstFocus() {
    ASSERT_TRUE(WaitUntil([this] { return FocusInThreadOf(form_) == install_; }))
        << "the install button never got the first focus";
}

std::vector<HWND> SkirmishTest::MessageBoxes() const {
    return TopLevelWindows(program_->Id(), kBoxClass, true);
}

// Waits for at least count boxes and returns the first in the order of TopLevelWindows, or null
// when the time ran out with fewer.
HWND SkirmishTest::WaitForMessageBox(size_t count) const {
    std::vector<HWND> boxes;
    WaitUntil([&] {
        boxes = MessageBoxes();
        return boxes.size() >= count;
    });
    return boxes.size() >= count ? boxes.front() : nullptr;
}

void SkirmishRegistryTest::ExpectConfirmation() {
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no confirmation";
    EXPECT_EQ(ReadMessageBox(box).text, kConfirmationText);
    // Read while the box is still open, so the value must be written before the program confirms
    // it.
    EXPECT_EQ(ReadSkirmishValue(), std::optional<std::string>("1"));
    ASSERT_TRUE(DismissMessageBox(box));
}

void SkirmishRegistryTest::MakeInstallsFail() {
    ASSERT_EQ(CreateVolatileVendorKey(), ERROR_SUCCESS);
}

// The click is posted, not sent: a sent one would not return before the modal box closed. For
// OpenBox::Error the caller must have called MakeInstallsFail first; here the argument only
// selects the expected text.
HWND SkirmishRegistryTest::OpenBoxOf(OpenBox box) {
    if (box == OpenBox::None)
        return nullptr;
    ::PostMessageW(install_, BM_CLICK, 0, 0);
    HWND opened = WaitForMessageBox();
    // A function that returns a value cannot use ASSERT, so a missing box is recorded here and the
    // caller gets null.
    EXPECT_NE(opened, nullptr) << "no box";
    if (opened) {
        EXPECT_EQ(ReadMessageBox(opened).text,
                  box == OpenBox::Error ? L"Failed to create key Zelvorant." : kConfirmationText);
    }
    return opened;
}

void SkirmishTest::ExpectPaints() {
    ::RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    // The redraw call above only invalidates; the program paints later in its own loop, hence the
    // polling capture below.
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), face = ::GetSysColor(COLOR_BTNFACE);
    // The middle of the picture, (160, 68): any colour but the button face there counts as
    // painted.
    const POINT picture{(kImageRect.left + kImageRect.right) / 2,
                        (kImageRect.top + kImageRect.bottom) / 2};
    const auto painted = [&](const Image& image) {
        return RegionHasColour(image, MakeRect(0, 0, 320, 1), shadow) &&
               image.At(picture.x, picture.y) != face;
    };
    const Image image = CaptureClientWhen(form_, painted);
    // The last capture is checked again piece by piece, so a failure tells whether the bevel or
    // the picture is missing.
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, 320, 1), shadow)) << "bevel's top row";
    EXPECT_NE(image.At(picture.x, picture.y), face) << "no picture";
}

// Only waits; the test must already have made the program close.
void SkirmishTest::ExpectCleanExit() {
    const std::optional<DWORD> code = program_->WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the program did not end";
    EXPECT_EQ(*code, 0u);
}

} // namespace e2e
