#pragma once
// The form's own part of a stored layout, read and checked without a window:
// every value for what it is, and the components as the form class declares
// them.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/base/StoredLayout.h"

namespace framework {

// A colour as a layout names it: one of the system's colours, looked up when
// it is drawn, or a fixed one.
struct LayoutColour {
    int systemIndex = -1; // COLOR_..., or -1 for the fixed colour
    COLORREF fixed = 0;
};
// By name: clWindowText, clBtnFace, clBlack and the like.
LayoutColour LayoutColourValue(const LayoutProperty& property);

// The largest text a layout may ask for, in pixels.
constexpr int kMaxTextPixels = 1000;
constexpr int kMinPixelsPerInch = 24;
constexpr int kMaxPixelsPerInch = 1200;

struct FormProperties {
    std::string name;
    std::string caption;
    int left = 0, top = 0;
    int clientWidth = 0, clientHeight = 0;
    std::string fontName;
    int fontHeight = 0;
    LayoutColour fontColour{COLOR_WINDOWTEXT};
    int pixelsPerInch = 96;
    int textHeight = 0; // 0: not stored, so not scaled by text
    bool scaled = true;
    bool centerOnScreen = false;
    std::string icon; // empty: none
};

// Whether a stored position or size, scaled by multiplier / divider (both
// positive) for the display, is still a window coordinate.
bool FitsWhenScaled(int value, int multiplier, int divider);

// A component the form class declares: its name and its class.
using DeclaredComponent = std::pair<std::string, std::string>;

// Reads the root object of a form's layout. Its class must be className; each
// child must be one of the declared components, given once and holding no
// objects itself, and every declared component must be there. The children's
// own properties are left to the controls.
FormProperties ReadFormProperties(const LayoutObject& form, const std::string& className,
                                  const std::vector<DeclaredComponent>& components);

} // namespace framework
