/*
 * Prepares texts for display: ANSI text is widened through the system's code page, a path is
 * reduced to an application title, and a message gets its closing full stop.
 */
#include "framework/Text.h"

#include <windows.h>

namespace framework {

std::wstring WideFromAnsi(const std::string& text) {
    if (text.empty())
        return {};
    // The first call measures and the second fills; with an explicit length, no terminating null
    // is counted.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(length, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), &wide[0], length);
    return wide;
}

std::wstring TitleFromPath(const std::wstring& path) {
    // Without a backslash rfind gives npos, and npos + 1 wraps to 0, keeping the whole path.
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
    // As unsigned, characters above 127 compare greater than '.' instead of turning negative.
    return !text.empty() && static_cast<unsigned char>(text.back()) > '.';
}

std::string WithFullStop(std::string text) {
    if (NeedsFullStop(text))
        text += '.';
    return text;
}

} // namespace framework
