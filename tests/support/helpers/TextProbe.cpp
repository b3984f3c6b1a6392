// Measures text the way a program started now sees it, for expectations that
// depend on the display settings of a fresh process (the driver itself may
// have started under other settings).
//   TextProbe <font height> <font name> --report=FILE
// Reports as the test builds do (ProbeReport.h): the screen's LOGPIXELSY and
// the height of "0" in that font, or that it took no look.
#include <windows.h>

#include <cstdlib>

#include "ProbeReport.h"

int main(int argc, char** argv) {
    probe::Report report;
    if (argc != 4) {
        report.Add(probe::kNotTaken, "usage: TextProbe <font height> <font name> --report=FILE");
        report.Write();
        return probe::kNotTakenStatus;
    }
    // As the program's manifest makes it: a process that is not DPI aware is
    // told 96 and scaled by the system (on Windows, and under Wine 10).
    ::SetProcessDPIAware();
    HDC screen = ::GetDC(nullptr);
    const int pixelsPerInch = ::GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = ::CreateFontA(std::atoi(argv[1]), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, argv[2]);
    if (!font) {
        ::ReleaseDC(nullptr, screen);
        report.Add(probe::kNotTaken, std::string("the font ") + argv[2] + " cannot be made");
        report.Write();
        return probe::kNotTakenStatus;
    }
    HGDIOBJ previous = ::SelectObject(screen, font);
    SIZE zero{};
    ::GetTextExtentPoint32A(screen, "0", 1, &zero);
    ::SelectObject(screen, previous);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, screen);
    report.Add(probe::kPixelsPerInch, pixelsPerInch);
    report.Add(probe::kZeroHeight, static_cast<int>(zero.cy));
    return report.Write() ? 0 : 1;
}
