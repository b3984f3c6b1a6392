#pragma once

#include <windows.h>

#include "framework/base/Resources.h"
#include "framework/gui/Controls.h"
#include "framework/gui/Handles.h"

namespace framework {

// A picture from the executable's bitmap resources, at its own size or
// stretched to the control's bounds.
class TImage : public TGraphicControl {
  public:
    const char* ClassName() const override { return "TImage"; }
    bool ReadProperty(const LayoutProperty& property, const EventTable& events) override;
    void Paint(HDC hdc) const override;

  private:
    // Drawn straight from the executable's bitmap resource, checked once when
    // the layout names it: no decoded copy is kept.
    BitmapView picture_;
    bool stretch_ = false;
    mutable UniquePalette halftone_; // made on the first paint at 8 bits per pixel or fewer
    mutable bool halftoneRefused_ = false;
};

} // namespace framework
