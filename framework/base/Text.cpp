#include "framework/base/Text.h"

#include <windows.h>

#include <cctype>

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

namespace {

void AppendUnsigned(std::string& text, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text += digits[--count];
}

} // namespace

std::string FormatTextV(const char* pattern, va_list arguments) {
    std::string text;
    for (const char* at = pattern; *at; ++at) {
        if (*at != '%' || at[1] == '\0') {
            text += *at;
            continue;
        }
        switch (*++at) {
        case 's':
            text += va_arg(arguments, const char*);
            break;
        case 'd': {
            const int value = va_arg(arguments, int);
            if (value < 0)
                text += '-';
            AppendUnsigned(text, value < 0 ? 0u - static_cast<unsigned>(value)
                                           : static_cast<unsigned>(value));
            break;
        }
        case 'u':
            AppendUnsigned(text, va_arg(arguments, unsigned));
            break;
        default:
            text += *at;
        }
    }
    return text;
}

std::string FormatText(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = FormatTextV(pattern, arguments);
    va_end(arguments);
    return text;
}

} // namespace framework
