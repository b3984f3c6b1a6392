// The program on an 8 bpp (PseudoColor) display, read back through GDI: the
// picture halftoned through the halftone palette, the caption's 16-colour
// icon, and the system colours as this display shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fixture.h"
#include "InProcess.h"

namespace e2e {
namespace {

int ScreenBits() {
    HDC screen = ::GetDC(nullptr);
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    return bits;
}

// The picture as GDI's HALFTONE mode stretches it into a 32-bit DIB: each
// pixel the average of the source pixels it covers, before any palette.
Image AveragedByGdi(const Image& source, int width, int height) {
    Image result;
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(nullptr);
    if (dib && memory) {
        HGDIOBJ old = ::SelectObject(memory, dib);
        ::SetStretchBltMode(memory, HALFTONE);
        ::SetBrushOrgEx(memory, 0, 0, nullptr);
        BITMAPINFO from{};
        from.bmiHeader =
            BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), source.width, -source.height, 1, 32, BI_RGB};
        ::StretchDIBits(memory, 0, 0, width, height, 0, 0, source.width, source.height,
                        source.pixels.data(), &from, DIB_RGB_COLORS, SRCCOPY);
        ::GdiFlush();
        result.width = width;
        result.height = height;
        const auto* first = static_cast<const uint32_t*>(bits);
        result.pixels.assign(first, first + static_cast<size_t>(width) * height);
        ::SelectObject(memory, old);
    }
    if (memory)
        ::DeleteDC(memory);
    if (dib)
        ::DeleteObject(dib);
    return result;
}

int Channel(uint32_t pixel, int channel) { // 0 red, 1 green, 2 blue
    return static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF);
}

int LargestChannelDifference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(Channel(a, c) - Channel(b, c)));
    return largest;
}

int Distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c)
        sum += std::abs(Channel(a, c) - Channel(b, c));
    return sum;
}

// The expected picture: each averaged pixel in the nearest colour of the
// halftone palette as GDI hands out its entries (nearest by squared distance).
Image InTheHalftonePalette(const Image& averaged) {
    HDC screen = ::GetDC(nullptr);
    HPALETTE palette = ::CreateHalftonePalette(screen);
    ::ReleaseDC(nullptr, screen);
    PALETTEENTRY entries[256]{};
    const UINT count = palette ? ::GetPaletteEntries(palette, 0, 256, entries) : 0;
    if (palette)
        ::DeleteObject(palette);
    Image result;
    if (count == 0)
        return result;
    result.width = averaged.width;
    result.height = averaged.height;
    std::map<uint32_t, uint32_t> nearest; // the picture has far fewer colours than pixels
    for (uint32_t pixel : averaged.pixels) {
        auto known = nearest.find(pixel & 0xFFFFFF);
        if (known == nearest.end()) {
            uint32_t best = 0;
            int bestSquare = INT_MAX;
            for (UINT i = 0; i < count; ++i) {
                const int dr = Channel(pixel, 0) - entries[i].peRed,
                          dg = Channel(pixel, 1) - entries[i].peGreen,
                          db = Channel(pixel, 2) - entries[i].peBlue;
                const int square = dr * dr + dg * dg + db * db;
                if (square < bestSquare) {
                    bestSquare = square;
                    best = static_cast<uint32_t>(entries[i].peRed << 16 | entries[i].peGreen << 8 |
                                                 entries[i].peBlue);
                }
            }
            known = nearest.emplace(pixel & 0xFFFFFF, best).first;
        }
        result.pixels.push_back(known->second);
    }
    return result;
}

// Where averaging and plain row and column dropping disagree grossly (thin
// lines, edges), which of the two the shown picture follows. Nearest-colour
// stretching drops; halftoning averages.
struct Stretching {
    int disagreeing = 0;
    int followingDropping = 0;
};

Stretching FollowedStretching(const Image& shown, const Image& averaged, const Image& dropped) {
    // 64 in a channel is more than a step of the halftone palette's colour cube
    // (51), so palette rounding alone cannot make a pixel look dropped.
    constexpr int kGross = 64;
    Stretching result;
    for (size_t i = 0; i < averaged.pixels.size(); ++i) {
        if (LargestChannelDifference(averaged.pixels[i], dropped.pixels[i]) <= kGross)
            continue;
        ++result.disagreeing;
        result.followingDropping += Distance(shown.pixels[i], dropped.pixels[i]) <=
                                    Distance(shown.pixels[i], averaged.pixels[i]);
    }
    return result;
}

