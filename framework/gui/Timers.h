#pragma once
// The program's thread timers, and the check that lets a timer message run
// only the callback of one of them.
//
// DispatchMessage calls whatever address a WM_TIMER carries in lParam. Windows
// first checks that address against the timers that were set and drops the
// message otherwise; Wine does not, so any process could post the program a
// WM_TIMER (or Wine's WM_SYSTIMER, which Wine dispatches the same way) naming
// ExitProcess, Sleep or any other function. The check keeps Windows' rule in
// the program: a timer message that names a callback goes on only as a timer
// set through SetThreadTimer and not yet killed, and then runs that timer's
// own callback; any other is turned into WM_NULL. It is a thread WH_GETMESSAGE
// hook, so the system's own loops (a message box's) are covered as well.

#include <windows.h>

namespace framework {

// Installs the check for the calling thread, once; false when the system
// refused the hook (GetLastError says why).
bool CheckTimerMessages() noexcept;

// SetTimer for the calling thread (no window), recorded for the check: the
// timer's id, or 0 when it was refused.
UINT_PTR SetThreadTimer(UINT elapse, TIMERPROC callback) noexcept;
void KillThreadTimer(UINT_PTR id) noexcept;

} // namespace framework
