// The program's entry. The application object and its hidden window already
// exist when the start-up code calls WinMain.
#include <windows.h>

#include "app/Program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return RunProgram();
}
