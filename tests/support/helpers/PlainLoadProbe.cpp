// The control for the DLL-search test: a program without the framework, in the
// same folder, loads the DLL beside it with the system's default search, and
// reports planted-dll-loaded as the test build does (ProbeReport.h).
#include <windows.h>

#include "ProbeReport.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    probe::Report report;
    report.Add(probe::kPlantedLoaded, ::LoadLibraryW(probe::kPlantedDll) != nullptr);
    report.Write();
    return 0;
}
