#pragma once
// How a picture is drawn on a display of 8 bits per pixel or fewer.

#include <windows.h>

#include "framework/base/Resources.h"

namespace framework {

// Draws picture into the width x height area at (x, y) of hdc, halftoned
// through halftone (CreateHalftonePalette's palette for hdc), which it
// realises in hdc for the copy and then deselects. Draws nothing when the
// system refuses the memory it needs.
void DrawHalftoned(HDC hdc, HPALETTE halftone, int x, int y, int width, int height,
                   const BitmapView& picture);

} // namespace framework
