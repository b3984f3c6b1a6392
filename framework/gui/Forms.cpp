#include "framework/gui/Forms.h"

#include <algorithm>

#include "framework/base/Exceptions.h"
#include "framework/base/Resources.h"
#include "framework/base/StoredLayout.h"
#include "framework/base/Text.h"
#include "framework/gui/BitBtn.h"

namespace framework {

namespace {

// A single border with a caption and the system menu only: no minimise or
// maximise box, not resizable.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_WINDOWEDGE;

int ScreenPixelsPerInch() {
    WindowDc screen(nullptr);
    return ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int ScreenBitsPerPixel() {
    WindowDc screen(nullptr);
    return ::GetDeviceCaps(screen.get(), BITSPIXEL) * ::GetDeviceCaps(screen.get(), PLANES);
}

// The form's own icon, as a caption shows it on this display: one image of
// the group, picked by colour depth.
UniqueIcon LoadIconImage(const std::string& groupName) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const ResourceBytes group = RequireResourceBytes(instance, groupName, RT_GROUP_ICON);
    const WORD id = ChooseIconImage(group, ScreenBitsPerPixel(), groupName);
    const ResourceBytes image = FindResourceBytes(instance, MAKEINTRESOURCEA(id), RT_ICON);
    if (!image)
        ResourceDamaged(groupName, "its image %u is missing", unsigned{id});
    CheckIconImage(image, groupName);
    UniqueIcon icon(::CreateIconFromResourceEx(const_cast<BYTE*>(image.data),
                                               static_cast<DWORD>(image.size), TRUE, 0x00030000, 32,
                                               32, LR_DEFAULTCOLOR));
    if (!icon)
        ResourceDamaged(groupName, "its image %u is not an icon", unsigned{id});
    return icon;
}

} // namespace

TForm::TForm(TFormOwner* owner, std::string className)
    : owner_(owner), className_(std::move(className)) {}

TForm::~TForm() {
    // The derived form's controls are gone by now and have cut their windows
    // loose themselves; only the form's own window is left to destroy.
    DestroyWindowHandle();
}

void TForm::ReadStoredLayout(const std::vector<TControl*>& controls, const EventTable& events) {
    const LayoutObject layout = ReadLayoutResource(::GetModuleHandleW(nullptr), className_);
    std::vector<DeclaredComponent> declared;
    declared.reserve(controls.size());
    for (TControl* control : controls)
        declared.emplace_back(control->Name(), control->ClassName());
    properties_ = ReadFormProperties(layout, className_, declared);
    SetName(properties_.name);

    // Every child is one of the controls, once: ReadFormProperties saw to that.
    for (const LayoutObject& child : layout.children) {
        TControl* control = *std::find_if(controls.begin(), controls.end(),
                                          [&](TControl* c) { return c->Name() == child.name; });
        control->SetParentForm(this);
        for (const LayoutProperty& property : child.properties)
            if (!control->ReadProperty(property, events))
                LayoutError(property.line, "%s has no property %s", child.name.c_str(),
                            property.name.c_str());
        // Each edge, not only the position and the size, is a window coordinate.
        const RECT& bounds = control->BoundsRect();
        if (bounds.right > kMaxCoordinate || bounds.bottom > kMaxCoordinate)
            LayoutError(child.line, "the component %s reaches beyond %d", child.name.c_str(),
                        kMaxCoordinate);
        controls_.push_back(control);
    }
    // Before any window exists, so that a damaged icon stops the start-up
    // like any other damage to the layout.
    if (!properties_.icon.empty())
        icon_ = LoadIconImage(properties_.icon);
    ScaleToDisplay();
}

COLORREF TForm::FontColor() const {
    return properties_.fontColour.systemIndex >= 0
               ? ::GetSysColor(properties_.fontColour.systemIndex)
               : properties_.fontColour.fixed;
}

// Out of line: inlined into its one caller, ReadStoredLayout, it makes the
// program about 300 bytes larger.
__attribute__((noinline)) void TForm::ScaleToDisplay() {
    const int ppi = ScreenPixelsPerInch();
    if (properties_.scaled && ppi != properties_.pixelsPerInch)
        properties_.fontHeight = ::MulDiv(properties_.fontHeight, ppi, properties_.pixelsPerInch);

    // Without it the buttons would get the system font, and the layout would
    // scale by that font's height.
    font_.reset(RaiseIfNull(
        ::CreateFontW(properties_.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, WideFromAnsi(properties_.fontName).c_str()),
        "Cannot create the font ", properties_.fontName.c_str()));
    if (!properties_.scaled || ppi == properties_.pixelsPerInch)
        return;

    // The layout scales with the measured text, not with the resolution itself.
    WindowDc screen(nullptr);
    SelectedObject font(screen.get(), font_.get());
    SIZE zero{};
    if (!::GetTextExtentPoint32W(screen.get(), L"0", 1, &zero) || zero.cy <= 0)
        RaiseFailure("Cannot measure the text of the font ", properties_.fontName.c_str());
    if (zero.cy == properties_.textHeight || properties_.textHeight == 0)
        return;
    // Whatever the display, every scaled edge stays a window coordinate.
    const auto fits = [&](int value) {
        return FitsWhenScaled(value, zero.cy, properties_.textHeight);
    };
    bool allFit = fits(properties_.clientWidth) && fits(properties_.clientHeight);
    for (TControl* control : controls_) {
        const RECT& bounds = control->BoundsRect();
        allFit = allFit && fits(bounds.left) && fits(bounds.top) && fits(bounds.right) &&
                 fits(bounds.bottom);
    }
    if (!allFit)
        throw Exception(FormatText("The stored layout of %s is too large for a display of %d "
                                   "pixels per inch",
                                   className_.c_str(), ppi));
    for (TControl* control : controls_)
        control->ScaleBy(zero.cy, properties_.textHeight);
    properties_.clientWidth = ::MulDiv(properties_.clientWidth, zero.cy, properties_.textHeight);
    properties_.clientHeight = ::MulDiv(properties_.clientHeight, zero.cy, properties_.textHeight);
}

void TForm::PreRegisterClass(WNDCLASSEXW& windowClass) {
    WindowObject::PreRegisterClass(windowClass);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void TForm::CreateHandle() {
    if (hwnd_)
        return;
    // The outer size follows the system's caption and frame metrics.
    RECT outer{0, 0, properties_.clientWidth, properties_.clientHeight};
    ::AdjustWindowRectEx(&outer, kFormStyle, FALSE, kFormExStyle);
    const std::wstring caption = WideFromAnsi(properties_.caption);
    CreateArgs args;
    args.className = className_.c_str();
    args.text = caption.c_str();
    args.style = kFormStyle;
    args.exStyle = kFormExStyle;
    args.x = properties_.left;
    args.y = properties_.top;
    args.width = outer.right - outer.left;
    args.height = outer.bottom - outer.top;
    // Owned by the application window: no taskbar button of its own.
    args.parent = owner_->Handle();
    args.failure = "Cannot create the window ";
    args.failureName = Name().c_str();
    Create(args);
    SetIcon();
    for (TControl* control : controls_)
        if (auto* windowed = control->AsWinControl())
            windowed->CreateHandle(hwnd_, font_.get());
}

void TForm::SetIcon() {
    // Chosen for the display's depth when the layout was read.
    if (icon_)
        ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.get()));
}

