// A DLL that lies beside the test builds only, as a planted one would in a
// Downloads folder. It does nothing: whether it loads is the whole test.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
