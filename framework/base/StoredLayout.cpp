/*
 * Turns the text of a stored layout into a tree of objects and converts property values on
 * request. ReadLayoutResource fetches the text and hands it to ParseLayout, which works line by
 * line and keeps the unfinished objects on a stack. Parsing leaves each value as raw text with its
 * line number; the functions from LayoutInt to LayoutSet interpret it later, when the caller knows
 * which type it wants. Syntax errors go through LayoutError, and bad values reach it by way of
 * LayoutValueError, so both kinds name a line.
 */
#include "framework/base/StoredLayout.h"

#include <algorithm>
#include <cctype>

#include "framework/base/Exceptions.h"
#include "framework/base/Resources.h"
#include "framework/base/Text.h"

namespace framework {

namespace {

std::string Trim(const std::string& text) {
    // Carriage returns count as blanks, so that lines ending in CR LF parse like those ending in
    // LF alone. A CR inside a line survives and is refused later as a control character.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsIdentifierStart(char c) {
    // The cast is required: isalpha is undefined for negative values other than EOF, and a plain
    // char above 127 may be negative.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentifier(const std::string& text) {
    if (text.empty() || !IsIdentifierStart(text[0]))
        return false;
    for (char c : text)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

// Font.Height: identifiers joined by dots.
bool IsPropertyName(const std::string& text) {
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        // Each part between dots must be an identifier by itself. Font.Height is tested as Font
        // and then Height; "Font." fails because the part after its last dot is empty. When no dot
        // is left, npos makes substr take the rest.
        if (!IsIdentifier(text.substr(start, dot == std::string::npos ? dot : dot - start)))
            return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

// "object Name: Class", nothing more.
bool SplitObjectLine(const std::string& line, std::string& name, std::string& className) {
    const auto colon = line.find(':');
    if (colon == std::string::npos)
        return false;
    // The caller has already matched "object ", whose length is the 7 here, so the colon cannot
    // come earlier and the subtraction cannot wrap. A second colon ends up in className and fails
    // the identifier test.
    name = Trim(line.substr(7, colon - 7));
    className = Trim(line.substr(colon + 1));
    return IsIdentifier(name) && IsIdentifier(className);
}

// A value as it may appear in an error text: cut short when long.
std::string LayoutExcerpt(const std::string& value) {
    constexpr size_t kLongest = 40;
    // The dots count towards the limit: a value of 41 characters becomes its first 37 plus three
    // dots, 40 in all.
    return value.size() <= kLongest ? value : value.substr(0, kLongest - 3) + "...";
}

} // namespace

void LayoutError(int line, const char* why, ...) {
    va_list arguments;
    va_start(arguments, why);
    std::string text = FormatText("Invalid stored layout at line %d: ", line);
    text += FormatTextV(why, arguments);
    va_end(arguments);
    throw Exception(text);
}

void LayoutValueError(const LayoutProperty& property, const char* problem, ...) {
    va_list arguments;
    va_start(arguments, problem);
    const std::string text = FormatTextV(problem, arguments);
    va_end(arguments);
    // The problem is formatted beforehand and passed on as an argument, as are the name and value,
    // so a percent sign in the stored text is not taken for a conversion.
    LayoutError(property.line, "%s = %s is %s", property.name.c_str(),
                LayoutExcerpt(property.value).c_str(), text.c_str());
}

// Compares the whole dotted name, case included. The pointer refers to an element of properties
// and becomes invalid when that vector reallocates or the object goes away.
const LayoutProperty* LayoutObject::Find(const std::string& property) const {
    for (const auto& entry : properties)
        if (entry.name == property)
            return &entry;
    return nullptr;
}

LayoutObject ParseLayout(std::string_view stored) {
    if (stored.size() > kMaxLayoutBytes)
        throw Exception(FormatText("Invalid stored layout: it holds %u bytes, more than %u",
                                   static_cast<unsigned>(stored.size()),
                                   static_cast<unsigned>(kMaxLayoutBytes)));
    // Editors and resource tools may pad with NULs; text after a NUL is damage.
    std::string text(stored);
    const auto nul = text.find('\0');
    if (nul != std::string::npos) {
        if (text.find_first_not_of('\0', nul) != std::string::npos)
            LayoutError(1 + static_cast<int>(std::count(text.data(), text.data() + nul, '\n')),
                        "a NUL character inside the text");
        text.resize(nul);
    }

    int lineNumber = 0;
    std::vector<LayoutObject> open; // the objects whose "end" is still to come
    LayoutObject root;
    bool haveRoot = false;

    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        // Viewed as unsigned, bytes from 0x80 up pass this test. As negative chars they would fall
        // below 0x20 and non-ASCII text would be refused.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                LayoutError(lineNumber, "a control character (code %d)", static_cast<int>(c));
        if (line.empty() || line[0] == ';')
            continue;
        // An empty stack after a root was stored means the tree is complete. Blank lines and
        // comments were skipped above, so they may still follow, but a second root may not.
        if (haveRoot && open.empty())
            LayoutError(lineNumber, "text after the end of the root object");
        if (line.rfind("object ", 0) == 0) {
            LayoutObject object;
            if (!SplitObjectLine(line, object.name, object.className))
                LayoutError(lineNumber, "expected 'object Name: Class'");
            // Bounded here, so no later recursion over the tree goes deeper.
            if (open.size() >= static_cast<size_t>(kMaxLayoutNesting))
                LayoutError(lineNumber, "objects nested more than %d deep", kMaxLayoutNesting);
            object.line = lineNumber;
            open.push_back(std::move(object));
            continue;
        }
        if (line == "end") {
            if (open.empty())
                LayoutError(lineNumber, "end without object");
            // The finished object must be moved out before the pop destroys its slot; after the
            // pop, the top of the stack is its parent. Children are thus attached at their own
            // "end", which keeps siblings in the order of the text.
            LayoutObject done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(done);
                haveRoot = true;
            } else {
                open.back().children.push_back(std::move(done));
            }
            continue;
        }
        // The first equals sign divides the line, so a value may contain others: Caption = 'a=b'
        // gives the name Caption and the value 'a=b', quotes included.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            LayoutError(lineNumber, "expected 'Name = Value'");
        if (open.empty())
            LayoutError(lineNumber, "a property outside any object");
        LayoutProperty property{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)),
                                lineNumber};
        if (property.name.empty())
            LayoutError(lineNumber, "a property without a name");
        if (!IsPropertyName(property.name))
            LayoutError(lineNumber, "the property name %s is not a name",
                        LayoutExcerpt(property.name).c_str());
        if (property.value.empty())
            LayoutError(lineNumber, "the property %s has no value", property.name.c_str());
        if (open.back().properties.size() >= kMaxLayoutProperties)
            LayoutError(lineNumber, "the object %s has more than %u properties",
                        open.back().name.c_str(), static_cast<unsigned>(kMaxLayoutProperties));
        if (open.back().Find(property.name))
            LayoutError(lineNumber, "the property %s of %s is given twice", property.name.c_str(),
                        open.back().name.c_str());
        open.back().properties.push_back(std::move(property));
    }
    // Names the innermost unfinished object, with the number of the last line read.
    if (!open.empty())
        LayoutError(lineNumber, "the object %s has no end", open.back().name.c_str());
    if (!haveRoot)
        LayoutError(std::max(lineNumber, 1), "no object");
    return root;
}

