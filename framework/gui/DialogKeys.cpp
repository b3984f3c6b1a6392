// The keyboard of a form, as a dialog's: Tab and the arrows move the focus
// among the buttons, Enter clicks the focused one, Escape does nothing, and a
// button's underlined letter clicks it. The message loop offers every
// keyboard message here before it is translated.
#include "framework/gui/Forms.h"

#include <algorithm>
#include <cctype>

#include "framework/gui/BitBtn.h"

namespace framework {

namespace {

bool KeyDown(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

void TForm::SelectNext(TWinControl* from, bool forward) {
    const auto list = TabList();
    if (list.empty())
        return;
    auto at = std::find(list.begin(), list.end(), from);
    size_t index;
    if (at == list.end())
        index = forward ? 0 : list.size() - 1;
    else
        index = (static_cast<size_t>(at - list.begin()) + (forward ? 1 : list.size() - 1)) %
                list.size();
    ::SetFocus(list[index]->Handle());
}

bool TForm::Clickable(TBitBtn* button) const {
    return button && ::IsWindowEnabled(hwnd_) && ::IsWindowVisible(button->Handle()) &&
           ::IsWindowEnabled(button->Handle());
}

bool TForm::TryDialogKey(const MSG& message) {
    TWinControl* focused = ControlOf(::GetFocus());
    switch (message.message) {
    case WM_KEYDOWN:
        switch (message.wParam) {
        case VK_TAB:
            if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
                return false;
            SelectNext(focused, !KeyDown(VK_SHIFT));
            return true;
        case VK_LEFT:
        case VK_UP:
            SelectNext(focused, false);
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            SelectNext(focused, true);
            return true;
        case VK_RETURN:
            if (KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
                return false;
            if (TBitBtn* button = focused ? focused->AsButton() : nullptr)
                if (Clickable(button))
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
        for (TControl* control : controls_)
            if (auto* button = control->AsButton())
                if (button->Accelerator() == typed && Clickable(button)) {
                    button->Click();
                    return true;
                }
        return false;
    }
    }
    return false;
}

} // namespace framework