void TForm::DestroyHandle() {
    if (!hwnd_)
        return;
    // The controls' objects may already be gone: cut them loose first. The
    // window destroys its child windows itself.
    for (TControl* control : controls_)
        if (auto* windowed = control->AsWinControl())
            windowed->Detach();
    DestroyWindowHandle();
}

void TForm::CenterOnScreen() {
    RECT outer{};
    ::GetWindowRect(hwnd_, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // The full screen, not the work area; never at a negative position.
    const int left = std::max(0, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int top = std::max(0, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    ::SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    ShowInState(TWindowState::wsNormal, SW_SHOWNORMAL);
}

void TForm::ShowMaximized() {
    ShowInState(TWindowState::wsMaximized, SW_SHOWMAXIMIZED);
}

void TForm::ShowInState(TWindowState state, int showCommand) {
    CreateHandle();
    if (!shownBefore_ && properties_.centerOnScreen)
        CenterOnScreen();
    shownBefore_ = true;
    windowState_ = state;
    // WM_WINDOWPOSCHANGED tells the application that a form became visible.
    ::ShowWindow(hwnd_, showCommand);
}

void TForm::WindowDestroyed() {
    // Another process took the window and destroyed it.
    owner_->FormWindowLost(*this);
}

TBitBtn* TForm::ChildButton(HWND hwnd) const {
    TWinControl* control = ControlOf(hwnd, this);
    return control && ::GetParent(hwnd) == hwnd_ ? control->AsButton() : nullptr;
}

Answer TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return OnPaint();
    case WM_DRAWITEM:
        return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_COMMAND:
        return OnCommand(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
        return OnActivate(LOWORD(wParam), HIWORD(wParam) != 0);
    case WM_SETFOCUS:
        return OnSetFocus();
    case WM_ENABLE:
        return OnEnable(wParam != 0);
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam & 0xFFF0);
    case WM_CLOSE:
        return OnClose();
    case WM_QUERYENDSESSION:
        return OnQueryEndSession();
    case WM_ENDSESSION:
        return OnEndSession(wParam != 0);
    case WM_WINDOWPOSCHANGED:
        return OnWindowPosChanged(*reinterpret_cast<const WINDOWPOS*>(lParam));
    }
    return std::nullopt;
}

Answer TForm::OnPaint() {
    PaintDc paint(hwnd_);
    try {
        // Creation order: the bevel comes after the picture.
        for (TControl* control : controls_)
            if (auto* graphic = control->AsGraphicControl()) {
                RECT overlap;
                if (::IntersectRect(&overlap, &paint.info().rcPaint, &graphic->BoundsRect()))
                    graphic->Paint(paint.get());
            }
    } catch (...) {
        // The controls after a failed one were skipped: all paint again, under
        // the error box, a failed one as best it can.
        ::InvalidateRect(hwnd_, nullptr, FALSE);
        throw;
    }
    return 0;
}

Answer TForm::OnDrawItem(const DRAWITEMSTRUCT& item) {
    TBitBtn* button = ChildButton(item.hwndItem);
    if (!button)
        return std::nullopt;
    button->DrawItem(item);
    return TRUE;
}

Answer TForm::OnCommand(UINT code, HWND control) {
    TBitBtn* button = code == BN_CLICKED ? ChildButton(control) : nullptr;
    if (!button)
        return std::nullopt;
    button->Click();
    return 0;
}

Answer TForm::OnActivate(UINT state, bool minimized) {
    if (state == WA_INACTIVE || minimized || !focus_.FormActivated(owner_->Handle()))
        return std::nullopt;
    return 0;
}

Answer TForm::OnSetFocus() {
    if (!focus_.FormFocused())
        return std::nullopt;
    return 0;
}

Answer TForm::OnEnable(bool enabled) {
    if (enabled)
        focus_.FormEnabled(owner_->Handle());
    return std::nullopt;
}

Answer TForm::OnSysCommand(UINT command) {
    if (command != SC_MINIMIZE)
        return std::nullopt;
    owner_->FormMinimizeAsked(*this);
    return 0;
}

Answer TForm::OnClose() {
    // The window stays as it is: what a close does is the owner's.
    owner_->FormCloseAsked(*this);
    return 0;
}

// The one place for the end of the session: Windows tells every top-level
// window, and the end needs no question.
Answer TForm::OnQueryEndSession() {
    return TRUE;
}

Answer TForm::OnEndSession(bool ending) {
    if (ending)
        owner_->EndSession();
    return 0;
}

Answer TForm::OnWindowPosChanged(const WINDOWPOS& position) {
    if (position.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        owner_->FormVisibilityChanged();
    return std::nullopt;
}

} // namespace framework
