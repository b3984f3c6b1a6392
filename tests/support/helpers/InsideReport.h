#pragma once
// What the inspector DLL (InsideHook.cpp) reads inside the program's own
// process, where the system menu and the icons are visible, and hands back
// through shared memory. Laid out the same in the DLL and in the driver.

#include <windows.h>

namespace platform {

// The posted message that wakes the hook: WM_NULL with this wParam and the
// driver's process id as lParam, which names the shared memory.
constexpr WPARAM kInspectMagic = 0x5A534B49; // "ZSKI"
constexpr int kMaxMenuItems = 32;
constexpr int kMaxIconImages = 8;
constexpr int kMaxCapturePixels = 320 * 140;
constexpr int kMaxIconControlSide = 64;

struct IconMatch {
    BOOL present;                   // the window has a large icon
    LONG width, height;             // of its colour (or mask) bitmap
    DWORD distance[kMaxIconImages]; // to each MAINICON image, drawn alike
};

struct Inspection {
    // Filled by the driver.
    HWND application;
    HWND form;
    RECT capture; // of the form's client area, read in the program (empty: none)
    // A message box's icon control: when set, the DLL reads that alone.
    HWND iconControl;
    // Filled in the program; done is set last.
    LONG done;
    int screenBits;
    int menuItems; // -1: no system menu
    UINT menuIds[kMaxMenuItems];
    int iconImages; // of the MAINICON group
    WORD imageBits[kMaxIconImages];
    IconMatch applicationIcon;
    IconMatch formIcon;
    // The capture rectangle's pixels through GDI in the program itself, which
    // alone knows the colours it realised on a palette display: 0x00RRGGBB,
    // top row first.
    DWORD pixels[kMaxCapturePixels];
    // The icon control as it paints itself (WM_PRINTCLIENT) into a bitmap in
    // its own process, which no window on the screen can cover: 0x00RRGGBB,
    // top row first. Zero sizes: it could not be read.
    int iconWidth, iconHeight;
    DWORD iconPixels[kMaxIconControlSide * kMaxIconControlSide];
};

inline void InspectionName(wchar_t* name, DWORD driverProcessId) {
    wsprintfW(name, L"Local\\SkirmishInspection-%lu", driverProcessId);
}

} // namespace platform
