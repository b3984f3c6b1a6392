#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/base/FormProperties.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Focus.h"
#include "framework/gui/Handles.h"
#include "framework/gui/Window.h"

namespace framework {

class TForm;

// What a form asks of the application that owns it.
class TFormOwner {
  public:
    virtual HWND Handle() const = 0;
    virtual void EndSession() = 0;
    virtual void FormVisibilityChanged() = 0;
    // What the program's own rule makes of a form's close, its minimise and
    // the loss of its window (the one form is the main form: Application.h).
    virtual void FormCloseAsked(TForm& form) = 0;
    virtual void FormMinimizeAsked(TForm& form) = 0;
    virtual void FormWindowLost(TForm& form) = 0;

  protected:
    ~TFormOwner() = default;
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window built from a stored layout: a fixed single border with
// only the system menu, the button-face background, one font for every
// control, graphic controls painted in creation order, and a focus over its
// buttons (Focus.h) that the dialog keys move (DialogKeys.h).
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

    TFocus& Focus() override { return focus_; }
    void ControlDestroyed(TWinControl* control) override { focus_.ControlDestroyed(control); }

  protected:
    // className names both the stored layout resource and the window class.
    TForm(TFormOwner* owner, std::string className);

    // Reads the stored layout: the form's own properties, then each listed
    // control's, binding events from the table. Scales for the display after.
    void ReadStoredLayout(const std::vector<TControl*>& controls, const EventTable& events);

    // The messages the form answers, each to its handler below.
    Answer HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void WindowDestroyed() override;
    void PreRegisterClass(WNDCLASSEXW& windowClass) override;

  private:
    Answer OnPaint();
    // Notifications of a child button go back to the button's own object.
    Answer OnDrawItem(const DRAWITEMSTRUCT& item);
    Answer OnCommand(UINT code, HWND control);
    Answer OnActivate(UINT state, bool minimized);
    Answer OnSetFocus();
    Answer OnEnable(bool enabled);
    Answer OnSysCommand(UINT command);
    Answer OnClose();
    Answer OnQueryEndSession();
    Answer OnEndSession(bool ending);
    Answer OnWindowPosChanged(const WINDOWPOS& position);

    void ScaleToDisplay();
    void CenterOnScreen();
    void ShowInState(TWindowState state, int showCommand);
    // A button of this form whose window is still a child of the form's,
    // found through the window map; null for any other window.
    TBitBtn* ChildButton(HWND hwnd) const;
    void SetIcon();

    TFormOwner* owner_;
    std::string className_;
    // As the stored layout gives them; the font height and the client size
    // are scaled for the display once the layout is read.
    FormProperties properties_;
    bool shownBefore_ = false;
    TWindowState windowState_ = TWindowState::wsNormal;
    std::vector<TControl*> controls_;
    TFocus focus_{*this, *this, controls_};
    UniqueFont font_;
    UniqueIcon icon_;
};

} // namespace framework