struct Comparison {
    double meanError[3] = {}; // red, green, blue
    int black = 0;
    int pixels = 0;
    bool Close(double meanTolerance = 16.0) const {
        return pixels > 0 && *std::max_element(meanError, meanError + 3) <= meanTolerance &&
               black * 100 <= pixels;
    }
};

Comparison ComparePicture(const Image& shown, const Image& expected) {
    Comparison result;
    long long sum[3] = {};
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const COLORREF seen = shown.At(x, y);
            const COLORREF wanted = expected.At(x, y);
            if (seen == CLR_INVALID)
                return Comparison{};
            sum[0] += std::abs(GetRValue(seen) - GetRValue(wanted));
            sum[1] += std::abs(GetGValue(seen) - GetGValue(wanted));
            sum[2] += std::abs(GetBValue(seen) - GetBValue(wanted));
            result.black += seen == RGB(0, 0, 0) && wanted != RGB(0, 0, 0);
            ++result.pixels;
        }
    for (int c = 0; c < 3; ++c)
        result.meanError[c] = static_cast<double>(sum[c]) / std::max(1, result.pixels);
    return result;
}

// The picture (of kImageRect's size) as the program's own process reads it
// from its window, read again until done accepts it or the wait ends.
Image PictureInTheProgram(HWND application, HWND form,
                          const std::function<bool(const Image&)>& done) {
    Image shown;
    WaitUntil([&] {
        const auto inside =
            std::make_unique<std::optional<platform::Inspection>>(platform::InspectProgram(
                ::GetWindowThreadProcessId(form, nullptr), application, form, kImageRect));
        if (!inside->has_value())
            return false;
        shown.width = kImageRect.right - kImageRect.left;
        shown.height = kImageRect.bottom - kImageRect.top;
        shown.pixels.assign((*inside)->pixels, (*inside)->pixels + shown.width * shown.height);
        return done(shown);
    });
    return shown;
}

// A window of the driver's own on the same display, drawn by GDI here and
// read back the same way as the program's: what this display shows for it.
class ReferenceWindow {
  public:
    ReferenceWindow(int width, int height) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"EightBitReference"; // no background: nothing paints over
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName,
                                    L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                    nullptr, windowClass.hInstance, nullptr);
    }
    ~ReferenceWindow() { ::DestroyWindow(window_); }
    ReferenceWindow(const ReferenceWindow&) = delete;
    ReferenceWindow& operator=(const ReferenceWindow&) = delete;

    // Draws (a few times, until the window is surely on the screen) and captures.
    Image Draw(const std::function<void(HDC)>& draw) {
        Image image;
        for (int attempt = 0; attempt < 5; ++attempt) {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&message);
            HDC dc = ::GetDC(window_);
            draw(dc);
            ::GdiFlush();
            ::ReleaseDC(window_, dc);
            ::Sleep(50);
            image = CaptureClient(window_);
        }
        return image;
    }
    // The colours of a block filled with a system colour's brush: one outside
    // the palette may come out dithered, so all of them count.
    std::set<COLORREF> FillColours(int systemColour) {
        const Image block = Draw([&](HDC dc) {
            RECT all{0, 0, 16, 16};
            ::FillRect(dc, &all, ::GetSysColorBrush(systemColour));
        });
        std::set<COLORREF> colours;
        for (int y = 0; y < std::min(16, block.height); ++y)
            for (int x = 0; x < std::min(16, block.width); ++x)
                colours.insert(block.At(x, y));
        return colours;
    }

  private:
    HWND window_ = nullptr;
};

::testing::AssertionResult RegionInColours(const Image& image, const RECT& region,
                                           const std::set<COLORREF>& colours,
                                           const char* reference = "GDI's own fill") {
    int wrong = 0;
    std::string first;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            if (!colours.count(image.At(x, y)) && wrong++ == 0) {
                char text[64];
                std::snprintf(text, sizeof text, "(%d,%d) is %06lX", x, y,
                              static_cast<unsigned long>(image.At(x, y)));
                first = text;
            }
    if (colours.empty())
        return ::testing::AssertionFailure() << "no reference colours";
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels of " << Describe(region) << " unlike "
                                         << reference << "; first " << first;
}

