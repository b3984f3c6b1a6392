#pragma once
// Drawing into a 32-bit device-independent bitmap, the top row first, and
// reading its pixels back: the same pixels whatever the display's depth. The
// driver uses it, and so does the DLL it loads into the program, which may use
// nothing but system DLLs: it is all here.

#include <windows.h>

namespace platform {

// Selects a width x height DIB, made for reference (null: the screen), into a
// memory DC and calls draw(dc); when that returns true, calls read(pixels)
// with the width * height pixels as drawn (the high byte undefined). Returns
// what draw returned, false when the DIB or the DC could not be made.
template <typename Draw, typename Read>
bool DrawInto32Bits(HDC reference, int width, int height, Draw draw, Read read) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = ::CreateCompatibleDC(reference);
    bool drawn = false;
    if (dib && memory) {
        HGDIOBJ previous = ::SelectObject(memory, dib);
        drawn = draw(memory);
        if (drawn) {
            ::GdiFlush();
            read(static_cast<const DWORD*>(bits));
        }
        ::SelectObject(memory, previous);
    }
    if (memory)
        ::DeleteDC(memory);
    if (dib)
        ::DeleteObject(dib);
    return drawn;
}

// Fills the whole of a DC's width x height with one colour.
inline void FillWith(HDC dc, int width, int height, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
}

} // namespace platform
