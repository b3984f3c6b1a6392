#include "framework/gui/Controls.h"

#include <string>

#include "framework/base/StoredLayout.h"

namespace framework {

// ---- TControl

void TControl::SetBounds(int left, int top, int width, int height) {
    bounds_ = RECT{left, top, left + width, top + height};
}

void TControl::ScaleBy(int multiplier, int divider) {
    // Edges 5 and 10 scaled by 3/2 round to 8 and 15, so the width becomes 7.
    bounds_ = RECT{::MulDiv(bounds_.left, multiplier, divider),
                   ::MulDiv(bounds_.top, multiplier, divider),
                   ::MulDiv(bounds_.right, multiplier, divider),
                   ::MulDiv(bounds_.bottom, multiplier, divider)};
}

bool TControl::ReadProperty(const LayoutProperty& property, const EventTable&) {
    const std::string& name = property.name;
    // Moving an edge keeps the size, so the four properties may come in any order.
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

// ---- TWinControl

bool TWinControl::ReadProperty(const LayoutProperty& property, const EventTable& events) {
    if (property.name == "TabOrder") {
        // Without this property the order stays -1, ahead of 0 in TabList.
        tabOrder_ = LayoutInt(property, 0, kMaxCoordinate);
        return true;
    }
    return TControl::ReadProperty(property, events);
}

void TWinControl::WindowDestroyed() {
    // Null until the form reads its layout.
    if (ParentForm())
        ParentForm()->ControlDestroyed(this);
}

TWinControl* ControlOf(HWND hwnd, const TControlContainer* form) {
    WindowObject* object = WindowObject::ObjectOf(hwnd);
    TWinControl* control = object ? object->AsControl() : nullptr;
    return control && control->ParentForm() == form ? control : nullptr;
}

} // namespace framework
