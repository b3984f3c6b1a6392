#pragma once
// The program from its start-up to its end: the whole of WinMain's work, and
// of the test build that runs the program as it is. Inline, so that WinMain
// is this body itself.
#include <exception>

#include "framework/gui/Application.h"
#include "framework/gui/ErrorBox.h"
#include "ui/MainForm.h"

// Builds the main form, runs the message loop until the program ends, and
// shows any failure that escapes them. Every way out returns 0.
// Not the guard's report (ReportCurrentFailure in framework/gui/ErrorBox.h):
// this handler shows every failure of the framework's kind, the abort failure
// too, and cancels no mouse capture; what reaches it ended the start-up or
// the loop, not a handler that may leave quietly.
inline int RunProgram() noexcept {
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
    return 0;
}
