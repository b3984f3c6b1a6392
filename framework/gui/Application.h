#pragma once

#include <windows.h>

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
class TApplication : public WindowObject, public TFormOwner {
  public:
    TApplication();
    ~TApplication() override;

    // The executable's file name up to its first ".", every character after
    // the first in lower case.
    const std::wstring& Title() const { return title_; }
    HICON Icon() const { return icon_; }
    HWND Handle() const override { return WindowObject::Handle(); }
    TForm* MainForm() const override { return mainForm_; }
    bool Terminated() const { return terminated_; }

    void Initialize() {}

    size_t FormCount() const { return forms_.size(); }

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
    void Terminate() override;

    // The standard report of a failure that escaped a message's handling.
    // None of them can fail: at worst a plain error box is shown.
    void HandleException(const Exception& failure) noexcept;
    void ShowException(const Exception& failure) noexcept;
    // The same for the failure being handled; only from inside a catch block.
    void HandleCurrentException() noexcept;
    // Placement hooks of error boxes still installed: one per open box.
    static int PlacementHooksInstalled() noexcept;

    void FormVisibilityChanged() override;
    void EndSession() override;

    // The show command the start-up information carries, else SW_SHOWDEFAULT.
    static int StartupShowCommand();

  protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // All or nothing: a failure leaves the list and the main form as they were.
    void AddForm(std::unique_ptr<TForm> form);
    void ShowErrorText(const char* message) noexcept;
    void CancelMouseCapture() noexcept;
    bool ProcessMessage(); // false once the quit message has come
    bool IsKeyMessage(const MSG& message);
    void Minimize();
    void Restore();
    // Hides the owned pop-ups and destroys the forms, newest first.
    void RunExitProcedure();

    std::wstring title_;
    HICON icon_ = nullptr; // loaded with LoadIcon: shared, never destroyed
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool minimized_ = false;
    bool exiting_ = false; // the exit procedure has begun
};

extern TApplication* Application;

} // namespace framework
