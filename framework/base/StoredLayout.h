#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace framework {

// A stored layout: one object per component, each with its name, class and
// properties, nested as the components are. The text form is
//
//   object Form1: TForm1
//     Caption = 'Zelvorant Skirmish Installer'
//     ClientWidth = 322
//     object BitBtn1: TBitBtn
//       Left = 0
//     end
//   end
//
// Values are integers, 'quoted strings' (a doubled '' is a quote), identifiers
// and [sets]; every value is kept as the text that stood there, and read by
// the helpers below for what it is.
struct LayoutProperty {
    std::string name;
    std::string value;
    int line = 0;
};

struct LayoutObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<LayoutProperty> properties; // in stored order
    std::vector<LayoutObject> children;

    const LayoutProperty* Find(const std::string& property) const;
};

// Objects nest at most this deep: the form is 1, its controls 2. It bounds the
// reader's and the destructor's recursion, whatever a damaged layout holds.
constexpr int kMaxLayoutNesting = 16;

// A stored layout is a small text: beyond these it is damage, refused before
// it is copied or searched. An object's properties are checked against each
// other one by one, so their number is bounded too.
constexpr size_t kMaxLayoutBytes = 4 * 1024 * 1024;
constexpr size_t kMaxLayoutProperties = 256;

// Every position and size of a window or control lies within +-kMaxCoordinate,
// before and after scaling.
constexpr int kMaxCoordinate = 32767;

// Raise Exception "Invalid stored layout at line <line>: <why>", and
// "... at line <line>: <name> = <value> is <problem>"; the texts are
// FormatText patterns.
[[noreturn]] __attribute__((format(ms_printf, 2, 3))) void LayoutError(int line, const char* why,
                                                                       ...);
[[noreturn]] __attribute__((format(ms_printf, 2, 3))) void
LayoutValueError(const LayoutProperty& property, const char* problem, ...);

// Raises Exception on a malformed layout.
[[nodiscard]] LayoutObject ParseLayout(std::string_view text);

// Reads the layout stored as an RCDATA resource named after the form's class.
// Raises EResNotFound "Resource <class> not found" when there is none.
LayoutObject ReadLayoutResource(HINSTANCE instance, const std::string& className);

// Property value helpers; each raises Exception naming the property, its line
// and what was expected when the value is of the wrong form or out of range.
int LayoutInt(const LayoutProperty& property, int minimum, int maximum);
int LayoutPosition(const LayoutProperty& property);              // -kMaxCoordinate..kMaxCoordinate
int LayoutSize(const LayoutProperty& property, int minimum = 0); // minimum..kMaxCoordinate
std::string LayoutString(const LayoutProperty& property);
bool LayoutBool(const LayoutProperty& property);
// An identifier value, such as poScreenCenter or clWindowText.
std::string LayoutIdentifier(const LayoutProperty& property);
// A [set] value as its members, in stored order.
std::vector<std::string> LayoutSet(const LayoutProperty& property);

} // namespace framework
