#include "framework/base/Exceptions.h"

namespace framework {

// Out of line: every check shares this one throw.
void RaiseFailure(const char* what, const char* name) {
    throw Exception(std::string(what) + name);
}

} // namespace framework
