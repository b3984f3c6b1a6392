#pragma once
// What the trace DLL (TraceHook.cpp) records inside the program's thread: the
// show, activation, focus and input messages in the order the thread handles
// them, with the thread's active and focus windows at each. It can also hold
// the thread up at one chosen message, so that a test can make a slow machine's
// order happen every time. Laid out the same in the DLL and in the driver.

#include <windows.h>

namespace platform {

constexpr int kMaxTraceEntries = 4096;

enum class TraceKind : LONG {
    Sent = 1,     // WH_CALLWNDPROC: before the window procedure
    Returned = 2, // WH_CALLWNDPROCRET: after it
    Posted = 3,   // WH_GETMESSAGE: taken from the queue
    Cbt = 4,      // WH_CBT: message holds the HCBT_ code
};

struct TraceEntry {
    LONG sequence;
    TraceKind kind;
    DWORD microseconds; // since the trace began
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result; // Returned only
    HWND active, focus, capture, foreground;
};

// Holds the program's thread up for milliseconds when a message of that kind
// reaches that window (any window when null), up to count times: after the
// entry is recorded, before the window procedure (or the hook chain) sees it.
// The first skip such messages pass unheld: a later one of several is held.
struct TraceDelay {
    TraceKind kind;
    UINT message;
    HWND hwnd;
    WPARAM wParam; // compared only when matchWParam is set
    BOOL matchWParam;
    DWORD milliseconds;
    LONG count;
    LONG skip;
};

constexpr int kMaxTraceDelays = 4;

struct Trace {
    LARGE_INTEGER start, frequency; // set by the driver
    TraceDelay delays[kMaxTraceDelays];
    LONG recording; // the driver turns it on and off
    LONG holding;   // the program's thread is held up right now
    LONG taken;     // messages the thread has taken from its queue, of any kind
    LONG next;      // entries taken so far, also beyond the capacity
    TraceEntry entries[kMaxTraceEntries];
};

// One trace for each program process, named after it.
inline void TraceName(wchar_t* name, DWORD programProcessId) {
    wsprintfW(name, L"Local\\SkirmishTrace-%lu", programProcessId);
}

} // namespace platform
