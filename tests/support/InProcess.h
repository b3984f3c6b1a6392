#pragma once
// The driver's side of the inspector DLL: runs it inside a started program
// and returns what it read there.

#include <memory>
#include <optional>

#include "Driver.h"
#include "InsideReport.h"

namespace platform {

// Hooks the program's thread, wakes it with a posted WM_NULL and waits for
// the report; nothing when the DLL cannot be hooked in or does not answer.
// With a capture rectangle, also reads those pixels of the form's client area.
std::optional<Inspection> InspectProgram(DWORD threadId, HWND application, HWND form,
                                         const RECT& capture = RECT{});

// A message box's icon control as it paints itself, read inside the box's own
// process, where no window on the screen can cover it; nothing when the DLL
// cannot be hooked in or the control cannot be read.
std::optional<e2e::Image> PaintedIconControl(HWND control);

// The MAINICON image with that many bits per pixel, -1 when there is none.
int ImageWithBits(const Inspection& inspection, WORD bits);
// The image the icon is, drawn alike to the last pixel; -1 when none.
int SameImage(const Inspection& inspection, const IconMatch& icon);

} // namespace platform
