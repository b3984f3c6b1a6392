#include "framework/gui/Bevel.h"

namespace framework {

void TBevel::Paint(HDC hdc) const {
    const int x0 = Left(), y0 = Top(), x1 = Left() + Width() - 1, y1 = Top() + Height() - 1;
    const auto line = [hdc](int left, int top, int right, int bottom, HBRUSH brush) {
        RECT r{left, top, right, bottom};
        ::FillRect(hdc, &r, brush);
    };
    HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH highlight = ::GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    line(x0, y0, x0 + 1, y1 + 1, shadow);        // left column, full height
    line(x0, y0, x1, y0 + 1, shadow);            // top row, short of the last column
    line(x1, y0, x1 + 1, y1, highlight);         // right column, short of the last row
    line(x0 + 1, y1, x1 + 1, y1 + 1, highlight); // bottom row, from the second column
}

} // namespace framework
