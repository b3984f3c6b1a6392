#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/Exceptions.h"
#include "framework/gui/Forms.h"
#include "framework/gui/Window.h"

namespace framework {

// The one application object of the process. It exists before WinMain runs,
// with its hidden application window, which owns every form and carries the
// only taskbar button, and it is freed during the process exit.
// Built during static initialisation, as it must exist before WinMain, after app/EarlyStart.cpp's
// DLL-search restriction (priority 101): StartupOrder.DllSearchIsRestrictedBeforeTheFirstWindow.
class TApplication : public WindowObject, public TFormOwner {
  public:
    TApplication();
    ~TApplication() override;

    HWND Handle() const override { return WindowObject::Handle(); }
    TForm* MainForm() const { return mainForm_; }

    // Raises what failed while the application object was built (during static
    // initialisation, where nothing can show it), so that WinMain's handler
    // shows it like any other start-up failure.
    void Initialize() {
        if (*startupFailure_)
            throw Exception(startupFailure_);
    }

    // Constructs a form owned by the application and stores it in reference;
    // the first one becomes the main form, its window created at once, hidden.
    // On a failure anywhere, reference is empty again, the main form and the
    // form list are as they were, and the failure goes on.
    template <typename Form> void CreateForm(Form*& reference) {
        reference = nullptr;
        auto form = std::make_unique<Form>(this);
        reference = form.get();
        try {
            AddForm(std::move(form));
        } catch (...) {
            reference = nullptr;
            throw;
        }
    }

    // Shows the main form as the start-up show command says, then serves the
    // message loop until the quit message arrives.
    void Run();
    void Terminate();

    // The standard report of the failure being handled, from inside a catch
    // block: the abort failure is dropped, any other shown. Neither can fail:
    // at worst a plain error box is shown.
    void HandleCurrentException() noexcept;
    void ShowException(const std::exception& failure) noexcept;

    void FormVisibilityChanged() override;
    void EndSession() override;
    // Minimises the application window alone: the taskbar button stays, the
    // forms go. Also what a minimise of the main form does.
    void Minimize();

    // The one form is the main form: its close ends the loop (the window
    // stays as it is), its minimise is the application's (the taskbar button
    // stays and restores it), and with its window gone for good the program
    // ends as after a close.
    void FormCloseAsked(TForm&) override { Terminate(); }
    void FormMinimizeAsked(TForm&) override { Minimize(); }
    void FormWindowLost(TForm&) override { Terminate(); }

  protected:
    // The messages the application window answers, each to its handler.
    Answer HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Another process destroyed the application window (made it a child of
    // one of its own windows): the program ends as after a close.
    void WindowDestroyed() override;

  private:
    friend struct TestingAccess; // framework/gui/Testing.h

    void CreateApplicationWindow();
    void PreRegisterClass(WNDCLASSEXW& windowClass) override;

    // All or nothing: a failure leaves the list and the main form as they were.
    void AddForm(std::unique_ptr<TForm> form);
    void ShowErrorText(const char* message) noexcept;
    void CancelMouseCapture() noexcept;
    bool ProcessMessage(); // false once the quit message has come
    // Offers a keyboard message to the dialog keys of the form it is meant
    // for, which may click a button; true when the form took it.
    bool OfferToDialogKeys(const MSG& message);
    void Restore();
    HWND MainFormWindow() const { return mainForm_ ? mainForm_->Handle() : nullptr; }
    Answer OnSysCommand(UINT command);
    Answer OnClose();
    Answer OnActivate(UINT state);
    // Hides the owned pop-ups and destroys the forms, newest first.
    void RunExitProcedure();

    // The executable's file name up to its first ".", every character after
    // the first in lower case.
    std::wstring title_;
    HICON icon_ = nullptr; // loaded with LoadIcon: shared, never destroyed
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool minimized_ = false;
    bool exiting_ = false; // the exit procedure has begun
    // The text of what failed while the application object was built, or
    // empty; kept in place, as nothing may fail while it is kept.
    char startupFailure_[256] = "";
};

extern TApplication* Application;

} // namespace framework
