/*
 * Turns the text form of a stored layout into a tree of LayoutObject and converts property texts
 * to values. ReadLayoutResource fetches the bytes and hands them to ParseLayout, which keeps each
 * value as trimmed text. LayoutInt, LayoutString and LayoutBool interpret such text later, when a
 * caller asks for it.
 */
#include "framework/Layout.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "framework/Exceptions.h"

namespace framework {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void Malformed(int line, const std::string& why) {
    throw Exception("Invalid stored layout at line " + std::to_string(line) + ": " + why);
}

} // namespace

// Searches in stored order, so the first of duplicate names wins. The pointer is good only while
// properties stays unchanged.
const std::string* LayoutObject::Find(const std::string& property) const {
    for (const auto& entry : properties)
        if (entry.first == property)
            return &entry.second;
    return nullptr;
}

LayoutObject ParseLayout(const std::string& text) {
    int lineNumber = 0;
    // Used as a stack: the back is the innermost object, which receives properties and finished
    // children. An object moves into its parent only at its own end.
    std::vector<LayoutObject> open; // the objects whose "end" is still to come
    LayoutObject root;
    bool haveRoot = false;

    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        // Steps past the newline; after a last line without one, start exceeds the size and the
        // loop ends.
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == ';')
            continue;
        if (line.rfind("object ", 0) == 0) {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                Malformed(lineNumber, "object without a class");
            if (haveRoot && open.empty())
                Malformed(lineNumber, "a second root object");
            LayoutObject object;
            // 7 is the length of "object ", so "object Form1: TForm1" gives the name Form1 and the
            // class TForm1.
            object.name = Trim(line.substr(7, colon - 7));
            object.className = Trim(line.substr(colon + 1));
            open.push_back(std::move(object));
            continue;
        }
        if (line == "end") {
            if (open.empty())
                Malformed(lineNumber, "end without object");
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
        // Splits at the first '=', so a value may itself contain one.
        const auto equals = line.find('=');
        if (equals == std::string::npos || open.empty())
            Malformed(lineNumber, "expected 'Name = Value'");
        open.back().properties.emplace_back(Trim(line.substr(0, equals)),
                                            Trim(line.substr(equals + 1)));
    }
    // Text that is empty or holds only comments also ends here, since it never sets haveRoot.
    if (!open.empty() || !haveRoot)
        Malformed(lineNumber, "unterminated object");
    return root;
}

LayoutObject ReadLayoutResource(HINSTANCE instance, const std::string& className) {
    HRSRC resource = ::FindResourceA(instance, className.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
    HGLOBAL loaded = resource ? ::LoadResource(instance, resource) : nullptr;
    const char* data = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    if (!data)
        throw EResNotFound(FormatMessageText("Resource %s not found", className));
    // The length comes from the resource, not from a terminating null.
    return ParseLayout(std::string(data, ::SizeofResource(instance, resource)));
}

int LayoutInt(const std::string& value) {
    char* end = nullptr;
    const long result = std::strtol(value.c_str(), &end, 10);
    // An empty value also leaves end at the terminator, so it needs its own test; "12px" stops at
    // the p and is refused.
    if (value.empty() || *end != '\0' || result < INT_MIN || result > INT_MAX)
        throw Exception("Invalid integer in stored layout: " + value);
    return static_cast<int>(result);
}

std::string LayoutString(const std::string& value) {
    if (value.size() < 2 || value.front() != '\'' || value.back() != '\'')
        throw Exception("Invalid string in stored layout: " + value);
    std::string result;
    // The bounds leave out the enclosing quotes. A doubled quote is copied once and its twin
    // skipped, so 'it''s' yields it's; the i + 2 test keeps the closing quote from counting as a
    // twin.
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        result += value[i];
        if (value[i] == '\'' && i + 2 < value.size() && value[i + 1] == '\'')
            ++i;
    }
    return result;
}

bool LayoutBool(const std::string& value) {
    if (value == "True")
        return true;
    if (value == "False")
        return false;
    throw Exception("Invalid boolean in stored layout: " + value);
}

} // namespace framework
