#include "framework/gui/Halftone.h"

#include "framework/gui/Handles.h"

namespace framework {

// Halftoned into an 8-bit DIB section whose colours are the halftone
// palette's, then copied with that palette realised. Wine 8 draws HALFTONE
// straight onto a window DC black at this depth; this way is right on
// Windows as well, and the copy needs no further colour matching.
void DrawHalftoned(HDC hdc, HPALETTE halftone, int x, int y, int width, int height,
                   const BitmapView& picture) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } table{};
    PALETTEENTRY entries[256]{};
    const UINT count = ::GetPaletteEntries(halftone, 0, 256, entries);
    for (UINT i = 0; i < count; ++i)
        table.colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    table.header.biSize = sizeof table.header;
    table.header.biWidth = width;
    table.header.biHeight = -height;
    table.header.biPlanes = 1;
    table.header.biBitCount = 8;
    table.header.biCompression = BI_RGB;
    table.header.biClrUsed = count;
    void* bits = nullptr;
    UniqueBitmap halftoned(::CreateDIBSection(hdc, reinterpret_cast<BITMAPINFO*>(&table),
                                              DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueMemoryDc memory(::CreateCompatibleDC(hdc));
    // Silent on purpose: this runs inside every paint, and a box for each
    // would cover the window and make it paint again. The picture is missing
    // this once; the next paint tries anew.
    if (!halftoned || !memory)
        return;
    SelectedObject target(memory.get(), halftoned.get());
    ::SetStretchBltMode(memory.get(), HALFTONE);
    ::SetBrushOrgEx(memory.get(), 0, 0, nullptr); // required after choosing HALFTONE
    ::StretchDIBits(memory.get(), 0, 0, width, height, 0, 0, picture.width, picture.height,
                    picture.bits, picture.info, DIB_RGB_COLORS, SRCCOPY);
    HPALETTE previous = ::SelectPalette(hdc, halftone, FALSE);
    ::RealizePalette(hdc);
    ::BitBlt(hdc, x, y, width, height, memory.get(), 0, 0, SRCCOPY);
    ::SelectPalette(hdc, previous, FALSE);
}

} // namespace framework
