#include "framework/gui/Controls.h"

#include <algorithm>

#include "framework/base/Exceptions.h"
#include "framework/base/StoredLayout.h"
#include "framework/base/Text.h"
#include "framework/gui/ErrorBox.h"

namespace framework {

// ---- TControl

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = RECT{left, top, left + width, top + height};
}

void TControl::ScaleBy(int multiplier, int divider) {
    bounds_ = RECT{::MulDiv(bounds_.left, multiplier, divider),
                   ::MulDiv(bounds_.top, multiplier, divider),
                   ::MulDiv(bounds_.right, multiplier, divider),
                   ::MulDiv(bounds_.bottom, multiplier, divider)};
}

bool TControl::ReadProperty(const LayoutProperty& property, const EventTable&) {
    const std::string& name = property.name;
    if (name == "Left")
        SetBounds(LayoutPosition(property), Top(), Width(), Height());
    else if (name == "Top")
        SetBounds(Left(), LayoutPosition(property), Width(), Height());
    else if (name == "Width")
        SetBounds(Left(), Top(), LayoutSize(property), Height());
    else if (name == "Height")
        SetBounds(Left(), Top(), Width(), LayoutSize(property));
    else
        return false;
    return true;
}

// ---- TImage

bool TImage::ReadProperty(const LayoutProperty& property, const EventTable& events) {
    if (property.name == "Picture") {
        const std::string name = LayoutString(property);
        if (name.empty())
            LayoutValueError(property, "not a resource name");
        picture_ = ReadBitmapResource(
            RequireResourceBytes(::GetModuleHandleW(nullptr), name, RT_BITMAP), name);
        return true;
    }
    if (property.name == "Stretch") {
        stretch_ = LayoutBool(property);
        return true;
    }
    return TGraphicControl::ReadProperty(property, events);
}

void TImage::Paint(HDC hdc) const {
    if (!picture_.info)
        return;
    const int width = stretch_ ? Width() : picture_.width;
    const int height = stretch_ ? Height() : picture_.height;
    const bool fewColours = ::GetDeviceCaps(hdc, BITSPIXEL) * ::GetDeviceCaps(hdc, PLANES) <= 8;
    if (fewColours && !halftone_ && !halftoneRefused_) {
        halftone_.reset(::CreateHalftonePalette(hdc));
        // Shown once; from then on the picture is drawn as on deeper displays.
        halftoneRefused_ = !halftone_;
        RaiseLastErrorIf(halftoneRefused_, "Cannot create the halftone palette");
    }
    if (!fewColours || !halftone_) {
        // Plain row and column dropping: fast, and faithful enough above 8 bits
        // per pixel.
        ::SetStretchBltMode(hdc, COLORONCOLOR);
        ::StretchDIBits(hdc, Left(), Top(), width, height, 0, 0, picture_.width, picture_.height,
                        picture_.bits, picture_.info, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Halftoned into an 8-bit DIB section whose colours are the halftone
    // palette's, then copied with that palette realised. Wine 8 draws HALFTONE
    // straight onto a window DC black at this depth; this way is right on
    // Windows as well, and the copy needs no further colour matching.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } table{};
    PALETTEENTRY entries[256]{};
    const UINT count = ::GetPaletteEntries(halftone_.get(), 0, 256, entries);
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
    if (!halftoned || !memory)
        return;
    SelectedObject target(memory.get(), halftoned.get());
    ::SetStretchBltMode(memory.get(), HALFTONE);
    ::SetBrushOrgEx(memory.get(), 0, 0, nullptr); // required after choosing HALFTONE
    ::StretchDIBits(memory.get(), 0, 0, width, height, 0, 0, picture_.width, picture_.height,
                    picture_.bits, picture_.info, DIB_RGB_COLORS, SRCCOPY);
    HPALETTE previous = ::SelectPalette(hdc, halftone_.get(), FALSE);
    ::RealizePalette(hdc);
    ::BitBlt(hdc, Left(), Top(), width, height, memory.get(), 0, 0, SRCCOPY);
    ::SelectPalette(hdc, previous, FALSE);
}

// ---- TBevel

void TBevel::Paint(HDC hdc) const {
    const int x0 = Left(), y0 = Top(), x1 = Left() + Width() - 1, y1 = Top() + Height() - 1;
    const auto line = [hdc](int left, int top, int right, int bottom, HBRUSH brush) {
        RECT r{left, top, right, bottom};
        ::FillRect(hdc, &r, brush);
    };
    HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH highlight = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    line(x0, y0, x0 + 1, y1 + 1, shadow);        // left column, full height
    line(x0, y0, x1, y0 + 1, shadow);            // top row, short of the last column
    line(x1, y0, x1 + 1, y1, highlight);         // right column, short of the last row
    line(x0 + 1, y1, x1 + 1, y1 + 1, highlight); // bottom row, from the second column
}

// ---- TWinControl

bool TWinControl::ReadProperty(const LayoutProperty& property, const EventTable& events) {
    if (property.name == "TabOrder") {
        tabOrder_ = LayoutInt(property, 0, kMaxCoordinate);
        return true;
    }
    return TControl::ReadProperty(property, events);
}

void TWinControl::WindowDestroyed() {
    if (ParentForm())
        ParentForm()->ControlDestroyed(this);
}

// ---- TBitBtn

namespace {
// The system button's own procedure, beneath our superclass.
WNDPROC g_buttonProcedure = nullptr;
constexpr wchar_t kButtonClass[] = L"TBitBtn";
} // namespace

void TBitBtn::RegisterWindowClass() {
    if (g_buttonProcedure)
        return;
    WNDCLASSEXW button{sizeof button};
    RaiseLastErrorIf(!::GetClassInfoExW(nullptr, L"BUTTON", &button) || !button.lpfnWndProc,
                     "Cannot read the system button class");
    const WNDPROC system = button.lpfnWndProc;
    button.lpfnWndProc = Procedure;
    button.hInstance = ::GetModuleHandleW(nullptr);
    button.lpszClassName = kButtonClass;
    RaiseLastErrorIf(!::RegisterClassExW(&button), "Cannot register the window class TBitBtn");
    // Only once the class is there: a failed attempt is made again next time.
    g_buttonProcedure = system;
}

LRESULT CALLBACK TBitBtn::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Receive(hwnd, message, wParam, lParam, g_buttonProcedure);
}

LRESULT TBitBtn::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(g_buttonProcedure, hwnd_, message, wParam, lParam);
}