LayoutObject ReadLayoutResource(HINSTANCE instance, const std::string& className) {
    const ResourceBytes resource = RequireResourceBytes(instance, className, RT_RCDATA);
    return ParseLayout(
        std::string_view(reinterpret_cast<const char*>(resource.data), resource.size));
}

int LayoutInt(const LayoutProperty& property, int minimum, int maximum) {
    const std::string& text = property.value;
    // A leading minus is the only sign accepted; a plus or a blank fails the digit test. A minus
    // alone leaves no digits and is refused here.
    size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size())
        LayoutValueError(property, "not a whole number");
    // Saturates well beyond any int instead of wrapping, so that a long row
    // of digits is reported as out of range.
    long long magnitude = 0;
    for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at])))
            LayoutValueError(property, "not a whole number");
        // Once the magnitude reaches 2 to the 40th, further digits are still checked but no longer
        // added. The largest result stays near 11 * 10^12, which a long long holds and can negate,
        // and which lies outside the range of int.
        if (magnitude < (1LL << 40))
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    const long long value = text[0] == '-' ? -magnitude : magnitude;
    if (value < minimum || value > maximum)
        LayoutValueError(property, "out of range: it must be from %d to %d", minimum, maximum);
    return static_cast<int>(value);
}

int LayoutPosition(const LayoutProperty& property) {
    return LayoutInt(property, -kMaxCoordinate, kMaxCoordinate);
}

int LayoutSize(const LayoutProperty& property, int minimum) {
    return LayoutInt(property, minimum, kMaxCoordinate);
}

std::string LayoutString(const LayoutProperty& property) {
    const std::string& value = property.value;
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'')
        LayoutValueError(property, "not a quoted text");
    std::string result;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\'') {
            // Inside the quotes a quote stands doubled.
            if (i + 2 >= value.size() || value[i + 1] != '\'')
                LayoutValueError(property, "not a quoted text");
            ++i;
        }
        result += value[i];
    }
    return result;
}

bool LayoutBool(const LayoutProperty& property) {
    // The spelling must match exactly; true or TRUE raises an error.
    if (property.value == "True")
        return true;
    if (property.value == "False")
        return false;
    LayoutValueError(property, "neither True nor False");
}

std::string LayoutIdentifier(const LayoutProperty& property) {
    if (!IsIdentifier(property.value))
        LayoutValueError(property, "not a name");
    return property.value;
}

// Gives the names in stored order and keeps duplicates; whether a name is known is left to the
// caller. [a, b] yields a and b, while [] and [ ] yield an empty list.
std::vector<std::string> LayoutSet(const LayoutProperty& property) {
    const std::string& value = property.value;
    if (value.size() < 2 || value.front() != '[' || value.back() != ']')
        LayoutValueError(property, "not a [set]");
    std::vector<std::string> members;
    const std::string inside = Trim(value.substr(1, value.size() - 2));
    if (inside.empty())
        return members;
    for (size_t start = 0;;) {
        const size_t comma = inside.find(',', start);
        const std::string member =
            Trim(inside.substr(start, comma == std::string::npos ? comma : comma - start));
        // An empty member fails here too, so [a,] and [a,,b] raise an error instead of dropping
        // the gap.
        if (!IsIdentifier(member))
            LayoutValueError(property, "not a [set] of names");
        members.push_back(member);
        if (comma == std::string::npos)
            return members;
        start = comma + 1;
    }
}

} // namespace framework
