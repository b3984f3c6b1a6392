// What the main window looks like, read back from the screen: the sunken
// frame, the band around the picture, the picture itself and the focus look.
#include "Fixture.h"

namespace e2e {
namespace {

COLORREF Sys(int index) {
    return ::GetSysColor(index);
}

// The bevel's first pixel is the last thing the form paints over its face.
bool FramePainted(const Image& image) {
    return image.At(0, 0) == Sys(COLOR_BTNSHADOW) &&
           image.At(kBevelRect.right - 1, kBevelRect.bottom - 1) == Sys(COLOR_BTNHIGHLIGHT) &&
           image.At(kImageRect.left, kImageRect.top) != Sys(COLOR_BTNFACE);
}

class Pixels : public SkirmishTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
};

TEST_F(Pixels, SunkenFrameSurroundsAButtonFaceBandAndThePicture) {
    const Image image = CaptureClientWhen(form_, FramePainted);
    ASSERT_EQ(image.width, kClientSize.cx);
    ASSERT_EQ(image.height, kClientSize.cy);
    const COLORREF shadow = Sys(COLOR_BTNSHADOW), highlight = Sys(COLOR_BTNHIGHLIGHT),
                   face = Sys(COLOR_BTNFACE);
    // The frame: shadow on the left (full height) and at the top (but its last
    // column); highlight on the right (but its last row) and at the bottom (but
    // its first column).
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, 1, 137), shadow)) << "left column";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 0, 320, 1), shadow)) << "top row";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(320, 0, 321, 136), highlight)) << "right column";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, 136, 321, 137), highlight)) << "bottom row";
    // Seven pixels of button face between the frame and the picture.
    EXPECT_TRUE(RegionHasColour(image, MakeRect(1, 1, 8, 136), face)) << "left band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(313, 1, 320, 136), face)) << "right band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(8, 1, 313, 8), face)) << "top band";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(8, 129, 313, 136), face)) << "bottom band";
    // Outside the frame: the form's face, up to the buttons.
    EXPECT_TRUE(RegionHasColour(image, MakeRect(321, 0, 322, 144), face)) << "right of the frame";
    EXPECT_TRUE(RegionHasColour(image, MakeRect(0, 137, 322, 144), face)) << "below the frame";
}

TEST_F(Pixels, PictureIsTheTitleBitmapStretchedIntoItsBox) {
    const Image image = CaptureClientWhen(form_, FramePainted);
    const int width = kImageRect.right - kImageRect.left,
              height = kImageRect.bottom - kImageRect.top;
    // The title picture as the form should show it, stretched into the image's box.
    const std::optional<Image> expected = LoadBmp(TitlePictureFile(), width, height);
    ASSERT_TRUE(expected.has_value()) << "cannot read the title picture";
    ASSERT_GE(image.width, kImageRect.right);
    ASSERT_GE(image.height, kImageRect.bottom);
    int different = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.At(kImageRect.left + x, kImageRect.top + y) != expected->At(x, y) &&
                different++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    EXPECT_EQ(different, 0) << "pixels unlike the stretched title picture; first at " << first;
}

TEST_F(Pixels, FocusedButtonHasTheDefaultOutlineAndTheDottedFocusRectangle) {
    const COLORREF frame = Sys(COLOR_WINDOWFRAME), face = Sys(COLOR_BTNFACE);
    const Image focused = CaptureClientWhen(install_, [&](const Image& image) {
        return image.At(0, 0) == frame && image.At(4, 4) != face;
    });
    ASSERT_EQ(focused.width, 225);
    ASSERT_EQ(focused.height, 25);
    EXPECT_TRUE(RegionHasColour(focused, MakeRect(0, 0, 225, 1), frame)) << "top outline";
    EXPECT_TRUE(RegionHasColour(focused, MakeRect(0, 24, 225, 25), frame)) << "bottom outline";
    EXPECT_TRUE(RegionHasColour(focused, MakeRect(0, 0, 1, 25), frame)) << "left outline";
    EXPECT_TRUE(RegionHasColour(focused, MakeRect(224, 0, 225, 25), frame)) << "right outline";
    // Inset by four pixels on every side.
    EXPECT_TRUE(LineIsDotted(focused, {4, 4}, {220, 4}, face)) << "top of the focus rectangle";
    EXPECT_TRUE(LineIsDotted(focused, {4, 20}, {220, 20}, face)) << "bottom";
    EXPECT_TRUE(LineIsDotted(focused, {4, 4}, {4, 20}, face)) << "left";
    EXPECT_TRUE(LineIsDotted(focused, {220, 4}, {220, 20}, face)) << "right";
    EXPECT_TRUE(RegionHasColour(focused, MakeRect(5, 5, 220, 6), face)) << "inside the dots";

    // The other button: no outline on its light edges, no dots.
    const Image other = CaptureClientWhen(exit_, [&](const Image& image) {
        return image.At(0, 0) != frame && RegionHasColour(image, MakeRect(4, 4, 85, 5), face);
    });
    ASSERT_EQ(other.width, 89);
    for (int x = 0; x < other.width - 1; ++x)
        EXPECT_NE(other.At(x, 0), frame) << "outline pixel at (" << x << ",0)";
    for (int y = 0; y < other.height - 1; ++y)
        EXPECT_NE(other.At(0, y), frame) << "outline pixel at (0," << y << ")";
    EXPECT_TRUE(RegionHasColour(other, MakeRect(4, 4, 85, 5), face)) << "focus dots on Exit";
}

