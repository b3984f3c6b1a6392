// MinimalWindow: the least a window like the installer's can do in Win32, kept
// as a second reference beside BareWindow. One window with the same client
// area, picture (decoded by LoadBitmap), frame and two system-drawn buttons,
// and a MessageBoxA after the Install click. It has no application window, no
// icons, no owner-drawn buttons, writes no registry value and leaves its
// windows to the process exit: ratios against it price the required work as
// well as the framework.
#include <windows.h>

namespace {

constexpr char kClassName[] = "MinimalWindow";
constexpr char kCaption[] = "Zelvorant Skirmish Installer";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU; // no minimise, maximise or sizing
constexpr DWORD kExStyle = 0;
constexpr int kClientWidth = 322;
constexpr int kClientHeight = 171;

constexpr int kIdInstall = 101;
constexpr int kIdExit = 102;

// The window's resources, released when the window is destroyed.
struct WindowState {
    HBITMAP title = nullptr;
    HFONT font = nullptr;
    int titleWidth = 0;
    int titleHeight = 0;
};

HWND createButton(HWND parent, const char* text, int id, int x, int y, int w, int h, HFONT font) {
    HWND button = CreateWindowExA(
        0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y, w, h, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    if (button)
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return button;
}

bool onCreate(HWND hwnd, WindowState& state) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    state.title = LoadBitmapA(instance, "TITLE");
    if (!state.title)
        return false;
    BITMAP info{};
    GetObjectA(state.title, sizeof info, &info);
    state.titleWidth = info.bmWidth;
    state.titleHeight = info.bmHeight;

    state.font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    if (!state.font)
        return false;

    return createButton(hwnd, "&Install Skirmish Mode", kIdInstall, 0, 144, 225, 25, state.font) &&
           createButton(hwnd, "E&xit", kIdExit, 232, 144, 89, 25, state.font);
}

void onPaint(HWND hwnd, const WindowState& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);

    // Sunken 1-pixel frame: shadow on the top and left, highlight on the
    // bottom and right, around (0,0) 321 x 137.
    RECT frame{0, 0, 321, 137};
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);

    HDC memory = CreateCompatibleDC(dc);
    if (memory) {
        HGDIOBJ old = SelectObject(memory, state.title);
        int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, 8, 8, 305, 121, memory, 0, 0, state.titleWidth, state.titleHeight, SRCCOPY);
        SetStretchBltMode(dc, oldMode);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_CREATE:
        return onCreate(hwnd, *state) ? 0 : -1;
    case WM_PAINT:
        onPaint(hwnd, *state);
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            if (LOWORD(wParam) == kIdInstall) {
                // Same box as the installer's: no owner, plain OK.
                MessageBoxA(nullptr, "Skirmish Mode Successfully Installed!", "Message", MB_OK);
                return 0;
            }
            if (LOWORD(wParam) == kIdExit) {
                DestroyWindow(hwnd);
                return 0;
            }
        }
        break;
    case WM_DESTROY:
        // The close box reaches here through DefWindowProc's WM_CLOSE.
        if (state) {
            if (state->title)
                DeleteObject(state->title);
            if (state->font)
                DeleteObject(state->font);
            state->title = nullptr;
            state->font = nullptr;
        }
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kClassName;
    if (!RegisterClassExA(&wc))
        return 1;

    // Outer size from the exact client size, then centred on the screen.
    RECT bounds{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&bounds, kStyle, FALSE, kExStyle);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    WindowState state;
    HWND hwnd = CreateWindowExA(kExStyle, kClassName, kCaption, kStyle, x, y, width, height,
                                nullptr, nullptr, instance, &state);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);

    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        // Tab between the buttons and Alt+I / Alt+X, as in a dialog.
        if (IsDialogMessageA(hwnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
