// The checked resource readers: which icon image a display of each depth
// shows, and damaged icon directories, icon images and bitmaps, each refused
// before anything reads past its end.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailureText.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Resources.h"

using namespace framework;

namespace {

using Bytes = std::vector<BYTE>;

// The view borrows the vector's memory, so the vector must outlive it and must not be resized
// meanwhile. A temporary passed here lasts until the end of the full expression, which is enough
// for a check made in the same statement.
ResourceBytes View(const Bytes& bytes) {
    return ResourceBytes{bytes.data(), bytes.size()};
}

// Copies the value's bytes as they lie in memory, so T must be a plain structure without padding.
// The sizes in the tests depend on that: a directory header adds 6 bytes and each entry 14.
template <typename T> void Append(Bytes& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof value);
}

// The rows below fill this by position: {0, 5, 16} is an image with bit count 0, number 5 and 16
// colours.
struct Image {
    WORD bits;
    WORD id;
    BYTE colours = 0;
};

// A group directory as the resource compiler writes it; count is what the
// header claims, whatever the entries that follow.
Bytes IconDirectory(const std::vector<Image>& images, int count = -1) {
    Bytes bytes;
    // A negative count means an honest header, with the real number of entries. Any other count is
    // written as given, so a header can claim more images than follow.
    Append(bytes, IconDirectoryHeader{0, 1, static_cast<WORD>(count < 0 ? images.size() : count)});
    // Each entry gives 744 bytes as its image size, the size of the 4-bit image that IconImage
    // builds, whatever depth the entry has.
    for (const Image& image : images)
        Append(bytes, IconDirectoryEntry{32, 32, image.colours, 0, 1, image.bits, 744, image.id});
    return bytes;
}

// ---- The image a display shows

struct DepthCase {
    // Several rows share the same text, so the printed form adds the display depth to tell them
    // apart.
    const char* what;
    std::vector<Image> images;
    int displayBits;
    WORD expectedId;
};

std::ostream& operator<<(std::ostream& out, const DepthCase& row) {
    return out << row.what << " at " << row.displayBits << " bits";
}

class IconChoice : public ::testing::TestWithParam<DepthCase> {};

// The rows amount to this: a display of up to 8 bits gets the deepest image of at most 4 bits, a
// deeper display the deepest of at most 8 bits. When every image is above the limit, the
// shallowest is taken.
TEST_P(IconChoice, FollowsTheDisplaysDepth) {
    const DepthCase& row = GetParam();
    const Bytes directory = IconDirectory(row.images);
    EXPECT_EQ(ChooseIconImage(View(directory), row.displayBits, "MAINICON"), row.expectedId);
}

// Image 1 has 4 bits and image 2 has 8. The second list holds the same images the other way round,
// so a choice that merely took the first or last entry would fail one of them.
const std::vector<Image> kProgramsIcon = {{4, 1}, {8, 2}};
const std::vector<Image> kDeepestFirst = {{8, 2}, {4, 1}};

// In the last two rows the depth has to come from the colour count. Sixteen colours make 4 bits,
// so image 5 suits the 8-bit display. A count of 0 stands for 256, which a byte cannot hold, so
// image 6 is the deeper one and goes to the 24-bit display.
INSTANTIATE_TEST_SUITE_P(
    Table, IconChoice,
    ::testing::Values(
        DepthCase{"16 and 256 colours", kProgramsIcon, 32, 2},
        DepthCase{"16 and 256 colours", kProgramsIcon, 24, 2},
        DepthCase{"16 and 256 colours", kProgramsIcon, 16, 2},
        DepthCase{"16 and 256 colours", kProgramsIcon, 8, 1},
        DepthCase{"16 and 256 colours", kProgramsIcon, 4, 1},
        DepthCase{"256 colours first", kDeepestFirst, 32, 2},
        DepthCase{"256 colours first", kDeepestFirst, 8, 1},
        DepthCase{"16 colours only", {{4, 7}}, 32, 7},
        DepthCase{"256 colours only: the shallowest there is", {{8, 9}}, 8, 9},
        DepthCase{"true colour and 256: 256 above 8 bits", {{32, 3}, {8, 2}}, 32, 2},
        DepthCase{"true colour and 1 bit: the deepest not too deep", {{32, 3}, {1, 4}}, 8, 4},
        DepthCase{"bit counts left 0, colours given", {{0, 5, 16}, {0, 6, 0}}, 8, 5},
        DepthCase{"bit counts left 0, colours given", {{0, 5, 16}, {0, 6, 0}}, 24, 6}));

