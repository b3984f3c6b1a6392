#pragma once

#include <cstdarg>
#include <string>

namespace framework {

// Fills a message pattern: %s takes a const char*, %d an int, %u an unsigned,
// %% is a percent sign. One small routine instead of a chain of string
// additions at every place that reports damage keeps the program small.
__attribute__((format(gnu_printf, 1, 2))) std::string FormatText(const char* pattern, ...);
std::string FormatTextV(const char* pattern, va_list arguments);

} // namespace framework
