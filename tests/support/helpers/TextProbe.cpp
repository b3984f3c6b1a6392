// Measures text the way a program started now sees it, for expectations that
// depend on the display settings of a fresh process (the driver itself may
// have started under other settings).
//   TextProbe <font height> <font name>
// Exit code: LOGPIXELSY of the screen in the high word, the height of "0" in
// that font in the low word; 0 when the font cannot be made.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 0;
    // As the program's manifest makes it: a process that is not DPI aware is
    // told 96 and scaled by the system (on Windows, and under Wine 10).
    ::SetProcessDPIAware();
    HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = ::GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = ::CreateFontA(std::atoi(argv[1]), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, argv[2]);
    if (!font)
        return 0;
    HGDIOBJ previous = ::SelectObject(screen, font);
    SIZE zero{};
    ::GetTextExtentPoint32A(screen, "0", 1, &zero);
    ::SelectObject(screen, previous);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    return (pixelsPerInch << 16) | (zero.cy & 0xFFFF);
}
