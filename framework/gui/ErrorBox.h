#pragma once
// The standard error box and the guard that reports to it: every failure the
// program shows goes through here.

#include <windows.h>

namespace framework {

// Reports the failure being handled in the standard error box; called only
// from inside a catch block. Never fails itself. This is the report of a
// failure inside the running program: the abort failure is dropped and a
// mouse capture cancelled first. WinMain's own handler (app/Program.h) shows
// every failure of the framework's kind, the abort too, as start-up has no
// handler to leave quietly.
void ReportCurrentFailure() noexcept;
// The owner of the error box installs the report: the application object,
// before it creates its window. Until then a plain box says what happened.
// A pointer, not a call: the report needs the application window and title,
// and the application object is a window object (Window.h), whose procedure
// runs RunGuarded; calling it from here would tie this tier to the one above
// it, both ways.
using FailureReport = void (*)() noexcept;
void SetFailureReport(FailureReport report) noexcept;

// The one guard around everything that handles a message: each window
// procedure, and whatever the message loop runs itself (dialog keys,
// mnemonics, clicks). A failure that escapes body goes to the error box and
// the caller goes on. No failure may cross a system callback: a 32-bit
// program on 64-bit Windows must not let an exception leave one.
template <typename Body> void RunGuarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportCurrentFailure();
    }
}

// Shows message (ANSI, given its full stop here) in a modal error box owned
// by owner, on the monitor of the window that was active, with every other
// visible window of this thread disabled until it closes; the activation then
// goes back where it was. Where even the text cannot be made, a plain box
// built without allocating says it.
void ShowErrorBox(HWND owner, const wchar_t* caption, const char* message) noexcept;

} // namespace framework
