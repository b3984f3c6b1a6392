// What the process does before any other code of its own runs, the
// application object's construction among it.
#include <windows.h>

namespace {

// Stops DLL planting: a DLL that the program or a system DLL loads by name
// at run time is looked for in System32 only, never in the executable's
// folder (typically Downloads) or the current one. Resolved at run time, so
// the program still starts where the function is missing (Vista, Windows 7
// without KB2533623); there at least the current folder leaves the search.
void RestrictDllSearchToSystem() {
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (!setDefaultDllDirectories || !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        ::SetDllDirectoryW(L"");
}

// The earliest priority a program may take: this runs before every
// initialiser of default priority, so before the application object
// (framework/gui/Application.cpp) creates its window during static
// initialisation. An object file of its own, linked whole into every build of
// the program (app/CMakeLists.txt): nothing refers to it, so from an archive
// the linker would leave it out.
__attribute__((constructor(101))) void RestrictDllSearchFirst() {
    RestrictDllSearchToSystem();
}

} // namespace
