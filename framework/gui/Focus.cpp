// The focus of a form and the activation under a box (Focus.h). The state it
// owns: each form's remembered control, inside that form's TFocus; the open
// box is looked for afresh each time, never kept.
#include "framework/gui/Focus.h"

#include <algorithm>

namespace framework {

void TFocus::ControlFocused(TWinControl* control) {
    if (activeControl_ == control)
        return;
    TWinControl* previous = activeControl_;
    activeControl_ = control;
    // The default-button look moves with the focus.
    if (previous && previous->Handle())
        ::InvalidateRect(previous->Handle(), nullptr, FALSE);
}

void TFocus::ControlDisabled(TWinControl* control) {
    // The focus stays on a button: the next one that can take it, if any.
    if (activeControl_ == control)
        FocusFirstControl();
}

void TFocus::ControlDestroyed(TWinControl* control) {
    // The form carries on with the controls it has left.
    if (activeControl_ != control)
        return;
    activeControl_ = nullptr;
    FocusFirstControl();
}

void TFocus::ControlEnabled(TWinControl* control) {
    if (::GetActiveWindow() == FormWindow() && !FocusOnEnabledControl())
        ::SetFocus(control->Handle());
}

void TFocus::FocusFirstControl() {
    // The focus stays on a button: the next one that can take it. With none
    // left, the window keeps it itself (some systems leave it on the disabled
    // button, others on no window at all) until a button is enabled again.
    const auto list = TabList();
    const bool active = ::GetActiveWindow() == FormWindow();
    if (list.empty()) {
        if (active)
            ::SetFocus(FormWindow());
        return;
    }
    if (active)
        ::SetFocus(list.front()->Handle());
    else
        ControlFocused(list.front()); // focused when the window is activated
}

bool TFocus::FocusOnEnabledControl() const {
    const TWinControl* focused = FocusedControl();
    return focused && ::IsWindowEnabled(focused->Handle());
}

std::vector<TWinControl*> TFocus::TabList() const {
    std::vector<TWinControl*> list;
    for (TControl* control : controls_)
        if (auto* windowed = control->AsWinControl())
            if (windowed->Handle() && ::IsWindowVisible(windowed->Handle()) &&
                ::IsWindowEnabled(windowed->Handle()))
                list.push_back(windowed);
    std::stable_sort(list.begin(), list.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

void TFocus::SelectNext(TWinControl* from, bool forward) {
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

bool TFocus::FormActivated(HWND applicationWindow) {
    const HWND window = FormWindow();
    // Disabled under the error box (activated by another program or by the
    // window system): the box takes the activation, so that Enter reaches it.
    if (!::IsWindowEnabled(window)) {
        HandActivationOn(applicationWindow, window);
        if (::GetActiveWindow() != window)
            return true;
    }
    // First activation: the first control in tab order; later on, the
    // control that had the focus last.
    TWinControl* target = activeControl_;
    if (!target || !::IsWindowEnabled(target->Handle())) {
        const auto list = TabList();
        target = list.empty() ? nullptr : list.front();
    }
    // A focus refused (the window disabled) stays with the window.
    if (!target)
        return false;
    ::SetFocus(target->Handle());
    return ::GetFocus() == target->Handle();
}

bool TFocus::FormFocused() {
    if (!activeControl_ || !activeControl_->Handle() ||
        !::IsWindowEnabled(activeControl_->Handle()))
        return false;
    ::SetFocus(activeControl_->Handle());
    return true;
}

void TFocus::FormEnabled(HWND applicationWindow) {
    // Disabling the window may have taken the focus away; enabled again, it
    // goes back to the last focused button. Enabled while the application
    // window holds the activation (it took it while this window could not),
    // the activation comes back here first.
    const HWND active = ::GetActiveWindow();
    if (active == applicationWindow)
        HandActivationOn(applicationWindow, FormWindow());
    else if (active == FormWindow() && !FocusOnEnabledControl() && activeControl_ &&
             ::IsWindowEnabled(activeControl_->Handle()))
        ::SetFocus(activeControl_->Handle());
}

// ---- Who is activated while a box is open

namespace {

// An open error box: the one window the application window owns that stays
// enabled while the box has every other window of the program disabled,
// shown or hidden with the forms. Our own windows (the forms) are never one.
struct OpenBoxSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOpenBox(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<OpenBoxSearch*>(lParam);
    if (::GetWindow(hwnd, GW_OWNER) != search->owner || !::IsWindowEnabled(hwnd) ||
        WindowObject::ObjectOf(hwnd))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

} // namespace

HWND OpenBox(HWND applicationWindow) {
    OpenBoxSearch search{applicationWindow, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOpenBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WindowToActivate(HWND applicationWindow, HWND form) {
    if (HWND box = OpenBox(applicationWindow))
        return ::IsWindowVisible(box) ? box : nullptr;
    if (form && ::IsWindowVisible(form) && ::IsWindowEnabled(form))
        return form;
    return nullptr;
}

void HandActivationOn(HWND applicationWindow, HWND form) {
    if (HWND target = WindowToActivate(applicationWindow, form))
        ::SetActiveWindow(target);
}

} // namespace framework