bool TBitBtn::ReadProperty(const LayoutProperty& property, const EventTable& events) {
    if (property.name == "Caption") {
        caption_ = LayoutString(property);
        return true;
    }
    if (property.name == "OnClick") {
        const std::string name = LayoutIdentifier(property);
        auto handler = std::find_if(events.begin(), events.end(),
                                    [&](const auto& entry) { return entry.first == name; });
        if (handler == events.end())
            LayoutValueError(property, "not a handler of the form");
        OnClick = handler->second;
        return true;
    }
    return TWinControl::ReadProperty(property, events);
}

void TBitBtn::CreateHandle(HWND parent, HFONT font) {
    RegisterWindowClass();
    font_ = font;
    // The caption is the window text too, for screen readers and test drivers.
    RaiseLastErrorIf(
        !CreateWindowHandle(0, kButtonClass, WideFromAnsi(caption_).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, Left(), Top(),
                            Width(), Height(), parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(TabOrder() + 1))),
        "Cannot create the button ", Name().c_str());
    ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

char TBitBtn::Accelerator() const {
    return AcceleratorOf(caption_);
}

void TBitBtn::Click() {
    if (!OnClick || clicksRunning_ >= kMaxNestedClicks)
        return;
    // The report is part of the click: a click that fails is counted until
    // its error box closes.
    ++clicksRunning_;
    RunGuarded([&] { OnClick(this); });
    --clicksRunning_;
}

LRESULT TBitBtn::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK:
        // A double click is a second press, so it clicks a second time.
        return DefaultHandling(WM_LBUTTONDOWN, wParam, lParam);
    case WM_SETFOCUS:
        // Before the system redraws us, so the default look is already ours.
        if (ParentForm())
            ParentForm()->ControlFocused(this);
        break;
    case WM_ENABLE:
        // Disabled or enabled from anywhere, another process too: the focus
        // moves on, or comes to a button again.
        if (ParentForm()) {
            if (wParam)
                ParentForm()->ControlEnabled(this);
            else
                ParentForm()->ControlDisabled(this);
        }
        break;
    }
    return DefaultHandling(message, wParam, lParam);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) const {
    HDC hdc = item.hDC;
    const RECT client = item.rcItem;
    RECT face = client;
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    // The default look belongs to the focused button, and stays with the last
    // focused one while the window is inactive.
    const bool defaultLook = ParentForm() && ParentForm()->ActiveControl() == this;

    if (defaultLook) {
        ::FrameRect(hdc, &face, ::GetSysColorBrush(COLOR_WINDOWFRAME));
        ::InflateRect(&face, -1, -1);
    }
    if (down) {
        ::FrameRect(hdc, &face, ::GetSysColorBrush(COLOR_BTNSHADOW));
        RECT inside = face;
        ::InflateRect(&inside, -1, -1);
        ::FillRect(hdc, &inside, ::GetSysColorBrush(COLOR_BTNFACE));
    } else {
        ::DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    }

    const std::wstring text = WideFromAnsi(caption_);
    SelectedObject font(hdc, font_);
    RECT extent{0, 0, 0, 0};
    ::DrawTextW(hdc, text.c_str(), (int)text.size(), &extent, DT_CALCRECT | DT_SINGLELINE);
    const int width = client.right - client.left, height = client.bottom - client.top;
    // An odd remainder puts the extra pixel before the text: right and down.
    int x = client.left + (width - extent.right + 1) / 2;
    int y = client.top + (height - extent.bottom + 1) / 2;
    if (down) {
        ++x;
        ++y;
    }
    RECT textRect{x, y, x + extent.right, y + extent.bottom};
    ::SetBkMode(hdc, TRANSPARENT);
    // The form's font, in the form font's colour.
    ::SetTextColor(hdc, ParentForm() ? ParentForm()->FontColor() : ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(hdc, text.c_str(), (int)text.size(), &textRect, DT_SINGLELINE | DT_NOCLIP);

    if (focused) {
        RECT focus = client;
        ::InflateRect(&focus, -4, -4);
        // The dotted pattern is XORed with these colours: black leaves a
        // pixel, white inverts it.
        ::SetTextColor(hdc, RGB(0, 0, 0));
        ::SetBkColor(hdc, RGB(255, 255, 255));
        ::DrawFocusRect(hdc, &focus);
    }
}

} // namespace framework
