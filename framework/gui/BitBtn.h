#pragma once

#include <windows.h>

#include <string>

#include "framework/gui/Controls.h"

namespace framework {

// An owner-drawn push button. The face shows the caption centred, with the
// letter after "&" underlined; the button with the focus is drawn as the
// default button.
class TBitBtn : public TWinControl {
  public:
    const char* ClassName() const override { return "TBitBtn"; }
    TBitBtn* AsButton() override { return this; }
    bool ReadProperty(const LayoutProperty& property, const EventTable& events) override;
    void CreateHandle(HWND parent, HFONT font) override;

    // The letter after "&", upper-cased; 0 when there is none.
    char Accelerator() const;
    // Runs OnClick; a failure goes to the error box. Clicks nest while a box
    // is open, up to kMaxNestedClicks: beyond that a click does nothing, so a
    // flood of posted clicks cannot exhaust the stack. Each nested box costs
    // up to two of the 64 nested window procedures Wine allows, and OK or
    // Exit at the deepest still needs three.
    void Click();
    static constexpr int kMaxNestedClicks = 16;
    // The form reflects WM_DRAWITEM back to the button it is for.
    void DrawItem(const DRAWITEMSTRUCT& item) const;

    TNotifyEvent OnClick;

  protected:
    Answer HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A superclass of the system BUTTON class.
    void PreRegisterClass(WNDCLASSEXW& windowClass) override;

  private:
    Answer OnDoubleClick(WPARAM keys, LPARAM position);
    // The focus and enable changes go to the form's focus.
    Answer OnSetFocus();
    Answer OnEnable(bool enabled);

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::string caption_;
    HFONT font_ = nullptr; // the form's
    int clicksRunning_ = 0;
};

} // namespace framework
