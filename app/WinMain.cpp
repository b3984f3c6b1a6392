// The program's entry. The application object and its hidden window already
// exist when the start-up code calls WinMain.
#include <windows.h>

#include <exception>

#include "framework/gui/Application.h"
#include "framework/gui/ErrorBox.h"
#include "ui/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using framework::Application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& failure) {
        // The framework's failures and the library's (out of memory) alike:
        // shown, and this end too has status 0.
        Application->ShowException(failure);
    } catch (...) {
        // Nothing the program throws is of another kind; should anything be,
        // it is still shown and the end still has status 0.
        framework::ReportCurrentFailure();
    }
    // Every way out ends with status 0.
    return 0;
}
