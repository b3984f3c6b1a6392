#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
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
// and [sets]; every value is kept as the text that stood there.
struct LayoutObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, std::string>> properties; // in stored order
    std::vector<LayoutObject> children;

    const std::string* Find(const std::string& property) const;
};

// Raises Exception on a malformed layout.
LayoutObject ParseLayout(const std::string& text);

// Reads the layout stored as an RCDATA resource named after the form's class.
// Raises EResNotFound "Resource <class> not found" when there is none.
LayoutObject ReadLayoutResource(HINSTANCE instance, const std::string& className);

// Property value helpers; each raises Exception on a value of the wrong form.
int LayoutInt(const std::string& value);
std::string LayoutString(const std::string& value);
bool LayoutBool(const std::string& value);

} // namespace framework
