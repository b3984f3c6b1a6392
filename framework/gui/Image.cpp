/*
 * Takes a bitmap resource and a stretch flag from the stored layout, then picks one of two drawing
 * routes at each paint by the display's colour depth. Until a picture has been read, painting
 * draws nothing.
 */
#include "framework/gui/Image.h"

#include <string>

#include "framework/base/Exceptions.h"
#include "framework/base/StoredLayout.h"
#include "framework/gui/Halftone.h"

namespace framework {

bool TImage::ReadProperty(const LayoutProperty& property, const EventTable& events) {
    if (property.name == "Picture") {
        const std::string name = LayoutString(property);
        if (name.empty())
            LayoutValueError(property, "not a resource name");
        picture_ = ReadBitmapResource(
            RequireResourceBytes(::GetModuleHandleW(nullptr), name, RT_BITMAP), name);
        return true;
    }
    if (property.name == "Stretch") {
        stretch_ = LayoutBool(property);
        return true;
    }
    return TGraphicControl::ReadProperty(property, events);
}

void TImage::Paint(HDC hdc) const {
    if (!picture_.info)
        return;
    // Unstretched, the control's size is ignored: a 100 x 50 picture in a 200 x 200 control covers
    // 100 x 50.
    const int width = stretch_ ? Width() : picture_.width;
    const int height = stretch_ ? Height() : picture_.height;
    // Depth is bits times planes: 4 planes of 1 bit give 4, which counts as few colours; 32 bits
    // in 1 plane do not.
    const bool fewColours = ::GetDeviceCaps(hdc, BITSPIXEL) * ::GetDeviceCaps(hdc, PLANES) <= 8;
    if (fewColours && !halftone_ && !halftoneRefused_) {
        halftone_.reset(::CreateHalftonePalette(hdc));
        // Shown once; from then on the picture is drawn as on deeper displays.
        halftoneRefused_ = !halftone_;
        RaiseIfNull(halftone_.get(), "Cannot create the halftone palette");
    }
    // The second test catches a palette refused at an earlier paint, so DrawHalftoned is never
    // handed a null one.
    if (!fewColours || !halftone_) {
        // Plain row and column dropping: fast, and faithful enough above 8 bits
        // per pixel.
        ::SetStretchBltMode(hdc, COLORONCOLOR);
        ::StretchDIBits(hdc, Left(), Top(), width, height, 0, 0, picture_.width, picture_.height,
                        picture_.bits, picture_.info, DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    DrawHalftoned(hdc, halftone_.get(), Left(), Top(), width, height, picture_);
}

} // namespace framework
