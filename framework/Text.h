#pragma once

#include <string>

namespace framework {

// The program's texts are ANSI; windows are Unicode so that a file name in any
// script shows as spelled.
std::wstring WideFromAnsi(const std::string& text);

} // namespace framework
