// The program's entry. The application object and its hidden window already
// exist when the start-up code calls WinMain.
#include <windows.h>

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "ui/MainForm.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using framework::Application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
    }
    // Every way out ends with status 0.
    return 0;
}
