// The owner-drawn push button, a superclass of the system BUTTON class. The
// state it owns: the system button's own procedure beneath that superclass.
#include "framework/gui/BitBtn.h"

#include <algorithm>
#include <string>

#include "framework/base/Exceptions.h"
#include "framework/base/StoredLayout.h"
#include "framework/base/Text.h"
#include "framework/gui/ErrorBox.h"
#include "framework/gui/Focus.h"
#include "framework/gui/Handles.h"

namespace framework {

namespace {
// Set as the class is first described, before any window of it exists.
WNDPROC g_buttonProcedure = nullptr;
} // namespace

void TBitBtn::PreRegisterClass(WNDCLASSEXW& windowClass) {
    // The system button's class as it stands, with our procedure in front.
    g_buttonProcedure = RaiseIfNull(
        ::GetClassInfoExW(nullptr, L"BUTTON", &windowClass) ? windowClass.lpfnWndProc : nullptr,
        "Cannot read the system button class");
    windowClass.lpfnWndProc = Procedure;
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
    font_ = font;
    // The caption is the window text too, for screen readers and test drivers.
    const std::wstring text = WideFromAnsi(caption_);
    CreateArgs args;
    args.className = "TBitBtn";
    args.text = text.c_str();
    args.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    args.x = Left();
    args.y = Top();
    args.width = Width();
    args.height = Height();
    args.parent = parent;
    args.menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(TabOrder() + 1));
    args.failure = "Cannot create the button ";
    args.failureName = Name().c_str();
    Create(args);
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

Answer TBitBtn::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDBLCLK:
        return OnDoubleClick(wParam, lParam);
    case WM_SETFOCUS:
        return OnSetFocus();
    case WM_ENABLE:
        return OnEnable(wParam != 0);
    }
    return std::nullopt;
}

Answer TBitBtn::OnDoubleClick(WPARAM keys, LPARAM position) {
    // A double click is a second press, so it clicks a second time.
    return DefaultHandling(WM_LBUTTONDOWN, keys, position);
}

Answer TBitBtn::OnSetFocus() {
    // Before the system redraws us, so the default look is already ours.
    if (ParentForm())
        ParentForm()->Focus().ControlFocused(this);
    return std::nullopt;
}

Answer TBitBtn::OnEnable(bool enabled) {
    // Disabled or enabled from anywhere, another process too: the focus
    // moves on, or comes to a button again.
    if (ParentForm()) {
        if (enabled)
            ParentForm()->Focus().ControlEnabled(this);
        else
            ParentForm()->Focus().ControlDisabled(this);
    }
    return std::nullopt;
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) const {
    HDC hdc = item.hDC;
    const RECT client = item.rcItem;
    RECT face = client;
    const bool down = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    // The default look belongs to the focused button, and stays with the last
    // focused one while the window is inactive.
    const bool defaultLook = ParentForm() && ParentForm()->Focus().ActiveControl() == this;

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
