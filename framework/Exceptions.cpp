/*
 * Fills a one-argument message pattern through FormatText; the pattern may use one %s.
 */
#include "framework/Exceptions.h"

#include "framework/Format.h"

namespace framework {

std::string FormatMessageText(const char* pattern, const std::string& argument) {
    return FormatText(pattern, argument.c_str());
}

} // namespace framework