// The picture of the window for the README, in the build folder.
TEST_F(Pixels, ScreenshotOfTheMainWindowIsSavedAsBitmap) {
    // Taken once both buttons are drawn and the focused one shows its focus
    // look, the last things to change after the window first appears.
    const auto settled = [](const Image& image) {
        return FramePainted(image) &&
               image.At(kInstallRect.left, kInstallRect.top) == Sys(COLOR_WINDOWFRAME) &&
               image.At(kInstallRect.left + 4, kInstallRect.top + 4) != Sys(COLOR_BTNFACE) &&
               image.At(kExitRect.right - 1, kExitRect.bottom - 1) != Sys(COLOR_BTNFACE);
    };
    const Image client = CaptureClientWhen(form_, settled);
    ASSERT_TRUE(settled(client)) << "the window never finished painting";
    const RECT outer = WindowRect(form_);
    const Image window = CaptureScreen(outer);
    ASSERT_EQ(window.width, outer.right - outer.left);

    const std::wstring path = ScreenshotFile();
    const std::wstring folder = path.substr(0, path.rfind(L'\\'));
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(SaveBmp(window, path)) << "cannot write the screenshot";

    // The file holds the window: its client area is what the client capture saw.
    const std::optional<Image> saved = LoadBmp(path);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->width, window.width);
    ASSERT_EQ(saved->height, window.height);
    const POINT origin = ClientToScreenPoint(form_, 0, 0);
    const int dx = origin.x - outer.left, dy = origin.y - outer.top;
    int different = 0;
    for (int y = 0; y < client.height; ++y)
        for (int x = 0; x < client.width; ++x)
            different += saved->At(dx + x, dy + y) != client.At(x, y);
    EXPECT_EQ(different, 0) << "pixels of the saved client area unlike the capture";
}

// ---- The captions' colour under a scheme whose window text is not the button text

// The form's font is clWindowText and the buttons use it, so their captions
// follow the window-text colour, not the button-text one. The colours are
// the system's, for every program on the display: the suite's name puts it
// among the tests that hold the display alone, and the scheme is put back
// afterwards, whatever happens.
class PixelsUnderAColourScheme : public SkirmishTest {
  protected:
    static constexpr COLORREF kWindowText = RGB(255, 0, 0);

    void SetUp() override {
        originalWindowText_ = Sys(COLOR_WINDOWTEXT);
        const int index = COLOR_WINDOWTEXT;
        ASSERT_TRUE(::SetSysColors(1, &index, &kWindowText));
        changed_ = true;
        ASSERT_EQ(Sys(COLOR_WINDOWTEXT), kWindowText);
        ASSERT_NE(Sys(COLOR_BTNTEXT), kWindowText) << "the scheme must tell the two apart";
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(WaitForFirstFocus());
    }
    void TearDown() override {
        SkirmishTest::TearDown();
        if (changed_) {
            const int index = COLOR_WINDOWTEXT;
            ::SetSysColors(1, &index, &originalWindowText_);
        }
    }

    COLORREF originalWindowText_ = 0;
    bool changed_ = false;
};

int CountColour(const Image& image, const RECT& region, COLORREF colour) {
    int count = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
            count += image.At(x, y) == colour;
    return count;
}

TEST_F(PixelsUnderAColourScheme, ButtonCaptionsAreInTheWindowTextColour) {
    for (HWND button : {install_, exit_}) {
        const SIZE size = ClientSize(button);
        // Inside the focus rectangle: nothing but face and caption.
        const RECT caption = MakeRect(5, 5, size.cx - 5, size.cy - 5);
        const Image image = CaptureClientWhen(
            button, [&](const Image& shot) { return CountColour(shot, caption, kWindowText) > 0; });
        const std::string which = button == install_ ? "Install" : "Exit";
        // A caption's letters and its underline: many pixels, whatever the font.
        EXPECT_GT(CountColour(image, caption, kWindowText), 20)
            << which << ": the caption is not in the window-text colour";
        EXPECT_EQ(CountColour(image, caption, Sys(COLOR_BTNTEXT)), 0)
            << which << ": caption pixels in the button-text colour";
    }
}

} // namespace
} // namespace e2e
