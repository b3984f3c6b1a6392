/*
 * Turns the root object of a stored layout into a FormProperties, checking it on the way.
 * ReadFormProperties compares the class, feeds the properties in stored order to ReadFormProperty,
 * requires a client size and then matches the children against the declared components.
 * ReadFormProperty picks a branch by name, which fills one field or insists on the supported
 * value. The code after each check relies on LayoutError and LayoutValueError not returning.
 */
#include "framework/base/FormProperties.h"

#include <algorithm>
#include <cstdlib>

namespace framework {

namespace {

struct NamedColour {
    const char* name;
    LayoutColour colour;
};

// The first number is a COLOR_ index, or -1 where the RGB value beside it counts.
// LayoutColourValue searches the rows by exact name, so a new colour needs only a row here.
constexpr NamedColour kColours[] = {
    {"clWindowText", {COLOR_WINDOWTEXT, 0}},
    {"clWindow", {COLOR_WINDOW, 0}},
    {"clWindowFrame", {COLOR_WINDOWFRAME, 0}},
    {"clBtnFace", {COLOR_BTNFACE, 0}},
    {"clBtnText", {COLOR_BTNTEXT, 0}},
    {"clBtnShadow", {COLOR_BTNSHADOW, 0}},
    {"clBtnHighlight", {COLOR_BTNHIGHLIGHT, 0}},
    {"clHighlight", {COLOR_HIGHLIGHT, 0}},
    {"clHighlightText", {COLOR_HIGHLIGHTTEXT, 0}},
    {"clGrayText", {COLOR_GRAYTEXT, 0}},
    {"clBlack", {-1, RGB(0, 0, 0)}},
    {"clWhite", {-1, RGB(255, 255, 255)}},
    {"clRed", {-1, RGB(255, 0, 0)}},
    {"clLime", {-1, RGB(0, 255, 0)}},
    {"clBlue", {-1, RGB(0, 0, 255)}},
};

// Values this form class has no other choice for: stored, they must say so.
void ExpectValue(const LayoutProperty& property, const char* only) {
    // Compares the stored text itself, not a parsed value: Font.Style must read exactly [].
    if (property.value != only)
        LayoutValueError(property, "not supported: the form knows only %s", only);
}

// Handles one property per call; a field whose property is not stored keeps its default. An
// unknown name is refused rather than skipped, so a new property needs its own branch.
void ReadFormProperty(FormProperties& form, const LayoutProperty& property) {
    const std::string& name = property.name;
    if (name == "Caption")
        form.caption = LayoutString(property);
    else if (name == "Left")
        form.left = LayoutPosition(property);
    else if (name == "Top")
        form.top = LayoutPosition(property);
    else if (name == "ClientWidth")
        form.clientWidth = LayoutSize(property, 1);
    else if (name == "ClientHeight")
        form.clientHeight = LayoutSize(property, 1);
    else if (name == "Font.Height")
        form.fontHeight = LayoutInt(property, -kMaxTextPixels, kMaxTextPixels);
    else if (name == "Font.Name") {
        form.fontName = LayoutString(property);
        // LF_FACESIZE, 32, includes the terminating null, so the longest name has 31 characters.
        if (form.fontName.empty() || form.fontName.size() >= LF_FACESIZE)
            LayoutValueError(property, "not a font name of 1 to %d characters", LF_FACESIZE - 1);
    } else if (name == "Font.Color")
        form.fontColour = LayoutColourValue(property);
    else if (name == "PixelsPerInch")
        form.pixelsPerInch = LayoutInt(property, kMinPixelsPerInch, kMaxPixelsPerInch);
    else if (name == "TextHeight")
        form.textHeight = LayoutInt(property, 1, kMaxTextPixels);
    else if (name == "Scaled")
        form.scaled = LayoutBool(property);
    else if (name == "Position") {
        const std::string position = LayoutIdentifier(property);
        // Other names are refused first, so the comparison below yields false only for poDesigned.
        if (position != "poScreenCenter" && position != "poDesigned")
            LayoutValueError(property,
                             "not supported: the form knows poScreenCenter and poDesigned");
        form.centerOnScreen = position == "poScreenCenter";
    } else if (name == "Icon") {
        form.icon = LayoutString(property);
        // An empty icon field means none, so a stored empty name is refused rather than taken for
        // that.
        if (form.icon.empty())
            LayoutValueError(property, "not a resource name");
    } else if (name == "BorderStyle")
        ExpectValue(property, "bsSingle");
    else if (name == "BorderIcons") {
        const std::vector<std::string> icons = LayoutSet(property);
        if (icons.size() != 1 || icons.front() != "biSystemMenu")
            LayoutValueError(property, "not supported: the form knows only [biSystemMenu]");
    } else if (name == "Color")
        ExpectValue(property, "clBtnFace");
    else if (name == "Font.Charset")
        ExpectValue(property, "DEFAULT_CHARSET");
    else if (name == "Font.Style")
        ExpectValue(property, "[]");
    else
        LayoutError(property.line, "the form has no property %s", name.c_str());
}

} // namespace

LayoutColour LayoutColourValue(const LayoutProperty& property) {
    const std::string name = LayoutIdentifier(property);
    for (const NamedColour& entry : kColours)
        if (name == entry.name)
            return entry.colour;
    LayoutValueError(property, "not a colour this framework knows");
}

bool FitsWhenScaled(int value, int multiplier, int divider) {
    // In 64 bits: the product of two stored values may not fit in 32. Rounded
    // half away from zero, as MulDiv scales it.
    const long long product = std::llabs(static_cast<long long>(value) * multiplier);
    // For 322 scaled by 120 / 96 the product is 38640; adding 48 before dividing gives 403, where
    // plain division would cut 402.5 to 402. The absolute value lets one comparison bound negative
    // positions too.
    return (product + divider / 2) / divider <= kMaxCoordinate;
}

FormProperties ReadFormProperties(const LayoutObject& form, const std::string& className,
                                  const std::vector<DeclaredComponent>& components) {
    // Checked first, since complaints about the properties or components of a wrong class would
    // mislead.
    if (form.className != className)
        LayoutError(form.line, "the form is of class %s, not %s", form.className.c_str(),
                    className.c_str());
    FormProperties result;
    result.name = form.name;
    for (const LayoutProperty& property : form.properties)
        ReadFormProperty(result, property);
    // Looked up in the stored object, because the default of 0 in result would not show that the
    // property is absent.
    if (!form.Find("ClientWidth"))
        LayoutError(form.line, "the form %s has no ClientWidth", form.name.c_str());
    if (!form.Find("ClientHeight"))
        LayoutError(form.line, "the form %s has no ClientHeight", form.name.c_str());

    // One flag per declared component, at the same index. With Edit1 and Button1 declared, a
    // layout holding only Button1 sets seen[1] and leaves seen[0] false, which the last loop
    // reports; a second Button1 finds its flag already set.
    std::vector<bool> seen(components.size(), false);
    for (const LayoutObject& child : form.children) {
        const auto declared = std::find_if(components.begin(), components.end(),
                                           [&](const auto& c) { return c.first == child.name; });
        if (declared == components.end())
            LayoutError(child.line, "the form has no component %s", child.name.c_str());
        if (declared->second != child.className)
            LayoutError(child.line, "the component %s is a %s, not a %s", child.name.c_str(),
                        declared->second.c_str(), child.className.c_str());
        const size_t index = static_cast<size_t>(declared - components.begin());
        if (seen[index])
            LayoutError(child.line, "the component %s is given twice", child.name.c_str());
        seen[index] = true;
        // Components lie flat under the form; the error carries the line of the first nested
        // object, not that of the component.
        if (!child.children.empty())
            LayoutError(child.children.front().line,
                        "the component %s cannot hold other components", child.name.c_str());
    }
    // Runs after all the children, so their order in the layout need not follow that of the
    // declarations.
    for (size_t i = 0; i < components.size(); ++i)
        if (!seen[i])
            LayoutError(form.line, "the form %s has no object for its component %s",
                        form.name.c_str(), components[i].first.c_str());
    return result;
}

} // namespace framework
