#include "framework/base/Text.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace framework {

std::wstring WideFromAnsi(const std::string& text) {
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(length, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], length);
    return wide;
}

std::wstring TitleFromPath(const std::wstring& path) {
    std::wstring title = path.substr(path.rfind(L'\\') + 1);
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 255)
        title.resize(255);
    // The user's locale, as the system's own lower-casing of window texts;
    // KERNEL32 only, so the rule needs no window library.
    if (title.size() > 1) {
        const std::wstring rest = title.substr(1);
        ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, rest.data(),
                       static_cast<int>(rest.size()), &title[1], static_cast<int>(rest.size()));
    }
    return title;
}

bool NeedsFullStop(std::string_view text) noexcept {
    return !text.empty() && static_cast<unsigned char>(text.back()) > '.';
}

std::string WithFullStop(std::string text) {
    if (NeedsFullStop(text))
        text += '.';
    return text;
}

char AcceleratorOf(const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] != '&')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
        ++i; // "&&" is a plain ampersand
    }
    return 0;
}

std::string FormatTextV(const char* pattern, va_list arguments) {
    // msvcrt's own routine, retried with more room while the text does not
    // fit (it answers -1 then). Its _vscprintf would be an emulation linked
    // into the program, and the library's printf is larger still.
    constexpr size_t kLongest = 16 * 1024 * 1024; // beyond this the text is cut
    std::string text(256, '\0');
    for (;;) {
        va_list attempt;
        va_copy(attempt, arguments);
        const int length = ::_vsnprintf(&text[0], text.size(), pattern, attempt);
        va_end(attempt);
        if (length >= 0 && static_cast<size_t>(length) < text.size()) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
        if (text.size() >= kLongest) {
            text.resize(::strnlen(text.data(), text.size()));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

std::string FormatText(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = FormatTextV(pattern, arguments);
    va_end(arguments);
    return text;
}

} // namespace framework