class EightBitDisplay : public SkirmishTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(ScreenBits(), 8) << "this environment should be an 8 bpp display";
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
};

// Read in the program: on a palette display only the process that realised
// the colours maps the screen's pixels back to them (another process sees the
// nearest of its own).
TEST_F(EightBitDisplay, PictureIsTheTitlePictureHalftonedThroughTheHalftonePalette) {
    const int width = kImageRect.right - kImageRect.left,
              height = kImageRect.bottom - kImageRect.top;
    const std::optional<Image> title = LoadBmp(TitlePictureFile());
    ASSERT_TRUE(title.has_value()) << "cannot read the title picture";
    int sourceBlack = 0;
    for (uint32_t pixel : title->pixels)
        sourceBlack += pixel == 0;
    ASSERT_EQ(sourceBlack, 0) << "the title picture should have no pure black";
    const Image averaged = AveragedByGdi(*title, width, height);
    ASSERT_EQ(averaged.width, width) << "GDI's HALFTONE stretch failed in the test";
    // Pure black in the expected picture is the palette's nearest colour to a
    // dark one: only black elsewhere is wrong.
    const Image expected = InTheHalftonePalette(averaged);
    ASSERT_EQ(expected.width, width) << "no halftone palette in the test";
    const std::optional<Image> dropped = LoadBmp(TitlePictureFile(), width, height);
    ASSERT_TRUE(dropped.has_value()) << "cannot stretch the title picture by dropping";

    // Measured (three runs of each Wine, alike to the pixel): 119 pixels where
    // averaging and dropping disagree, every one of them averaged when the
    // picture is halftoned and every one dropped when it is stretched to the
    // nearest colours. A tenth leaves room for a palette that rounds a few
    // otherwise and lets no dropping through.
    // The mean error against the expected picture is 1.9 per channel at most
    // under Wine 8 (its nearest colour ties differently from this one in
    // dark tones), 13.7 under Wine 10, which reads a realised palette's
    // colours back as its own (64 as 85, 128 as 139).
    const double meanTolerance = UnderWine10() ? 16.0 : 4.0;
    Comparison seen;
    Stretching stretching;
    PictureInTheProgram(application_, form_, [&](const Image& shown) {
        seen = ComparePicture(shown, expected);
        stretching = FollowedStretching(shown, averaged, *dropped);
        return seen.Close(meanTolerance) && stretching.disagreeing > 0 &&
               stretching.followingDropping <= stretching.disagreeing / 10;
    });
    EXPECT_TRUE(seen.Close(meanTolerance))
        << "mean error per channel " << seen.meanError[0] << ", " << seen.meanError[1] << ", "
        << seen.meanError[2] << " (at most " << meanTolerance << "); " << seen.black << " of "
        << seen.pixels << " pixels pure black where the picture is not";
    EXPECT_GT(stretching.disagreeing, 0) << "the picture has no detail that tells the two apart";
    EXPECT_LE(stretching.followingDropping, stretching.disagreeing / 10)
        << stretching.followingDropping << " of the " << stretching.disagreeing
        << " pixels where averaging and dropping rows and columns disagree show the dropped "
           "pixel: stretched to the nearest colours, not halftoned";
    std::printf("picture: mean error %.1f, %.1f, %.1f; %d of %d pixels wrongly black; %d of %d "
                "pixels dropped\n",
                seen.meanError[0], seen.meanError[1], seen.meanError[2], seen.black, seen.pixels,
                stretching.followingDropping, stretching.disagreeing);
}

TEST_F(EightBitDisplay, CaptionShowsThe16ColourImage) {
    const std::optional<platform::Inspection> inside =
        platform::InspectProgram(::GetWindowThreadProcessId(form_, nullptr), application_, form_);
    ASSERT_TRUE(inside.has_value()) << "the inspector DLL did not report from inside the program";
    EXPECT_EQ(inside->screenBits, 8);
    const int shallow = platform::ImageWithBits(*inside, 4),
              deep = platform::ImageWithBits(*inside, 8);
    ASSERT_GE(shallow, 0) << "MAINICON has no 16-colour image";
    ASSERT_GE(deep, 0) << "MAINICON has no 256-colour image";
    const platform::IconMatch& icon = inside->formIcon;
    ASSERT_TRUE(icon.present) << "the main window has no large icon";
    EXPECT_EQ(icon.distance[shallow], 0u) << "not the 16-colour image";
    EXPECT_NE(icon.distance[deep], 0u) << "the two images cannot be told apart here";
}

