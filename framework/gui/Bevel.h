#pragma once

#include <windows.h>

#include "framework/gui/Controls.h"

namespace framework {

// A lowered box: a one-pixel sunken frame on the outermost pixels of its area.
class TBevel : public TGraphicControl {
  public:
    const char* ClassName() const override { return "TBevel"; }
    void Paint(HDC hdc) const override;
};

} // namespace framework
