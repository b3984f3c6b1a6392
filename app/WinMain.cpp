// The program's entry. The application object and its hidden window already
// exist when the start-up code calls WinMain.
#include <windows.h>

#include "framework/gui/Application.h"
#include "framework/base/Exceptions.h"
#include "ui/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using framework::Application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
    } catch (...) {
        // Out of memory, the one library failure that is not the framework's
        // kind: shown the same way, so that this end too has status 0.
        framework::ReportCurrentFailure();
    }
    // Every way out ends with status 0.
    return 0;
}
