/*
 * Expands %s, %d and %u into a string in a single pass: FormatText gathers its variable arguments
 * and FormatTextV walks the pattern, taking them in order.
 */
#include "framework/Format.h"

namespace framework {

namespace {

void AppendUnsigned(std::string& text, unsigned value) {
    // Ten digits hold the largest 32-bit value, 4294967295. They come out lowest first, so the
    // second loop appends them backwards.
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
        // A % that ends the pattern has no directive and is copied as it stands.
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
            // Negating as unsigned keeps the lowest int defined: -2147483648 becomes 2147483648.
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
