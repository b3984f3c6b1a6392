// BareWindow: the floor for the installer. It does the installer's required
// work straight against Win32, with no framework in between, so that the
// benchmark's ratios price the framework and nothing else:
// - a hidden application window with the program's icon and a system menu
//   without Maximize, Size and Move, shown (zero-sized) while the form is, for
//   the taskbar button, and owning the form;
// - the form, 322 x 171 inside, centred, with its icon chosen by the display's
//   depth (the 256-colour image above 8 bits per pixel, else the 16-colour one);
// - the 598 x 278 picture stretched to 305 x 121 (COLORONCOLOR above 8 bits per
//   pixel, HALFTONE with a halftone palette otherwise), then the sunken bevel;
// - owner-drawn buttons: the focused one with the default-button outline and
//   a focus rectangle, a held one flat;
// - Install: the registry steps of the installer (KEY_ALL_ACCESS; Software
//   tested; Brannovar and Zelvorant tested, created when missing and opened;
//   Skirmish = "1" written unless present), then MessageBoxA without owner;
// - Exit: exit(0), whose handler runs the clean-up in the installer's order
//   (the application window disabled so that nothing takes the activation,
//   owned pop-ups hidden, the form destroyed, the application window
//   destroyed), then ExitProcess(0).
// Each step the fastest way known: the picture is drawn straight from its
// bitmap resource, never decoded into a copy.
//
// When the installer's required work changes (a window, a control, a drawing
// path, a registry step or a step of the clean-up), change this program the
// same way, still in plain Win32 and each step the fastest way known, and
// change the list above with it. Then run scripts/bench.sh: its line "client
// area of B: ... pixels differ from A's" must say 0, and its table replaces
// the one in docs/benchmark.md. A floor that does more than the installer
// hides the framework's cost; one that does less charges the framework for
// work that the installer must do.
#include <windows.h>

#include <cstdlib>

