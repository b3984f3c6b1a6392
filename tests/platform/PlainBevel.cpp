// The control for the 8 bpp bevel: a plain-Win32 window that paints as the
// program's main window does, the halftone palette realised and put back for
// the picture, then the bevel filled with the system colours' brushes. At the
// bottom left of the screen, clear of the program's centred window.
#include <windows.h>

namespace {

constexpr wchar_t kClassName[] = L"PlainBevel";
constexpr int kWidth = 321, kHeight = 137;

void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(hwnd, &ps);
    HPALETTE halftone = ::CreateHalftonePalette(hdc);
    HPALETTE previous = ::SelectPalette(hdc, halftone, FALSE);
    ::RealizePalette(hdc);
    ::SelectPalette(hdc, previous, FALSE);
    ::DeleteObject(halftone);
    const auto line = [hdc](int left, int top, int right, int bottom, int colour) {
        RECT r{left, top, right, bottom};
        ::FillRect(hdc, &r, ::GetSysColorBrush(colour));
    };
    const int x1 = kWidth - 1, y1 = kHeight - 1;
    line(0, 0, 1, y1 + 1, COLOR_BTNSHADOW);
    line(0, 0, x1, 1, COLOR_BTNSHADOW);
    line(x1, 0, x1 + 1, y1, COLOR_BTNHIGHLIGHT);
    line(1, y1, x1 + 1, y1 + 1, COLOR_BTNHIGHLIGHT);
    ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    if (!::RegisterClassW(&windowClass))
        return 1;
    const int top = ::GetSystemMetrics(SM_CYSCREEN) - kHeight;
    if (!::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP | WS_VISIBLE,
                           0, top, kWidth, kHeight, nullptr, nullptr, instance, nullptr))
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
