/*
 * Finds resources in a module and checks icon and bitmap data before handing on an image number or
 * pixel pointers. RequireResourceBytes adds an exception to the lookup of FindResourceBytes; both
 * give a view of the module's bytes, not a copy. The number ChooseIconImage takes from a group
 * directory names the RT_ICON resource whose bytes CheckIconImage expects. ReadBitmapResource is a
 * separate path, for bitmaps. No state is kept between calls, and failures past the lookup leave
 * as exceptions that carry the resource's name.
 */
#include "framework/base/Resources.h"

#include <cstring>

#include "framework/base/Exceptions.h"
#include "framework/base/Text.h"

namespace framework {

namespace {

// For a bitmap that may be well formed but is of a kind ReadBitmapResource does not take, as
// opposed to ResourceDamaged. The pattern why has room for one unsigned value; a pattern without a
// conversion ignores it, so such callers pass 0.
[[noreturn]] void NotTheKind(const std::string& name, const char* why, unsigned value) {
    throw Exception(FormatText("Resource %s is not a 24-bit uncompressed bitmap: ", name.c_str()) +
                    FormatText(why, value));
}

// Copied out, so that no field is read through a misaligned pointer.
template <typename T> T ReadAt(const ResourceBytes& bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data + offset, sizeof value);
    return value;
}

// Rows of a DIB are padded to whole DWORDs.
unsigned long long RowBytes(long long width, int bitCount) {
    // Adding 31 before the division rounds up to the next whole DWORD. A row of 5 pixels at 24
    // bits is 120 bits: 151 / 32 gives 4 DWORDs, so 16 bytes for 15 bytes of pixels.
    return static_cast<unsigned long long>((width * bitCount + 31) / 32) * 4;
}

// The bit count of an entry; older tools leave it 0 and give the colours.
int EntryBits(const IconDirectoryEntry& entry) {
    if (entry.bitCount != 0)
        return entry.bitCount;
    switch (entry.colourCount) {
    case 2:
        return 1;
    case 16:
        return 4;
    // The colour count is a single byte, which cannot hold 256, so an icon directory stores 0 for
    // 256 colours. That 0 arrives here and counts as 8 bits.
    default:
        return 8;
    }
}

} // namespace

void ResourceDamaged(const std::string& name, const char* why, ...) {
    va_list arguments;
    va_start(arguments, why);
    std::string text = FormatText("Resource %s is damaged: ", name.c_str());
    text += FormatTextV(why, arguments);
    va_end(arguments);
    throw Exception(text);
}

ResourceBytes RequireResourceBytes(HINSTANCE instance, const std::string& name, LPCSTR type) {
    const ResourceBytes found = FindResourceBytes(instance, name.c_str(), type);
    if (!found)
        throw EResNotFound(FormatText("Resource %s not found", name.c_str()));
    return found;
}

// A failure at any of the three steps ends in a null data pointer and so in an empty result.
// Nothing needs releasing: LockResource only yields the address of the bytes within the loaded
// module. Since name is an LPCSTR, it can also carry a number made with MAKEINTRESOURCE.
ResourceBytes FindResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    HRSRC found = ::FindResourceA(instance, name, type);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return {};
    return ResourceBytes{static_cast<const BYTE*>(data), ::SizeofResource(instance, found)};
}

WORD ChooseIconImage(const ResourceBytes& directory, int displayBitsPerPixel,
                     const std::string& name) {
    const int wantedBits = displayBitsPerPixel > 8 ? 8 : 4;
    if (directory.size < sizeof(IconDirectoryHeader))
        ResourceDamaged(name, "its directory holds %u bytes, too few for a header",
                        static_cast<unsigned>(directory.size));
    const auto header = ReadAt<IconDirectoryHeader>(directory, 0);
    if (header.reserved != 0 || header.type != 1)
        ResourceDamaged(name, "it is not an icon directory");
    if (header.count == 0)
        ResourceDamaged(name, "its directory lists no image");
    // The whole entry table is measured before the loop reads from it. Two images need 6 + 2 * 14
    // = 34 bytes.
    const size_t needed = sizeof header + size_t{header.count} * sizeof(IconDirectoryEntry);
    if (needed > directory.size)
        ResourceDamaged(name, "its directory lists %u images in %u bytes", unsigned{header.count},
                        static_cast<unsigned>(directory.size));

    WORD chosen = 0;
    int chosenBits = -1;
    for (WORD i = 0; i < header.count; ++i) {
        const auto entry =
            ReadAt<IconDirectoryEntry>(directory, sizeof header + i * sizeof(IconDirectoryEntry));
        // Every entry is checked, even after a suitable image was found, so a zero number anywhere
        // rejects the group. With the empty directory refused above, the returned number is never
        // 0.
        if (entry.id == 0)
            ResourceDamaged(name, "image %d of its directory has no number", i + 1);
        const int bits = EntryBits(entry);
        const bool fits = bits <= wantedBits;
        const bool chosenFits = chosenBits >= 0 && chosenBits <= wantedBits;
        // The first entry is taken whatever its depth. After that a fitting image beats one that
        // does not fit, a deeper one wins among those that fit, and a shallower one among those
        // that do not. With 8 bits wanted, depths 4, 8, 32 select 4, then 8, and keep 8; depths
        // 32, 24 end at 24. The comparisons are strict, so of equal depths the first stays.
        const bool better = chosenBits < 0 || (fits && (!chosenFits || bits > chosenBits)) ||
                            (!fits && !chosenFits && bits < chosenBits);
        if (better) {
            chosen = entry.id;
            chosenBits = bits;
        }
    }
    return chosen;
}