// The program's own icon, read from this test's resources as the form reads
// it: each depth's image is the one with that many colours, and is whole.
TEST(IconChoice, TheProgramsIconGivesItsImagesByDepth) {
    // A null name gives the module of the running executable, so the icon must be linked into the
    // test program itself.
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const ResourceBytes group = FindResourceBytes(instance, "MAINICON", RT_GROUP_ICON);
    ASSERT_TRUE(group);
    for (const auto& [displayBits, imageBits] :
         {std::pair{24, 8}, std::pair{32, 8}, std::pair{8, 4}, std::pair{4, 4}}) {
        const WORD id = ChooseIconImage(group, displayBits, "MAINICON");
        // Icon images are stored under numbers, not names; the macro passes the number chosen from
        // the group in place of a name pointer.
        const ResourceBytes image = FindResourceBytes(instance, MAKEINTRESOURCEA(id), RT_ICON);
        ASSERT_TRUE(image) << "no image " << id;
        EXPECT_EQ(FailureOf([&] { CheckIconImage(image, "MAINICON"); }), "no failure");
        BITMAPINFOHEADER header;
        // The header is copied out, which needs no assumption about how the resource bytes are
        // aligned.
        std::memcpy(&header, image.data, sizeof header);
        EXPECT_EQ(header.biBitCount, imageBits) << "at " << displayBits << " bits per pixel";
        EXPECT_EQ(header.biWidth, 32);
    }
}

// ---- Damaged directories

TEST(IconDirectory, ADamagedDirectoryIsRefusedBeforeItIsRead) {
    // Returns the text of the refusal. The display depth of 32 plays no part in the expected
    // messages.
    const auto refusal = [](const Bytes& directory) {
        return FailureOf([&] { ChooseIconImage(View(directory), 32, "MAINICON"); });
    };
    // Six bytes that claim 65535 images: once read far past their end.
    EXPECT_EQ(refusal(IconDirectory({}, 65535)),
              "Resource MAINICON is damaged: its directory lists 65535 images in 6 bytes");
    // One entry makes 6 + 14 = 20 bytes, while two would need 34.
    EXPECT_EQ(refusal(IconDirectory({{4, 1}}, 2)),
              "Resource MAINICON is damaged: its directory lists 2 images in 20 bytes");
    // Two whole entries make 34 bytes, so losing one leaves the second entry a byte short.
    Bytes cut = IconDirectory({{4, 1}, {8, 2}});
    cut.pop_back();
    EXPECT_EQ(refusal(cut),
              "Resource MAINICON is damaged: its directory lists 2 images in 33 bytes");
    EXPECT_EQ(refusal(Bytes{0, 0, 1, 0}),
              "Resource MAINICON is damaged: its directory holds 4 bytes, too few for a header");
    EXPECT_EQ(refusal(IconDirectory({})),
              "Resource MAINICON is damaged: its directory lists no image");
    // Byte 2 is the low byte of the header's type field, which is 1 for icons. The rest of the
    // directory stays valid, so only the type can be the reason for the refusal.
    Bytes cursor = IconDirectory({{4, 1}});
    cursor[2] = 2; // a cursor directory
    EXPECT_EQ(refusal(cursor), "Resource MAINICON is damaged: it is not an icon directory");
    // The message counts entries from 1, so the second entry, whose number is 0, is image 2.
    EXPECT_EQ(refusal(IconDirectory({{4, 1}, {8, 0}})),
              "Resource MAINICON is damaged: image 2 of its directory has no number");
}

// ---- Icon images

// A 32 x 32 image at 4 bits: header, 16 colours, colour rows, mask rows.
Bytes IconImage(WORD bits = 4, LONG height = 64) {
    // An icon's header counts the colour rows and the mask rows together, hence a height of 64 for
    // 32 pixels.
    BITMAPINFOHEADER header{sizeof header, 32, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0};
    Bytes bytes;
    Append(bytes, header);
    // A colour count of 0 in the header means a full table: 16 entries at 4 bits, 256 at 8 bits.
    // Deeper images have none.
    const size_t colours = bits <= 8 ? (size_t{1} << bits) : 0;
    // Rows are rounded up to whole DWORDs: at 4 bits, (128 + 31) / 32 * 4 gives 16 bytes.
    const size_t rowBytes = (32 * bits + 31) / 32 * 4;
    // At 4 bits this is 40 + 64 + 512 + 128 = 744 bytes. The row count is fixed at 32 and does not
    // follow the height argument, so an image with an odd height still has its full length and is
    // refused for the height alone.
    bytes.resize(bytes.size() + colours * 4 + 32 * rowBytes + 32 * 4);
    return bytes;
}

