// The dialog keys of a form (DialogKeys.h): a client of its focus, which
// they ask where it is and move.
#include "framework/gui/DialogKeys.h"

#include <cctype>

#include "framework/gui/BitBtn.h"

namespace framework {

namespace {

bool KeyDown(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}

// A button that a key may click: enabled and visible, in an enabled form.
bool Clickable(const TFocus& focus, TBitBtn* button) {
    return button && ::IsWindowEnabled(focus.FormWindow()) && ::IsWindowVisible(button->Handle()) &&
           ::IsWindowEnabled(button->Handle());
}

} // namespace

bool TakeDialogKey(const MSG& message, TFocus& focus) {
    TWinControl* focused = focus.FocusedControl();
    switch (message.message) {
    case WM_KEYDOWN:
        switch (message.wParam) {
        case VK_TAB:
            if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
                return false;
            focus.SelectNext(focused, !KeyDown(VK_SHIFT));
            return true;
        case VK_LEFT:
        case VK_UP:
            focus.SelectNext(focused, false);
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            focus.SelectNext(focused, true);
            return true;
        case VK_RETURN:
            if (KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
                return false;
            if (TBitBtn* button = focused ? focused->AsButton() : nullptr)
                if (Clickable(focus, button))
                    button->Click();
            return true;
        case VK_ESCAPE:
            return true; // no button has the cancel role
        }
        return false;
    case WM_CHAR:
    case WM_SYSCHAR: {
        // Buttons take no characters, so the underlined letters work with and
        // without Alt. The focus stays where it is.
        const char typed =
            static_cast<char>(std::toupper(static_cast<unsigned char>(message.wParam & 0xFF)));
        if (message.wParam > 0xFF || typed == 0)
            return false;
        for (TControl* control : focus.Controls())
            if (auto* button = control->AsButton())
                if (button->Accelerator() == typed && Clickable(focus, button)) {
                    button->Click();
                    return true;
                }
        return false;
    }
    }
    return false;
}

} // namespace framework
