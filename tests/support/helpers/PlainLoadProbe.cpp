// The control for the DLL-search test: a program without the framework, in the
// same folder, loads the DLL beside it with the system's default search.
#include <windows.h>

#include "ProbeReport.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HMODULE planted = ::LoadLibraryW(probe::kPlantedDll);
    return probe::kReported + (planted ? probe::kLoaded : 0);
}