namespace {

constexpr char kApplicationClass[] = "BareApplication";
constexpr char kFormClass[] = "BareWindow";
constexpr char kCaption[] = "Zelvorant Skirmish Installer";
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_WINDOWEDGE;
constexpr int kClientWidth = 322;
constexpr int kClientHeight = 171;
constexpr RECT kPicture{8, 8, 8 + 305, 8 + 121};
constexpr RECT kBevel{0, 0, 321, 137};

constexpr int kIdInstall = 1;
constexpr int kIdExit = 2;

// One of each, as in the installer.
struct Program {
    HWND application = nullptr;
    HWND form = nullptr;
    HWND install = nullptr;
    HWND exit = nullptr;
    HWND lastFocused = nullptr; // keeps the default-button look while inactive
    HICON applicationIcon = nullptr;
    HICON formIcon = nullptr;
    HFONT font = nullptr;
    const BITMAPINFO* picture = nullptr; // the resource's header, its bits behind it
    const void* pictureBits = nullptr;
    HPALETTE halftone = nullptr;
} g;

int ScreenBitsPerPixel() {
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

// The taskbar text: the file name up to its first dot, lower case after the first letter.
void ApplicationTitle(char* title, DWORD size) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\')
            name = c + 1;
    DWORD length = 0;
    while (name[length] && name[length] != '.' && length + 1 < size && length < 255) {
        title[length] = name[length];
        ++length;
    }
    title[length] = '\0';
    if (length > 1)
        CharLowerBuffA(title + 1, length - 1);
}

// The icon group's image with the wanted colour depth, else its first one.
HICON LoadIconOfDepth(HINSTANCE instance, const char* group, WORD wantedBits) {
    HRSRC groupResource = FindResourceA(instance, group, MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    if (!groupResource)
        return nullptr;
    const auto* directory =
        static_cast<const BYTE*>(LockResource(LoadResource(instance, groupResource)));
    const DWORD size = SizeofResource(instance, groupResource);
    if (!directory || size < 6)
        return nullptr;
    const WORD count = *reinterpret_cast<const WORD*>(directory + 4);
    if (6 + count * 14u > size)
        return nullptr;
    WORD chosen = 0;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + i * 14; // GRPICONDIRENTRY
        const WORD bits = *reinterpret_cast<const WORD*>(entry + 6);
        const WORD id = *reinterpret_cast<const WORD*>(entry + 12);
        if (i == 0 || bits == wantedBits)
            chosen = id;
    }
    HRSRC image = FindResourceA(instance, MAKEINTRESOURCEA(chosen), MAKEINTRESOURCEA(3)); // RT_ICON
    if (!image)
        return nullptr;
    auto* bits = static_cast<BYTE*>(LockResource(LoadResource(instance, image)));
    return bits ? CreateIconFromResourceEx(bits, SizeofResource(instance, image), TRUE, 0x00030000,
                                           32, 32, LR_DEFAULTCOLOR)
                : nullptr;
}

// ---- Install: the installer's registry steps, then its confirmation.

bool KeyExists(HKEY base, const char* name) {
    HKEY probe = nullptr;
    if (RegOpenKeyExA(base, name, 0, KEY_ALL_ACCESS, &probe) != ERROR_SUCCESS)
        return false;
    RegCloseKey(probe);
    return true;
}

HKEY CreateKey(HKEY base, const char* name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(base, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Tested, created when missing, then opened; the parent is closed.
HKEY EnterSubkey(HKEY parent, const char* name) {
    if (!parent)
        return nullptr;
    if (!KeyExists(parent, name))
        if (HKEY created = CreateKey(parent, name))
            RegCloseKey(created);
    HKEY key = CreateKey(parent, name);
    RegCloseKey(parent);
    return key;
}

void Install() {
    if (KeyExists(HKEY_LOCAL_MACHINE, "Software")) {
        HKEY key = EnterSubkey(EnterSubkey(CreateKey(HKEY_LOCAL_MACHINE, "Software"), "Brannovar"),
                               "Zelvorant");
        if (key) {
            if (RegQueryValueExA(key, "Skirmish", nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                RegSetValueExA(key, "Skirmish", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
            RegCloseKey(key);
        }
    }
    MessageBoxA(nullptr, "Skirmish Mode Successfully Installed!", "Message", MB_OK);
}

// ---- Exit: the installer's clean-up, in its order, from exit(0).

void CleanUp() {
    // Disabled first: hiding and destroying the active form then hands the
    // activation to nobody.
    EnableWindow(g.application, FALSE);
    ShowOwnedPopups(g.application, FALSE);
    DestroyWindow(g.form); // and with it the buttons
    DestroyWindow(g.application);
}

// ---- Drawing

void PaintForm(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const int width = kPicture.right - kPicture.left, height = kPicture.bottom - kPicture.top;
    const int sourceWidth = g.picture->bmiHeader.biWidth;
    const int sourceHeight = g.picture->bmiHeader.biHeight;
    if (GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) > 8) {
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, kPicture.left, kPicture.top, width, height, 0, 0, sourceWidth,
                      sourceHeight, g.pictureBits, g.picture, DIB_RGB_COLORS, SRCCOPY);
    } else {
        // HALFTONE into an 8-bit DIB of the halftone palette's colours, then
        // copied with the palette realised (Wine draws HALFTONE on a window black).
        if (!g.halftone)
            g.halftone = CreateHalftonePalette(dc);
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } table{};
        PALETTEENTRY entries[256]{};
        const UINT count = GetPaletteEntries(g.halftone, 0, 256, entries);
        for (UINT i = 0; i < count; ++i)
            table.colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        table.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 8, BI_RGB};
        table.header.biClrUsed = count;
        void* bits = nullptr;
        HBITMAP halftoned = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&table),
                                             DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, halftoned);
        SetStretchBltMode(memory, HALFTONE);
        SetBrushOrgEx(memory, 0, 0, nullptr);
        StretchDIBits(memory, 0, 0, width, height, 0, 0, sourceWidth, sourceHeight, g.pictureBits,
                      g.picture, DIB_RGB_COLORS, SRCCOPY);
        HPALETTE previous = SelectPalette(dc, g.halftone, FALSE);
        RealizePalette(dc);
        BitBlt(dc, kPicture.left, kPicture.top, width, height, memory, 0, 0, SRCCOPY);
        SelectPalette(dc, previous, FALSE);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(halftoned);
    }

    // The bevel after the picture: shadow left and top, highlight right and bottom.
    const int x0 = kBevel.left, y0 = kBevel.top, x1 = kBevel.right - 1, y1 = kBevel.bottom - 1;
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH highlight = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    const RECT left{x0, y0, x0 + 1, y1 + 1}, top{x0, y0, x1, y0 + 1};
    const RECT right{x1, y0, x1 + 1, y1}, bottom{x0 + 1, y1, x1 + 1, y1 + 1};
    FillRect(dc, &left, shadow);
    FillRect(dc, &top, shadow);
    FillRect(dc, &right, highlight);
    FillRect(dc, &bottom, highlight);
    EndPaint(hwnd, &ps);
}

void DrawButton(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT client = item.rcItem;
    RECT face = client;
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    if (item.hwndItem == g.lastFocused) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&face, -1, -1);
    }
    if (down) {
        FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNSHADOW));
        RECT inside = face;
        InflateRect(&inside, -1, -1);
        FillRect(dc, &inside, GetSysColorBrush(COLOR_BTNFACE));
    } else {
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    }

    char text[64] = "";
    const int length = GetWindowTextA(item.hwndItem, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, g.font);
    RECT extent{0, 0, 0, 0};
    DrawTextA(dc, text, length, &extent, DT_CALCRECT | DT_SINGLELINE);
    int x = client.left + (client.right - client.left - extent.right + 1) / 2;
    int y = client.top + (client.bottom - client.top - extent.bottom + 1) / 2;
    if (down) {
        ++x;
        ++y;
    }
    RECT textRect{x, y, x + extent.right, y + extent.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, text, length, &textRect, DT_SINGLELINE | DT_NOCLIP);
    SelectObject(dc, oldFont);

    if (item.itemState & ODS_FOCUS) {
        RECT focus = client;
        InflateRect(&focus, -4, -4);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        DrawFocusRect(dc, &focus);
    }
}

