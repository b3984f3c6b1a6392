// A test DLL that a WH_GETMESSAGE hook loads into the real Skirmish.exe, so
// that the driver can see what only the process itself sees: its windows'
// system menu and icons. Static and importing system DLLs only, since the
// program's process loads it by its full path.
#include <windows.h>

#include "Dib32.h"
#include "InsideReport.h"

namespace {

// Icons of any size are stretched to this one, so that two of them can be compared pixel by pixel.
constexpr int kIconSize = 32;
constexpr COLORREF kBackground = RGB(255, 0, 255); // shows where the mask lets it through

// The icon drawn over the background into a 32-bit DIB: device-independent
// pixels whatever the display's depth.
bool DrawPixels(HICON icon, DWORD* pixels) {
    return platform::DrawInto32Bits(
        nullptr, kIconSize, kIconSize,
        [&](HDC dc) {
            platform::FillWith(dc, kIconSize, kIconSize, kBackground);
            return ::DrawIconEx(dc, 0, 0, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL) !=
                   FALSE;
        },
        [&](const DWORD* bits) { ::CopyMemory(pixels, bits, kIconSize * kIconSize * 4); });
}

// Adds up the differences of the three colour channels over all pixels; 0 means drawn alike.
// Pixels 0x00FF0010 and 0x00FE0013 add 1 + 3 = 4. The loop stops before the high byte, which is
// undefined. The largest sum, 1024 * 3 * 255 = 783360, fits easily.
DWORD Distance(const DWORD* a, const DWORD* b) {
    DWORD sum = 0;
    for (int i = 0; i < kIconSize * kIconSize; ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = (a[i] >> shift) & 0xFF, y = (b[i] >> shift) & 0xFF;
            sum += x > y ? x - y : y - x;
        }
    return sum;
}

// Only the first count images hold drawn pixels.
struct Images {
    int count = 0;
    DWORD pixels[platform::kMaxIconImages][kIconSize * kIconSize];
};

// Every image of the executable's MAINICON group, made into an icon and drawn.
void ReadMainIcon(platform::Inspection& report, Images& images) {
    // A null name gives the program's own executable, not this DLL, although the code runs from
    // the DLL.
    HMODULE exe = ::GetModuleHandleW(nullptr);
    HRSRC group = ::FindResourceW(exe, L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    if (!group)
        return;
    const BYTE* directory = static_cast<const BYTE*>(::LockResource(::LoadResource(exe, group)));
    const DWORD size = ::SizeofResource(exe, group);
    if (!directory || size < 6)
        return;
    // The directory is a 6-byte header with the count in its third word, then 14-byte entries that
    // end in the image's resource id. Three images need 6 + 3 * 14 = 48 bytes, and the id of image
    // 1 is at 6 + 14 + 12 = 32.
    int count = *reinterpret_cast<const WORD*>(directory + 4);
    if (6 + count * 14u > size)
        return;
    // Capped only after the size check, which needs the real count; images.pixels has no room for
    // more.
    if (count > platform::kMaxIconImages)
        count = platform::kMaxIconImages;
    for (int i = 0; i < count; ++i) {
        const WORD id = *reinterpret_cast<const WORD*>(directory + 6 + i * 14 + 12);
        HRSRC image = ::FindResourceW(exe, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3)); // RT_ICON
        BYTE* bits =
            image ? static_cast<BYTE*>(::LockResource(::LoadResource(exe, image))) : nullptr;
        const DWORD bytes = image ? ::SizeofResource(exe, image) : 0;
        // The header must be there in full before its bit count is read.
        if (!bits || bytes < sizeof(BITMAPINFOHEADER))
            return;
        report.imageBits[i] = reinterpret_cast<const BITMAPINFOHEADER*>(bits)->biBitCount;
        HICON icon = ::CreateIconFromResourceEx(bits, bytes, TRUE, 0x00030000, kIconSize, kIconSize,
                                                LR_DEFAULTCOLOR);
        const bool drawn = icon && DrawPixels(icon, images.pixels[i]);
        if (icon)
            ::DestroyIcon(icon);
        // Stops at the first failure instead of skipping it, so the drawn images are numbered
        // without gaps and in the order of the group.
        if (!drawn)
            return;
        images.count = report.iconImages = i + 1;
    }
}

void MatchIcon(HWND hwnd, const Images& images, platform::IconMatch& match) {
    // This handle stays the window's own and is not destroyed here, unlike the two bitmaps that
    // GetIconInfo creates for the caller.
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    if (!icon)
        return;
    match.present = TRUE;
    ICONINFO info{};
    if (::GetIconInfo(icon, &info)) {
        BITMAP bitmap{};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        match.width = bitmap.bmWidth;
        // An icon without a colour bitmap has both of its masks stacked in one, so a 32 x 64
        // bitmap means a 32 x 32 icon.
        match.height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        if (info.hbmMask)
            ::DeleteObject(info.hbmMask);
    }
    static DWORD pixels[kIconSize * kIconSize];
    if (!DrawPixels(icon, pixels))
        return;
    // One distance for each image that was drawn, under the same index as in imageBits; the
    // entries beyond are left untouched.
    for (int i = 0; i < images.count; ++i)
        match.distance[i] = Distance(pixels, images.pixels[i]);
}

void CaptureForm(platform::Inspection& report) {
    const RECT& r = report.capture;
    const int width = r.right - r.left, height = r.bottom - r.top;
    // An empty rectangle, the driver's default, means that no capture is wanted. One from (10, 20)
    // to (110, 70) gives 100 * 50 = 5000 pixels, or 20000 bytes.
    if (width <= 0 || height <= 0 || width * height > platform::kMaxCapturePixels)
        return;
    HDC window = ::GetDC(report.form);
    platform::DrawInto32Bits(
        window, width, height,
        [&](HDC memory) {
            ::BitBlt(memory, 0, 0, width, height, window, r.left, r.top, SRCCOPY);
            return true;
        },
        [&](const DWORD* bits) { ::CopyMemory(report.pixels, bits, width * height * 4); });
    ::ReleaseDC(report.form, window);
}

// What the icon control paints, as it paints it on the screen, into a DIB.
void ReadIconControl(platform::Inspection& report) {
    HWND control = report.iconControl;
    RECT client{};
    ::GetClientRect(control, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its size.
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0 || width > platform::kMaxIconControlSide ||
        height > platform::kMaxIconControlSide)
        return;
    platform::DrawInto32Bits(
        nullptr, width, height,
        [&](HDC memory) {
            // Shows through wherever the control paints nothing.
            platform::FillWith(memory, width, height, kBackground);
            ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
            return true;
        },
        [&](const DWORD* pixels) {
            // The high byte is undefined after drawing; clearing it lets pixels be compared as
            // whole numbers.
            for (int i = 0; i < width * height; ++i)
                report.iconPixels[i] = pixels[i] & 0x00FFFFFF;
            // Set only once pixels were read, so the size stays as it was when the control could
            // not be drawn.
            report.iconWidth = width;
            report.iconHeight = height;
        });
}

// Finds the driver's block by the process id that came with the message and does one of two jobs:
// the icon control when one is given, otherwise the menu, icons and capture. done is set last, so
// a driver that sees it finds the rest written, and a repeated message changes nothing. It is set
// even if a part could not be read.
void Inspect(DWORD driverProcessId) {
    wchar_t name[64];
    platform::InspectionName(name, driverProcessId);
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return;
    auto* report = static_cast<platform::Inspection*>(
        ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(platform::Inspection)));
    if (report && !report->done && report->iconControl) {
        ReadIconControl(*report);
        ::InterlockedExchange(&report->done, 1);
    } else if (report && !report->done) {
        HDC screen = ::GetDC(nullptr);
        report->screenBits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
        ::ReleaseDC(nullptr, screen);

        // FALSE asks for the menu as it stands; TRUE would reset it to the default one.
        HMENU menu = ::GetSystemMenu(report->application, FALSE);
        // -1 stands for no menu and keeps the loop from running. The full count is reported even
        // when only the first kMaxMenuItems ids fit.
        report->menuItems = menu ? ::GetMenuItemCount(menu) : -1;
        for (int i = 0; i < report->menuItems && i < platform::kMaxMenuItems; ++i)
            report->menuIds[i] = ::GetMenuItemID(menu, i);

        // Static, as the pixels take 4 KB for each image and this runs on the stack of the
        // program's own thread.
        static Images images;
        ReadMainIcon(*report, images);
        MatchIcon(report->application, images, report->applicationIcon);
        MatchIcon(report->form, images, report->formIcon);
        CaptureForm(*report);
        ::InterlockedExchange(&report->done, 1);
    }
    if (report)
        ::UnmapViewOfFile(report);
    ::CloseHandle(mapping);
}

} // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    InspectorHook(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    // The hook also sees messages that are only peeked at; PM_REMOVE lets each one count once,
    // when it leaves the queue. The magic wParam tells the driver's WM_NULL from others.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_NULL &&
        message->wParam == platform::kInspectMagic)
        Inspect(static_cast<DWORD>(message->lParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
