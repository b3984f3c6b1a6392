#pragma once
// Who has the keyboard focus and who is activated: a form's tab order and the
// control it remembers, what a control's focus, enabling, disabling and
// destruction do, what the form's activation, focus and enabling do, and who
// takes the activation while a box is open. The form, its buttons, the dialog
// keys and the application all ask here.

#include <windows.h>

#include <vector>

#include "framework/gui/Controls.h"
#include "framework/gui/Window.h"

namespace framework {

// The focus of one form. The form passes on the activation, focus and enable
// messages of its window; each control reports its own.
class TFocus {
  public:
    // form is where the controls report, window its window, controls every
    // control of the form in creation order, as the form reads them.
    TFocus(const TControlContainer& form, const WindowObject& window,
           const std::vector<TControl*>& controls)
        : form_(form), window_(window), controls_(controls) {}

    // The control that has, or last had, the focus: it keeps the default look.
    TWinControl* ActiveControl() const { return activeControl_; }
    // The form's control that has the keyboard focus now, or null.
    TWinControl* FocusedControl() const { return ControlOf(::GetFocus(), &form_); }
    HWND FormWindow() const { return window_.Handle(); }
    const std::vector<TControl*>& Controls() const { return controls_; }

    void ControlFocused(TWinControl* control);
    // Disabled from anywhere: the focus must not stay on it.
    void ControlDisabled(TWinControl* control);
    // The system destroyed its window: the form goes on without it.
    void ControlDestroyed(TWinControl* control);
    // Enabled again: it takes the focus if no control has it.
    void ControlEnabled(TWinControl* control);

    // The form's window was activated (not minimised): the focus goes to the
    // remembered control, at first to the first in tab order. Under a box the
    // box takes the activation. False when the focus stayed with the window.
    bool FormActivated(HWND applicationWindow);
    // The form's window got the focus: true when the remembered control took it.
    bool FormFocused();
    // The form's window was enabled again: the activation or the focus comes back.
    void FormEnabled(HWND applicationWindow);

    // Tab and the arrows: the focus to the next or previous control in tab order.
    void SelectNext(TWinControl* from, bool forward);

  private:
    // The controls that can take the focus, in tab order.
    std::vector<TWinControl*> TabList() const;
    // The focus goes to the first control in tab order that can take it.
    void FocusFirstControl();
    // The focus is on one of the form's controls that can take it.
    bool FocusOnEnabledControl() const;

    const TControlContainer& form_;
    const WindowObject& window_;
    const std::vector<TControl*>& controls_;
    TWinControl* activeControl_ = nullptr;
};

// The window that should be active while the application's windows are
// shown: the innermost open box of the application window, else the form,
// if it can take it; null while neither can. Never a form under a box, even
// while the box is hidden.
HWND WindowToActivate(HWND applicationWindow, HWND form);
// Activates that window, if there is one.
void HandActivationOn(HWND applicationWindow, HWND form);
// The open box of the application window, the innermost when boxes nest; null if none.
HWND OpenBox(HWND applicationWindow);

} // namespace framework
