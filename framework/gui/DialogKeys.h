#pragma once
// The keyboard of a form, as a dialog's: Tab and the arrows move the focus
// among the buttons, Enter clicks the focused one, Escape does nothing, and a
// button's underlined letter clicks it.

#include <windows.h>

#include "framework/gui/Focus.h"

namespace framework {

// Offered every keyboard message for a form before it is translated: takes it
// as a dialog key or mnemonic of the form whose focus this is, which may
// click a button, and then returns true.
bool TakeDialogKey(const MSG& message, TFocus& focus);

} // namespace framework