TEST(IconImages, AreWholeBitmapsWithBothMasks) {
    EXPECT_EQ(IconImage().size(), 744u);
    EXPECT_EQ(FailureOf([] { CheckIconImage(View(IconImage()), "MAINICON"); }), "no failure");
    EXPECT_EQ(FailureOf([] { CheckIconImage(View(IconImage(8)), "MAINICON"); }), "no failure");

    Bytes cut = IconImage();
    cut.pop_back();
    EXPECT_EQ(FailureOf([&] { CheckIconImage(View(cut), "MAINICON"); }),
              "Resource MAINICON is damaged: an image of 743 bytes, too few for its 32 x 32 "
              "pixels at 4 bits");
    // An odd height cannot be split evenly between the colour rows and the mask rows.
    EXPECT_EQ(FailureOf([] { CheckIconImage(View(IconImage(4, 63)), "MAINICON"); }),
              "Resource MAINICON is damaged: an image of 32 x 63 pixels");
    EXPECT_EQ(FailureOf([] { CheckIconImage(View(IconImage(3)), "MAINICON"); }),
              "Resource MAINICON is damaged: an image that is not an uncompressed bitmap");
    // One byte less than the 40 of a BITMAPINFOHEADER.
    EXPECT_EQ(FailureOf([] { CheckIconImage(View(Bytes(39)), "MAINICON"); }),
              "Resource MAINICON is damaged: an image of 39 bytes, too few for a bitmap header");
    // Only the low two bytes of the header size change; the upper two are already 0, which makes
    // the value exactly 65535.
    Bytes huge = IconImage();
    huge[0] = 0xFF; // a header size of 65535, beyond the image
    huge[1] = 0xFF;
    EXPECT_EQ(FailureOf([&] { CheckIconImage(View(huge), "MAINICON"); }),
              "Resource MAINICON is damaged: an image whose header size is 65535");
    Bytes manyColours = IconImage();
    manyColours[32] = 0x01; // biClrUsed = 257
    manyColours[33] = 0x01;
    EXPECT_EQ(FailureOf([&] { CheckIconImage(View(manyColours), "MAINICON"); }),
              "Resource MAINICON is damaged: an image with 257 colours");
    // A PNG-compressed image, as large icons are stored: named, not read as a header.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Padded to the length of a whole 4-bit image, so that the size cannot be what gets it
    // refused.
    png.resize(744, 0);
    EXPECT_EQ(FailureOf([&] { CheckIconImage(View(png), "MAINICON"); }),
              "An image of resource MAINICON is a PNG image, which is not supported");
}

// ---- Bitmaps

// A bottom-up 24-bit bitmap resource: header, optional colour table, rows
// padded to whole DWORDs.
Bytes Bitmap(LONG width, LONG height, WORD bits = 24, DWORD compression = BI_RGB,
             DWORD colours = 0) {
    BITMAPINFOHEADER header{sizeof header, width, height, 1, bits, compression, 0, 0, 0,
                            colours,       0};
    Bytes bytes;
    Append(bytes, header);
    // The row size is computed for 24 bits whatever depth the header claims, so the 8-bit and
    // 32-bit cases differ from a good bitmap only in their header. Three pixels give (72 + 31) /
    // 32 * 4 = 12 bytes.
    const long long rowBytes = (static_cast<long long>(width) * 24 + 31) / 32 * 4;
    // Sizes that are not positive, or reach 10000, yield the header alone. A claim of 30000 x
    // 30000 pixels thus costs 40 bytes here instead of 2.7 GB.
    if (width > 0 && height > 0 && width < 10000 && height < 10000)
        bytes.resize(bytes.size() + colours * 4 + rowBytes * height, 0x5A);
    return bytes;
}

TEST(BitmapResources, AWholeBitmapIsReadyForDrawing) {
    const Bytes bytes = Bitmap(3, 2);
    ASSERT_EQ(bytes.size(), 40u + 2 * 12); // rows of 9 bytes padded to 12
    const BitmapView view = ReadBitmapResource(View(bytes), "TITLE");
    EXPECT_EQ(view.width, 3);
    EXPECT_EQ(view.height, 2);
    // The view points into the resource bytes and copies nothing, so it is valid only as long as
    // they are.
    EXPECT_EQ(static_cast<const void*>(view.info), static_cast<const void*>(bytes.data()));
    EXPECT_EQ(view.bits, bytes.data() + 40);

    // A colour table a 24-bit bitmap need not have, but may.
    const Bytes withTable = Bitmap(3, 2, 24, BI_RGB, 2);
    // Two table entries of 4 bytes each move the pixels from offset 40 to 48.
    EXPECT_EQ(ReadBitmapResource(View(withTable), "TITLE").bits, withTable.data() + 48);
}

