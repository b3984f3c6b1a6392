#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace framework {

// The program's texts are ANSI; windows are Unicode so that a file name in any
// script shows as spelled.
std::wstring WideFromAnsi(const std::string& text);

// The application title: the file name of path up to its FIRST ".", at most
// 255 characters, every character after the first in lower case. The path is
// taken wide, as Windows spells it, so no code-page conversion is needed and
// a name in any script survives.
std::wstring TitleFromPath(const std::wstring& path);

// The error box appends a full stop when the text is not empty and the code of
// its last character is greater than that of ".": letters, digits, ":" and "?"
// get one; "'", "!" and ")" do not.
bool NeedsFullStop(std::string_view text) noexcept;
std::string WithFullStop(std::string text);

// The letter after the first lone "&" of a caption, upper-cased: the key that
// clicks the control. "&&" stands for a plain ampersand. 0 when there is none.
char AcceleratorOf(const std::string& caption);

// Fills a message pattern as the C runtime's printf does; the compiler checks
// each call against the conversions msvcrt knows (no %zu). A null %s gives
// "(null)".
__attribute__((format(ms_printf, 1, 2))) std::string FormatText(const char* pattern, ...);
__attribute__((format(ms_printf, 1, 0))) std::string FormatTextV(const char* pattern,
                                                                 va_list arguments);

} // namespace framework
