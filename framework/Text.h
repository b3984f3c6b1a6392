#pragma once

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

} // namespace framework
