// Another program that takes a window of the program under test into a window
// of its own, then lets go of it the hard way:
//   e2e_foreign_parent WINDOW destroy   destroys its window, the taken one in it
//   e2e_foreign_parent WINDOW end       ends, leaving its windows to the system
// WINDOW is the handle in decimal. Exit code 0 once the window was taken, 1 if
// it could not be, 2 for other arguments.
#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const bool destroy = std::strcmp(argv[2], "destroy") == 0;
    if (!destroy && std::strcmp(argv[2], "end") != 0)
        return 2;
    HWND taken = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(argv[1], nullptr, 10)));
    if (!::IsWindow(taken))
        return 1;
    HWND own = ::CreateWindowExW(0, L"STATIC", L"foreign parent", WS_POPUP, 0, 0, 400, 300, nullptr,
                                 nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!own)
        return 1;
    // Shown without taking the activation from the program.
    ::ShowWindow(own, SW_SHOWNA);
    ::SetParent(taken, own);
    if (::GetAncestor(taken, GA_PARENT) != own)
        return 1;
    if (destroy)
        ::DestroyWindow(own);
    // Ending destroys what is left: the system's doing, not this program's.
    return 0;
}
