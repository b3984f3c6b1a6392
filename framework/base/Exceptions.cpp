#include <windows.h>

#include "framework/base/Exceptions.h"

namespace framework {

void RaiseLastError(const char* what, const char* name) {
    // Read first: building the text may make calls of its own.
    const DWORD code = ::GetLastError();
    throw EOSError(std::string(what) + name, code);
}

} // namespace framework