TEST(BitmapResources, TheProgramsTitlePictureIsWhole) {
    const ResourceBytes resource =
        FindResourceBytes(::GetModuleHandleW(nullptr), "TITLE", RT_BITMAP);
    ASSERT_TRUE(resource);
    const BitmapView view = ReadBitmapResource(resource, "TITLE");
    EXPECT_EQ(view.width, 598);
    EXPECT_EQ(view.height, 278);
}

// Each row owns its bytes, so the view taken in the test stays valid throughout. The message is
// compared whole, which also shows that the intended check refused the bitmap and not another one.
struct DamagedBitmap {
    const char* what;
    Bytes bytes;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const DamagedBitmap& row) {
    return out << row.what;
}

class DamagedBitmaps : public ::testing::TestWithParam<DamagedBitmap> {};

TEST_P(DamagedBitmaps, AreRefusedBeforeGdiSeesThem) {
    EXPECT_EQ(FailureOf([&] { ReadBitmapResource(View(GetParam().bytes), "TITLE"); }),
              GetParam().message);
}

// Works on its own copy. The cut must not exceed the length, or the unsigned subtraction wraps
// round to a huge size.
Bytes Truncated(Bytes bytes, size_t by) {
    bytes.resize(bytes.size() - by);
    return bytes;
}

// Overwrites the first field of the header, so the array needs at least 4 bytes. The length stays
// the same; only the claim changes.
Bytes WithHeaderSize(Bytes bytes, DWORD size) {
    std::memcpy(bytes.data(), &size, sizeof size);
    return bytes;
}

// The lengths follow from the builder: 3 x 2 pixels take 40 + 24 = 64 bytes, and 598 x 278 take 40
// + 1796 * 278 = 499328. The 40000 x 1 bitmap is also just a header, yet its size is what gets
// reported, so the dimensions must be checked before the length. The last row keeps 64 bytes,
// enough for the pixels without the 8-byte table but not with it.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedBitmaps,
    ::testing::Values(
        DamagedBitmap{"one byte short", Truncated(Bitmap(3, 2), 1),
                      "Resource TITLE is damaged: it holds 63 bytes, too few for 3 x 2 pixels"},
        DamagedBitmap{"a header that promises more than it holds",
                      Truncated(Bitmap(598, 278), 100000),
                      "Resource TITLE is damaged: it holds 399328 bytes, too few for 598 x 278 "
                      "pixels"},
        DamagedBitmap{"a huge size in a few bytes", Bitmap(30000, 30000),
                      "Resource TITLE is damaged: it holds 40 bytes, too few for 30000 x 30000 "
                      "pixels"},
        DamagedBitmap{"a header cut short", Truncated(Bitmap(3, 2), 40),
                      "Resource TITLE is damaged: it holds 24 bytes, too few for a bitmap header"},
        DamagedBitmap{"a header size beyond the resource", WithHeaderSize(Bitmap(3, 2), 1000),
                      "Resource TITLE is damaged: its header size is 1000"},
        DamagedBitmap{"a header size too small", WithHeaderSize(Bitmap(3, 2), 12),
                      "Resource TITLE is damaged: its header size is 12"},
        DamagedBitmap{"8 bits per pixel", Bitmap(3, 2, 8),
                      "Resource TITLE is not a 24-bit uncompressed bitmap: it has 8 bits per "
                      "pixel"},
        DamagedBitmap{"32 bits per pixel", Bitmap(3, 2, 32),
                      "Resource TITLE is not a 24-bit uncompressed bitmap: it has 32 bits per "
                      "pixel"},
        DamagedBitmap{"compressed", Bitmap(3, 2, 24, BI_BITFIELDS),
                      "Resource TITLE is not a 24-bit uncompressed bitmap: it is compressed"},
        DamagedBitmap{"no width", Bitmap(0, 2),
                      "Resource TITLE is damaged: its header gives a size of 0 x 2 pixels"},
        DamagedBitmap{"a negative width", Bitmap(-3, 2),
                      "Resource TITLE is damaged: its header gives a size of -3 x 2 pixels"},
        DamagedBitmap{"top-down rows", Bitmap(3, -2),
                      "Resource TITLE is damaged: its header gives a size of 3 x -2 pixels"},
        DamagedBitmap{"wider than any display", Bitmap(40000, 1),
                      "Resource TITLE is damaged: its header gives a size of 40000 x 1 pixels"},
        DamagedBitmap{"a colour table too large", Bitmap(3, 2, 24, BI_RGB, 300),
                      "Resource TITLE is damaged: its header lists 300 colours"},
        DamagedBitmap{"a colour table the pixels do not leave room for",
                      Truncated(Bitmap(3, 2, 24, BI_RGB, 2), 8),
                      "Resource TITLE is damaged: it holds 64 bytes, too few for 3 x 2 pixels"}));

} // namespace
