#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/base/FormProperties.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Handles.h"
#include "framework/gui/Window.h"

namespace framework {

class TForm;

// What a form asks of the application that owns it.
class TFormOwner {
  public:
    virtual HWND Handle() const = 0;
    virtual void Terminate() = 0;
    virtual void EndSession() = 0;
    virtual void FormVisibilityChanged() = 0;
    virtual void Minimize() = 0;
    // Activates the window that should be active: a form disabled under a box
    // passes its activation to the box, a form enabled again takes it back.
    virtual void HandActivationOn() = 0;

  protected:
    ~TFormOwner() = default;
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window built from a stored layout: a fixed single border with
// only the system menu, the button-face background, one font for every
// control, graphic controls painted in creation order, and dialog keyboard
// handling over its buttons.
class TForm : public TComponent, public WindowObject, public TControlContainer {
  public:
    ~TForm() override;

    COLORREF FontColor() const override;

    void CreateHandle();
    void DestroyHandle();
    void Show();
    void ShowMaximized();
    bool Visible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state) { windowState_ = state; }

    TWinControl* ActiveControl() const override { return activeControl_; }
    void ControlFocused(TWinControl* control) override;
    void ControlDisabled(TWinControl* control) override;
    void ControlDestroyed(TWinControl* control) override;
    void ControlEnabled(TWinControl* control) override;

    // Offered every keyboard message for this window before it is translated:
    // takes it as a dialog key or mnemonic, which may click a button, and
    // then returns true (framework/gui/DialogKeys.cpp).
    bool TryDialogKey(const MSG& message);

  protected:
    // className names both the stored layout resource and the window class.
    TForm(TFormOwner* owner, std::string className);

    // Reads the stored layout: the form's own properties, then each listed
    // control's, binding events from the table. Scales for the display after.
    void ReadStoredLayout(const std::vector<TControl*>& controls, const EventTable& events);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void WindowDestroyed() override;
    void PreRegisterClass(WNDCLASSEXW& windowClass) override;

  private:
    void ScaleToDisplay();
    void Paint();
    void CenterOnScreen();
    void ShowInState(TWindowState state, int showCommand);
    // The focus goes to the first control in tab order that can take it.
    void FocusFirstControl();
    // Tab and the arrows: the focus to the next or previous control in tab order.
    void SelectNext(TWinControl* from, bool forward);
    std::vector<TWinControl*> TabList() const;
    TWinControl* ControlOf(HWND hwnd) const;
    // The focus is on one of our buttons that can take it.
    bool FocusOnEnabledControl() const;
    TBitBtn* ButtonOf(HWND hwnd) const;
    // A button that a key may click: enabled and visible, in an enabled form.
    bool Clickable(TBitBtn* button) const;
    void SetIcon();

    TFormOwner* owner_;
    std::string className_;
    // As the stored layout gives them; the font height and the client size
    // are scaled for the display once the layout is read.
    FormProperties properties_;
    bool shownBefore_ = false;
    TWindowState windowState_ = TWindowState::wsNormal;
    std::vector<TControl*> controls_;
    TWinControl* activeControl_ = nullptr;
    UniqueFont font_;
    UniqueIcon icon_;
};

} // namespace framework
