// The layout at other resolutions than 96 pixels per inch: scaled by the
// height of "0" in the form's font, measured here the way a freshly started
// program measures it, and rounded as MulDiv rounds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fixture.h"
#include "ProbeReport.h"

namespace e2e {
namespace {

constexpr wchar_t kDesktopSettings[] = L"Control Panel\\Desktop";
constexpr wchar_t kDesktopsKey[] = L"Software\\Wine\\Explorer\\Desktops";
constexpr wchar_t kDesktopName[] = L"SkirmishE2EDpi";
constexpr int kStoredTextHeight = 13; // the layout's height of "0" at 96 dpi

std::optional<DWORD> ReadLogPixels() {
    DWORD value = 0, size = sizeof value, type = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kDesktopSettings, L"LogPixels", RRF_RT_REG_DWORD, &type,
                       &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

bool WriteLogPixels(std::optional<DWORD> value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopSettings, 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG status =
        value ? ::RegSetValueExW(key, L"LogPixels", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&*value), sizeof(DWORD))
              : ::RegDeleteValueW(key, L"LogPixels");
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

struct TextProbe {
    int pixelsPerInch = 0;
    int zeroHeight = 0;
};

// The form's font at that resolution: 8 points, -11 pixels at 96 dpi, scaled
// and rounded. Nothing when the probe took no measure; what it said instead
// is printed.
std::optional<TextProbe> ProbeText(int resolution, const std::wstring& desktop = {}) {
    const ProbeReport report;
    const int fontHeight = ::MulDiv(-11, resolution, 96);
    LaunchOptions options =
        report.Options(TextProbeExe(), std::to_wstring(fontHeight) + L" \"MS Sans Serif\"");
    options.desktop = desktop;
    Process measure(options);
    const std::optional<DWORD> code = measure.WaitForExit();
    const std::optional<std::string> pixelsPerInch = report.Value(probe::kPixelsPerInch);
    const std::optional<std::string> zeroHeight = report.Value(probe::kZeroHeight);
    if (!code || *code != 0 || !pixelsPerInch || !zeroHeight) {
        std::printf("the text probe ended with %s and reported: %s\n",
                    code ? std::to_string(*code).c_str() : "no exit",
                    report.Text().value_or("nothing").c_str());
        return std::nullopt;
    }
    return TextProbe{std::stoi(*pixelsPerInch), std::stoi(*zeroHeight)};
}

// The driver sees the program's pixels as they are: a process that is not DPI
// aware is told 96 and gets the coordinates of a window at 120 scaled.
void BecomePerMonitorAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, from Windows 10 on.
    if (!set || !set(reinterpret_cast<HANDLE>(-3)))
        ::SetProcessDPIAware();
}

// Changes the resolution for every process started after it, so the test runs
// alone; the old value comes back whatever happens.
// Under Wine 10 a monitor keeps the resolution it had when its desktop came up,
// while each new process takes LogPixels as it is then: a program started after
// a change is scaled to the monitor's old resolution. Windows changes both at
// the next logon. So the program runs on a virtual desktop of its own, of the
// screen's size, made after the change (under Wine 8 it is like the shared one;
// on Windows it is an ordinary desktop).
class Dpi : public SkirmishTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        BecomePerMonitorAware();
        original_ = ReadLogPixels();
        originalDesktop_ = ::GetThreadDesktop(::GetCurrentThreadId());
    }
    void TearDown() override {
        SkirmishTest::TearDown();
        EXPECT_TRUE(WriteLogPixels(original_)) << "cannot restore LogPixels";
        if (desktop_) {
            ::SetThreadDesktop(originalDesktop_);
            ::CloseDesktop(desktop_);
            HKEY key = nullptr;
            if (::RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopsKey, 0, KEY_SET_VALUE, &key) ==
                ERROR_SUCCESS) {
                ::RegDeleteValueW(key, kDesktopName);
                ::RegCloseKey(key);
            }
            EXPECT_TRUE(WaitUntilDesktopGone(kDesktopName, 3 * kWaitMs))
                << "the desktop of the test stays";
        }
        if (const auto probe = ProbeText(96); probe && original_) {
            EXPECT_EQ(probe->pixelsPerInch, static_cast<int>(*original_));
        }
    }

    // A desktop that comes up with the resolution of the moment, for the
    // driver and the programs it starts.
    ::testing::AssertionResult SwitchToANewDesktop() {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopsKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr) != ERROR_SUCCESS)
            return ::testing::AssertionFailure() << "cannot write Wine's Desktops key";
        const std::wstring size = std::to_wstring(::GetSystemMetrics(SM_CXSCREEN)) + L"x" +
                                  std::to_wstring(::GetSystemMetrics(SM_CYSCREEN));
        ::RegSetValueExW(key, kDesktopName, 0, REG_SZ, reinterpret_cast<const BYTE*>(size.c_str()),
                         static_cast<DWORD>((size.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
        desktop_ = ::CreateDesktopW(kDesktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (!desktop_)
            return ::testing::AssertionFailure()
                   << "CreateDesktop failed with " << ::GetLastError();
        if (!::SetThreadDesktop(desktop_))
            return ::testing::AssertionFailure() << "SetThreadDesktop failed";
        return ::testing::AssertionSuccess();
    }

    std::wstring DesktopPath() const { return std::wstring(L"WinSta0\\") + kDesktopName; }

    std::optional<DWORD> original_;
    HDESK originalDesktop_ = nullptr, desktop_ = nullptr;
};

TEST_P(Dpi, EveryRectangleScalesByTheMeasuredTextHeight) {
    const int pixelsPerInch = GetParam();
    ASSERT_TRUE(WriteLogPixels(pixelsPerInch));
    ASSERT_TRUE(SwitchToANewDesktop());
    const std::optional<TextProbe> probe = ProbeText(pixelsPerInch, DesktopPath());
    ASSERT_TRUE(probe.has_value()) << "the text probe did not run";
    if (probe->pixelsPerInch != pixelsPerInch) {
        const std::string why = "LogPixels does not reach new processes here (Windows applies it "
                                "at the next logon); a new process sees " +
                                std::to_string(probe->pixelsPerInch);
        // Under the test run's Wine it does: the scaling is the point of the test.
        if (!std::getenv("SKIRMISH_TEST_WINE"))
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    const int m = probe->zeroHeight, d = kStoredTextHeight;
    // Where it measures as at 96 dpi (Wine 10 at 72 dpi), nothing scales, and
    // the rule says so too.
    std::printf("at %d dpi \"0\" measures %d pixels\n", pixelsPerInch, m);
    // Each edge scales on its own, rounded as MulDiv rounds.
    const auto scaled = [m, d](int value) { return ::MulDiv(value, m, d); };
    const auto scaledRect = [&](const RECT& r) {
        return MakeRect(scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom));
    };

    LaunchOptions options;
    options.desktop = DesktopPath();
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    const SIZE client = ClientSize(form_);
    EXPECT_EQ(client.cx, scaled(kClientSize.cx));
    EXPECT_EQ(client.cy, scaled(kClientSize.cy));
    const RECT install = RectInClient(form_, install_), exit = RectInClient(form_, exit_);
    EXPECT_TRUE(SameRect(install, scaledRect(kInstallRect))) << Describe(install);
    EXPECT_TRUE(SameRect(exit, scaledRect(kExitRect))) << Describe(exit);
    const RECT outer = WindowRect(form_);
    const POINT expected = CentredOrigin(outer);
    EXPECT_EQ(outer.left, expected.x) << Describe(outer);
    EXPECT_EQ(outer.top, expected.y) << Describe(outer);

    // The painted controls scale too: edges that lined up still line up.
    const RECT bevel = scaledRect(kBevelRect), picture = scaledRect(kImageRect);
    EXPECT_EQ(bevel.right, exit.right);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW),
                   highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT),
                   face = ::GetSysColor(COLOR_BTNFACE);
    const int right = bevel.right - 1, bottom = bevel.bottom - 1;
    const Image image = CaptureClientWhen(form_, [&](const Image& shot) {
        return shot.width > right && shot.height > bottom && shot.At(0, 0) == shadow &&
               shot.At(right, bottom) == highlight;
    });
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, 1, bottom + 1), shadow)) << "left column";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, right, 1), shadow)) << "top row";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(right, 0, right + 1, bottom), highlight))
        << "right column";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, bottom, right + 1, bottom + 1), highlight))
        << "bottom row";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, 1, picture.left, bottom), face)) << "left band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(picture.right, 1, right, bottom), face))
        << "right band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, 1, right, picture.top), face)) << "top band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, picture.bottom, right, bottom), face))
        << "bottom band";
    // The picture reaches its scaled box: its edge columns and rows are not face.
    int faceOnEdges = 0;
    for (int x = picture.left; x < picture.right; ++x)
        faceOnEdges +=
            (image.At(x, picture.top) == face) + (image.At(x, picture.bottom - 1) == face);
    for (int y = picture.top; y < picture.bottom; ++y)
        faceOnEdges +=
            (image.At(picture.left, y) == face) + (image.At(picture.right - 1, y) == face);
    EXPECT_EQ(faceOnEdges, 0) << "the picture does not fill " << Describe(picture);
}

// Smaller and larger than the layout's own. Measured heights of "0" (Wine 8,
// Wine 10): 72 dpi 9 and 13, 120 dpi 16, 144 dpi 20, 192 dpi 25 and 20, 240
// dpi 33 and 20, 288 dpi 39 and 40. The client width rounds up at 9 (222.9)
// and at 40 (990.8), so truncating it fails at 72 dpi under Wine 8 and at 288
// dpi under Wine 10.
INSTANTIATE_TEST_SUITE_P(Dpi, Dpi, ::testing::Values(72, 120, 144, 192, 240, 288),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param);
                         });

} // namespace
} // namespace e2e
