#include "framework/Exceptions.h"

namespace framework {

std::string FormatMessageText(const char* pattern, const std::string& argument) {
    std::string text(pattern);
    std::string::size_type at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

} // namespace framework
