#pragma once

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>
#include <string>

#include "framework/gui/Window.h"

namespace framework {

class TGraphicControl;
class TWinControl;
class TBitBtn;
class TFocus;
struct LayoutProperty;

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
// The form's published handlers, by the names a stored layout binds them with.
using EventTable = std::vector<std::pair<std::string, TNotifyEvent>>;

class TComponent : public TObject {
  public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

  private:
    std::string name_;
};

// What a control asks of the form it sits on.
class TControlContainer {
  public:
    // Where the control reports its focus, enabling and destruction.
    virtual TFocus& Focus() = 0;
    // Told when a control's window is gone for good; declared here so that a
    // control needs nothing above it to say so.
    virtual void ControlDestroyed(TWinControl* control) = 0;
    // The colour of the form's font, as the system's colours are now.
    virtual COLORREF FontColor() const = 0;

  protected:
    ~TControlContainer() = default;
};

// A control placed on a form: its bounds are in the form's client coordinates.
class TControl : public TComponent {
  public:
    int Left() const { return bounds_.left; }
    int Top() const { return bounds_.top; }
    int Width() const { return bounds_.right - bounds_.left; }
    int Height() const { return bounds_.bottom - bounds_.top; }
    const RECT& BoundsRect() const { return bounds_; }
    void SetBounds(int left, int top, int width, int height);
    // Scales through the right and bottom edges, so that adjacent edges stay adjacent.
    void ScaleBy(int multiplier, int divider);

    // The class name a stored layout uses for this control.
    virtual const char* ClassName() const = 0;
    // Takes one stored property; false when the control has none of that name.
    virtual bool ReadProperty(const LayoutProperty& property, const EventTable& events);

    // The kinds of control a form treats differently (built without RTTI).
    virtual TGraphicControl* AsGraphicControl() { return nullptr; }
    virtual TWinControl* AsWinControl() { return nullptr; }
    virtual TBitBtn* AsButton() { return nullptr; }

    void SetParentForm(TControlContainer* form) { parent_ = form; }
    TControlContainer* ParentForm() const { return parent_; }

  private:
    RECT bounds_{};
    TControlContainer* parent_ = nullptr;
};

// Drawn straight onto the form, with no window of its own.
class TGraphicControl : public TControl {
  public:
    TGraphicControl* AsGraphicControl() override { return this; }
    virtual void Paint(HDC hdc) const = 0;
};

// A control with a window of its own, a child of the form's window.
class TWinControl : public TControl, public WindowObject {
  public:
    TWinControl* AsWinControl() override { return this; }
    TWinControl* AsControl() override { return this; }
    int TabOrder() const { return tabOrder_; }
    bool ReadProperty(const LayoutProperty& property, const EventTable& events) override;
    virtual void CreateHandle(HWND parent, HFONT font) = 0;

  protected:
    void WindowDestroyed() override;

  private:
    int tabOrder_ = -1;
};

// The control of form whose window hwnd is, found through the window map;
// null for any other window, whoever named it.
TWinControl* ControlOf(HWND hwnd, const TControlContainer* form);

} // namespace framework