void CheckIconImage(const ResourceBytes& image, const std::string& name) {
    // Large icons are often stored PNG-compressed; their first bytes would
    // read as an absurd header size.
    static const BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test comes first, so that memcmp does not read past the end of a shorter image.
    if (image.size >= sizeof kPngSignature &&
        std::memcmp(image.data, kPngSignature, sizeof kPngSignature) == 0)
        throw Exception(FormatText("An image of resource %s is a PNG image, which is not supported",
                                   name.c_str()));
    if (image.size < sizeof(BITMAPINFOHEADER))
        ResourceDamaged(name, "an image of %u bytes, too few for a bitmap header",
                        static_cast<unsigned>(image.size));
    const auto header = ReadAt<BITMAPINFOHEADER>(image, 0);
    if (header.biSize < sizeof header || header.biSize > image.size)
        ResourceDamaged(name, "an image whose header size is %u", unsigned{header.biSize});
    const int bits = header.biBitCount;
    if (header.biPlanes != 1 || header.biCompression != BI_RGB ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        ResourceDamaged(name, "an image that is not an uncompressed bitmap");
    // The stored height covers the colour image and its mask, one above the other.
    if (header.biWidth <= 0 || header.biWidth > 256 || header.biHeight <= 0 ||
        header.biHeight > 512 || header.biHeight % 2 != 0)
        ResourceDamaged(name, "an image of %d x %d pixels", int{header.biWidth},
                        int{header.biHeight});
    // A zero biClrUsed means the full table for the depth: 16 colours at 4 bits, 256 at 8, and
    // none at 24 or 32.
    const unsigned long long colours =
        header.biClrUsed != 0 ? header.biClrUsed : (bits <= 8 ? 1ULL << bits : 0);
    if (colours > 256)
        ResourceDamaged(name, "an image with %u colours", static_cast<unsigned>(colours));
    const long long rows = header.biHeight / 2;
    // Header, colour table, colour rows and one-bit mask rows, each row padded on its own. A 32 x
    // 32 image at 4 bits, stored with height 64, needs 40 + 16 * 4 + 32 * 16 + 32 * 4 = 744 bytes.
    const unsigned long long needed = header.biSize + colours * sizeof(RGBQUAD) +
                                      rows * RowBytes(header.biWidth, bits) +
                                      rows * RowBytes(header.biWidth, 1);
    if (needed > image.size)
        ResourceDamaged(name, "an image of %u bytes, too few for its %d x %d pixels at %d bits",
                        static_cast<unsigned>(image.size), int{header.biWidth},
                        static_cast<int>(rows), bits);
}

BitmapView ReadBitmapResource(const ResourceBytes& resource, const std::string& name) {
    if (resource.size < sizeof(BITMAPINFOHEADER))
        ResourceDamaged(name, "it holds %u bytes, too few for a bitmap header",
                        static_cast<unsigned>(resource.size));
    const auto header = ReadAt<BITMAPINFOHEADER>(resource, 0);
    if (header.biSize < sizeof header || header.biSize > resource.size)
        ResourceDamaged(name, "its header size is %u", unsigned{header.biSize});
    if (header.biBitCount != 24)
        NotTheKind(name, "it has %u bits per pixel", header.biBitCount);
    if (header.biCompression != BI_RGB)
        NotTheKind(name, "it is compressed", 0);
    if (header.biPlanes != 1)
        NotTheKind(name, "it has %u planes", header.biPlanes);
    // A negative height would mean rows stored from the top down, which this reader does not
    // accept. The upper limits also bound the size computed below.
    if (header.biWidth <= 0 || header.biWidth > kMaxBitmapSide || header.biHeight <= 0 ||
        header.biHeight > kMaxBitmapSide)
        ResourceDamaged(name, "its header gives a size of %d x %d pixels", int{header.biWidth},
                        int{header.biHeight});
    // A 24-bit bitmap needs no colour table, but may carry one.
    if (header.biClrUsed > 256)
        ResourceDamaged(name, "its header lists %u colours", unsigned{header.biClrUsed});
    // The pixels start after the header at its own stated size, which may exceed a
    // BITMAPINFOHEADER, and after any colour table. Skipping the table here keeps its entries from
    // being read as pixels.
    const unsigned long long offset =
        header.biSize + static_cast<unsigned long long>(header.biClrUsed) * sizeof(RGBQUAD);
    const unsigned long long needed =
        offset + RowBytes(header.biWidth, 24) * static_cast<unsigned long long>(header.biHeight);
    if (needed > resource.size)
        ResourceDamaged(name, "it holds %u bytes, too few for %d x %d pixels",
                        static_cast<unsigned>(resource.size), int{header.biWidth},
                        int{header.biHeight});
    // Both pointers lead into the resource's own bytes, so the view owns nothing and is usable
    // only while the module stays loaded.
    return BitmapView{reinterpret_cast<const BITMAPINFO*>(resource.data), resource.data + offset,
                      header.biWidth, header.biHeight};
}

} // namespace framework
