#include "framework/Accelerator.h"

#include <cctype>

namespace framework {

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

} // namespace framework