std::string Listed(const std::set<COLORREF>& colours) {
    std::string text;
    for (COLORREF colour : colours) {
        char one[16];
        std::snprintf(one, sizeof one, " %06lX", static_cast<unsigned long>(colour));
        text += one;
    }
    return text;
}

std::set<COLORREF> ColoursOf(const Image& image, const std::vector<RECT>& regions) {
    std::set<COLORREF> colours;
    for (const RECT& region : regions)
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
                colours.insert(image.At(x, y));
    return colours;
}

const std::vector<RECT> kShadowLines{MakeRect(0, 0, 1, 137), MakeRect(0, 0, 320, 1)};

// Under Wine 10 a colour outside the twenty static ones comes out, to any
// other process, in colours of its own (docs/wine.md): the program's shadow
// lines are to show as a plain-Win32 window's do. Inside the program they are
// to be GDI's own fill. Returns the colours they are to show here.
std::set<COLORREF> ShadowAsAPlainWindowShowsItUnderWine10(const std::set<COLORREF>& shadow,
                                                          const std::set<COLORREF>& highlight,
                                                          DWORD threadId, HWND application,
                                                          HWND form) {
    std::set<COLORREF> plain;
    {
        LaunchOptions options;
        options.exe = NativePath(PLATFORM_PLAIN_BEVEL_EXE);
        Process control(options);
        HWND window = WaitForTopLevel(control.Id(), L"PlainBevel");
        EXPECT_NE(window, nullptr) << "the plain bevel's window did not come";
        if (!window)
            return plain;
        const Image image = CaptureClientWhen(
            window, [&](const Image& seen) { return highlight.count(seen.At(320, 136)) != 0; });
        plain = ColoursOf(image, kShadowLines);
    }
    std::printf("shadow: GDI's own fill%s; a plain window's, read from here,%s\n",
                Listed(shadow).c_str(), Listed(plain).c_str());
    for (COLORREF colour : plain)
        EXPECT_EQ(shadow.count(colour), 0u)
            << "a plain window's shadow reads as GDI's own fill from here, as under Wine 8";

    const std::optional<platform::Inspection> inside =
        platform::InspectProgram(threadId, application, form, kBevelRect);
    EXPECT_TRUE(inside.has_value()) << "the inspector DLL did not report from inside the program";
    if (inside.has_value()) {
        Image bevel;
        bevel.width = kBevelRect.right;
        bevel.height = kBevelRect.bottom;
        bevel.pixels.assign(inside->pixels, inside->pixels + bevel.width * bevel.height);
        EXPECT_TRUE(RegionInColours(bevel, kShadowLines[0], shadow)) << "left column, inside";
        EXPECT_TRUE(RegionInColours(bevel, kShadowLines[1], shadow)) << "top row, inside";
    }
    return plain;
}