// ---- Window procedures

HWND CreateButton(HWND parent, const char* text, int id, int x, int y, int w, int h) {
    HWND button = CreateWindowExA(
        0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY, x, y, w,
        h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
        nullptr);
    if (button)
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(g.font), FALSE);
    return button;
}

LRESULT CALLBACK FormProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        g.install = CreateButton(hwnd, "&Install Skirmish Mode", kIdInstall, 0, 144, 225, 25);
        g.exit = CreateButton(hwnd, "E&xit", kIdExit, 232, 144, 89, 25);
        return g.install && g.exit ? 0 : -1;
    case WM_PAINT:
        PaintForm(hwnd);
        return 0;
    case WM_DRAWITEM:
        DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_ACTIVATE:
        // The focus goes (back) to the last focused button, the first time to Install.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(g.lastFocused ? g.lastFocused : g.install);
            return 0;
        }
        break;
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) == BN_SETFOCUS && control != g.lastFocused) {
            // The default-button look moves with the focus.
            HWND previous = g.lastFocused;
            g.lastFocused = control;
            if (previous)
                InvalidateRect(previous, nullptr, FALSE);
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdInstall) {
            Install();
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kIdExit)
            std::exit(0);
        break;
    }
    case WM_CLOSE:
        // The window is not hidden: the loop ends, then the same clean-up.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK ApplicationProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // The zero-sized window passes activation on to the form.
        if (LOWORD(wParam) != WA_INACTIVE && g.form && IsWindowVisible(g.form) &&
            IsWindowEnabled(g.form)) {
            SetActiveWindow(g.form);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Close on the taskbar button closes the form.
        if (g.form)
            PostMessageA(g.form, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool CreateApplicationWindow(HINSTANCE instance) {
    char title[256];
    ApplicationTitle(title, sizeof title);
    g.applicationIcon = LoadIconA(instance, "MAINICON");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ApplicationProcedure;
    wc.hInstance = instance;
    wc.hIcon = g.applicationIcon;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kApplicationClass;
    if (!RegisterClassExA(&wc))
        return false;
    g.application =
        CreateWindowExA(0, kApplicationClass, title,
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                        nullptr, nullptr, instance, nullptr);
    if (!g.application)
        return false;
    SendMessageA(g.application, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g.applicationIcon));
    HMENU menu = GetSystemMenu(g.application, FALSE);
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    return true;
}

bool CreateForm(HINSTANCE instance) {
    // A 24-bit picture has no colour table: its bits follow the header.
    HRSRC resource = FindResourceA(instance, "TITLE", MAKEINTRESOURCEA(2)); // RT_BITMAP
    g.picture = resource
                    ? static_cast<const BITMAPINFO*>(LockResource(LoadResource(instance, resource)))
                    : nullptr;
    if (!g.picture)
        return false;
    g.pictureBits = reinterpret_cast<const BYTE*>(g.picture) + g.picture->bmiHeader.biSize;

    // 8 point: -11 at 96 pixels per inch. (The benchmark's display is at 96,
    // where the installer scales nothing else either.)
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    g.font = CreateFontA(-MulDiv(11, ppi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    if (!g.font)
        return false;

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormProcedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kFormClass;
    if (!RegisterClassExA(&wc))
        return false;

    // Created hidden at the stored position, with the outer size that gives the client area.
    RECT outer{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
    g.form = CreateWindowExA(kFormExStyle, kFormClass, kCaption, kFormStyle, 428, 342,
                             outer.right - outer.left, outer.bottom - outer.top, g.application,
                             nullptr, instance, nullptr);
    if (!g.form)
        return false;
    g.formIcon = LoadIconOfDepth(instance, "MAINICON", ScreenBitsPerPixel() > 8 ? 8 : 4);
    if (g.formIcon)
        SendMessageA(g.form, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g.formIcon));
    return true;
}

void ShowCentred(HWND hwnd) {
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(hwnd, nullptr, left < 0 ? 0 : left, top < 0 ? 0 : top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (!CreateApplicationWindow(instance) || !CreateForm(instance))
        return 1;
    std::atexit(CleanUp);
    ShowCentred(g.form);
    // The taskbar button appears with the form.
    ShowWindow(g.application, SW_SHOWNOACTIVATE);

    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1)
            break;
        // Tab, the arrow keys and the mnemonics, as in a dialog.
        if (IsDialogMessageA(g.form, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0; // the start-up code's exit runs the clean-up
}