TEST_F(EightBitDisplay, BevelAndButtonsAreInTheSystemColoursAsTheDisplayShowsThem) {
    ReferenceWindow reference(16, 16);
    const std::set<COLORREF> shadow = reference.FillColours(COLOR_BTNSHADOW);
    const std::set<COLORREF> highlight = reference.FillColours(COLOR_BTNHIGHLIGHT);
    const std::set<COLORREF> face = reference.FillColours(COLOR_BTNFACE);
    const std::set<COLORREF> frame = reference.FillColours(COLOR_WINDOWFRAME);
    const std::set<COLORREF> shadowHere =
        UnderWine10()
            ? ShadowAsAPlainWindowShowsItUnderWine10(shadow, highlight,
                                                     ::GetWindowThreadProcessId(form_, nullptr),
                                                     application_, form_)
            : shadow;

    const Image client = CaptureClientWhen(form_, [&](const Image& image) {
        return shadowHere.count(image.At(0, 0)) && highlight.count(image.At(320, 136));
    });
    const char* shadowReference = UnderWine10() ? "a plain window's shadow" : "GDI's own fill";
    EXPECT_TRUE(RegionInColours(client, kShadowLines[0], shadowHere, shadowReference))
        << "left column";
    EXPECT_TRUE(RegionInColours(client, kShadowLines[1], shadowHere, shadowReference)) << "top row";
    EXPECT_TRUE(RegionInColours(client, MakeRect(320, 0, 321, 136), highlight)) << "right column";
    EXPECT_TRUE(RegionInColours(client, MakeRect(1, 136, 321, 137), highlight)) << "bottom row";
    EXPECT_TRUE(RegionInColours(client, MakeRect(1, 1, 8, 136), face))
        << "band left of the picture";
    EXPECT_TRUE(RegionInColours(client, MakeRect(0, 137, 322, 144), face)) << "below the frame";

    // The focused button's outline, and the other button's face beside its caption.
    const Image install = CaptureClientWhen(
        install_, [&](const Image& image) { return frame.count(image.At(0, 0)) != 0; });
    EXPECT_TRUE(RegionInColours(install, MakeRect(0, 0, 225, 1), frame)) << "Install's outline";
    EXPECT_TRUE(RegionInColours(install, MakeRect(0, 0, 1, 25), frame)) << "Install's outline";
    const Image exit = CaptureClient(exit_);
    EXPECT_TRUE(RegionInColours(exit, MakeRect(4, 4, 20, 20), face)) << "Exit's face";
}

// The halftone palette refused at the first paint: a failure of the running
// program, shown once in the error box; the program goes on, drawing the
// picture as deeper displays do (the test build makes the call fail).
class EightBitDisplayWithoutHalftonePalette : public SkirmishRegistryTest {};

TEST_F(EightBitDisplayWithoutHalftonePalette, ShowsTheFailureOnceAndGoesOn) {
    ASSERT_EQ(ScreenBits(), 8) << "this environment should be an 8 bpp display";
    ASSERT_NO_FATAL_FAILURE(
        Launch(LaunchOptions{ProbeExe(), L"--run-failing=CreateHalftonePalette"}));
    HWND box = WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "the failure is not shown";
    const MessageBoxInfo info = ReadMessageBox(box);
    EXPECT_EQ(info.text, L"Cannot create the halftone palette.");
    EXPECT_EQ(info.caption, L"Skirmishprobe");
    EXPECT_EQ(info.owner, application_);
    ASSERT_TRUE(DismissMessageBox(box));

    // Painted again, all of it: the picture as GDI draws it plainly on this
    // display (row and column dropping, no palette of its own), and no second box.
    ::RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    const int width = kImageRect.right - kImageRect.left,
              height = kImageRect.bottom - kImageRect.top;
    const std::optional<Image> title = LoadBmp(TitlePictureFile(), width, height);
    ASSERT_TRUE(title.has_value()) << "cannot read the title picture";
    ReferenceWindow reference(width, height);
    const Image plain = reference.Draw([&](HDC dc) {
        BITMAPINFO bits{};
        bits.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        ::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, title->pixels.data(), &bits,
                            DIB_RGB_COLORS);
    });
    ASSERT_EQ(plain.width, width) << "the reference drawing failed";
    // Read in the program, as the halftoned picture is.
    Comparison seen;
    PictureInTheProgram(application_, form_, [&](const Image& shown) {
        seen = ComparePicture(shown, plain);
        return seen.Close();
    });
    EXPECT_TRUE(seen.Close()) << "mean error per channel " << seen.meanError[0] << ", "
                              << seen.meanError[1] << ", " << seen.meanError[2] << "; "
                              << seen.black << " of " << seen.pixels
                              << " pixels pure black where the drawing is not";
    EXPECT_TRUE(QuietlyRunning()) << "another box opened, or the program ended";

    ASSERT_TRUE(BringToForeground(form_));
    ClickAt(ScreenCentreOf(install_));
    ASSERT_NO_FATAL_FAILURE(ExpectConfirmation()) << "Install after the failure";
    ASSERT_TRUE(BringToForeground(form_));
    ClickAt(ScreenCentreOf(exit_));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit());
}

} // namespace
} // namespace e2e
