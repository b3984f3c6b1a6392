/*
 * Watches one thread of another process through four window hooks whose procedures live in a DLL,
 * with a named block of shared memory between the two sides. The constructor makes the block and
 * then sets the hooks, SetDelays and Start write orders into the block, and the remaining methods
 * read counters and entries from it while the other process may still be running. Flags and
 * counters are therefore switched with interlocked calls, and Start has to succeed before the
 * entries mean anything. Describe works on copied entries alone and needs no live trace.
 */
#include "ThreadTrace.h"

#include <algorithm>
#include <cstdio>

#include "Driver.h"

namespace platform {

ThreadTrace::ThreadTrace(DWORD processId, DWORD threadId) {
    wchar_t name[64];
    TraceName(name, processId);
    // Backed by the paging file and made before the hooks are set, so the block exists under its
    // name by the time a hook procedure runs in the other process.
    mapping_ =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Trace), name);
    // Each early return leaves hooks_ empty, so Hooked() is false, and the destructor skips
    // whatever was not made.
    if (!mapping_)
        return;
    trace_ = static_cast<Trace*>(::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(Trace)));
    if (!trace_)
        return;
    ::QueryPerformanceFrequency(&trace_->frequency);
    ::QueryPerformanceCounter(&trace_->start);
    // Loaded into the driver as well: SetWindowsHookExW needs the module and the address of the
    // procedure in it to hook a thread of another process.
    dll_ = ::LoadLibraryW(e2e::NativePath(PLATFORM_TRACE_DLL).c_str());
    if (!dll_)
        return;
    // Hooked() compares with the number of rows here, 4, so a row added or removed must change it
    // too.
    const std::pair<int, const char*> procedures[] = {{WH_CALLWNDPROC, "TraceSent"},
                                                      {WH_CALLWNDPROCRET, "TraceReturned"},
                                                      {WH_GETMESSAGE, "TracePosted"},
                                                      {WH_CBT, "TraceCbt"}};
    for (const auto& [type, procedureName] : procedures) {
        const auto procedure = reinterpret_cast<HOOKPROC>(
            reinterpret_cast<void*>(::GetProcAddress(dll_, procedureName)));
        // A hook that fails is passed over and the rest are still set; the count then stays below
        // 4, and the destructor removes those that did succeed.
        if (HHOOK hook = procedure ? ::SetWindowsHookExW(type, procedure, dll_, threadId) : nullptr)
            hooks_.push_back(hook);
    }
}

ThreadTrace::~ThreadTrace() {
    // Recording ends first, then the hooks go before the DLL that holds their procedures, and the
    // view before its mapping.
    if (trace_)
        ::InterlockedExchange(&trace_->recording, 0);
    for (HHOOK hook : hooks_)
        ::UnhookWindowsHookEx(hook);
    if (dll_)
        ::FreeLibrary(dll_);
    if (trace_)
        ::UnmapViewOfFile(trace_);
    if (mapping_)
        ::CloseHandle(mapping_);
}

void ThreadTrace::SetDelays(const std::vector<TraceDelay>& delays) {
    if (!trace_)
        return;
    // Walks every slot, not just those given, so slots left from an earlier call are switched off:
    // one delay after a call with three fills slot 0 and leaves slots 1 and 2 with a count of 0.
    // The count is zeroed before the other fields change and set last, so a slot with a count is a
    // complete one. Delays beyond kMaxTraceDelays are dropped.
    for (int i = 0; i < kMaxTraceDelays; ++i) {
        TraceDelay& slot = trace_->delays[i];
        ::InterlockedExchange(&slot.count, 0);
        if (static_cast<size_t>(i) < delays.size()) {
            const TraceDelay& delay = delays[static_cast<size_t>(i)];
            slot.kind = delay.kind;
            slot.message = delay.message;
            slot.hwnd = delay.hwnd;
            slot.wParam = delay.wParam;
            slot.matchWParam = delay.matchWParam;
            slot.milliseconds = delay.milliseconds;
            ::InterlockedExchange(&slot.skip, delay.skip);
            ::InterlockedExchange(&slot.count, delay.count);
        }
    }
}

bool ThreadTrace::Start(HWND window) {
    if (!Hooked())
        return false;
    // Recording is off while the index and the entries are cleared, and the new start time is in
    // place before it goes on again. Zeroed entries matter to Entries(), which takes a kind of
    // zero as not yet written.
    const auto restart = [this] {
        ::InterlockedExchange(&trace_->recording, 0);
        ::InterlockedExchange(&trace_->next, 0);
        ::ZeroMemory(trace_->entries, sizeof trace_->entries);
        ::QueryPerformanceCounter(&trace_->start);
        ::InterlockedExchange(&trace_->recording, 1);
    };
    // Recording must already be on for the probes below to be seen.
    restart();
    // Posted again until one is seen: the first may pass before the hooks do.
    const bool recording = e2e::WaitUntil([&] {
        ::PostMessageW(window, WM_NULL, 0, 0);
        return e2e::WaitUntil([&] { return CountOf(TraceKind::Posted, WM_NULL, window, 0) > 0; },
                              200);
    });
    // Drops the probes recorded so far, so the caller's trace begins empty. This runs whatever the
    // outcome, so recording is on even when false is returned.
    restart();
    return recording;
}

void ThreadTrace::Stop() {
    if (trace_)
        ::InterlockedExchange(&trace_->recording, 0);
}

bool ThreadTrace::Holding() const {
    return trace_ && trace_->holding != 0;
}

bool ThreadTrace::WaitUntilIdle(DWORD milliseconds) const {
    if (!trace_)
        return false;
    // Any change of the counter restarts the clock: with 100 ms asked for and a message taken
    // after 80 ms, the wait lasts until about 180 ms.
    LONG taken = trace_->taken;
    ULONGLONG since = ::GetTickCount64();
    return e2e::WaitUntil([&] {
        if (trace_->taken != taken) {
            taken = trace_->taken;
            since = ::GetTickCount64();
        }
        return ::GetTickCount64() - since >= milliseconds;
    });
}

LONG ThreadTrace::Count() const {
    // The cap keeps loops over the entries inside the array even when next has run past its end.
    return trace_ ? std::min<LONG>(trace_->next, kMaxTraceEntries) : 0;
}

int ThreadTrace::CountOf(TraceKind kind, UINT message, HWND hwnd, LONG from) const {
    int count = 0;
    // Count() is asked again on each turn, so entries that arrive during the loop are included. A
    // from at or beyond the count gives 0; a negative one would read before the array.
    for (LONG i = from; i < Count(); ++i) {
        const TraceEntry& entry = trace_->entries[i];
        if (entry.kind == kind && entry.message == message && entry.hwnd == hwnd)
            ++count;
    }
    return count;
}

std::vector<TraceEntry> ThreadTrace::Entries() const {
    // The entries are copied, so the result outlives a restart and the trace itself.
    std::vector<TraceEntry> entries;
    for (LONG i = 0; i < Count(); ++i)
        if (trace_->entries[i].kind != TraceKind{}) // else still being written
            entries.push_back(trace_->entries[i]);
    return entries;
}

namespace {

// For a CBT entry the message field holds a hook code, and those numbers overlap with messages:
// HCBT_ACTIVATE is 5, which is also WM_SIZE. Hence the separate table, which never falls through
// to the one below.
const char* MessageName(TraceKind kind, UINT message) {
    if (kind == TraceKind::Cbt)
        switch (message) {
        case HCBT_ACTIVATE:
            return "HCBT_ACTIVATE";
        case HCBT_SETFOCUS:
            return "HCBT_SETFOCUS";
        case HCBT_MINMAX:
            return "HCBT_MINMAX";
        default:
            return "HCBT_?";
        }
    switch (message) {
    case WM_DESTROY:
        return "WM_DESTROY";
    case WM_ENABLE:
        return "WM_ENABLE";
    case WM_SETFOCUS:
        return "WM_SETFOCUS";
    case WM_KILLFOCUS:
        return "WM_KILLFOCUS";
    case WM_ACTIVATE:
        return "WM_ACTIVATE";
    case WM_SHOWWINDOW:
        return "WM_SHOWWINDOW";
    case WM_ACTIVATEAPP:
        return "WM_ACTIVATEAPP";
    case WM_CANCELMODE:
        return "WM_CANCELMODE";
    case WM_MOUSEACTIVATE:
        return "WM_MOUSEACTIVATE";
    case WM_WINDOWPOSCHANGED:
        return "WM_WINDOWPOSCHANGED";
    case WM_NCACTIVATE:
        return "WM_NCACTIVATE";
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    case WM_CHAR:
        return "WM_CHAR";
    case WM_SYSKEYDOWN:
        return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP:
        return "WM_SYSKEYUP";
    case WM_INITDIALOG:
        return "WM_INITDIALOG";
    case WM_COMMAND:
        return "WM_COMMAND";
    case WM_SYSCOMMAND:
        return "WM_SYSCOMMAND";
    case WM_LBUTTONDOWN:
        return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
        return "WM_LBUTTONUP";
    case WM_CAPTURECHANGED:
        return "WM_CAPTURECHANGED";
    case BM_CLICK:
        return "BM_CLICK";
    case BM_SETSTATE:
        return "BM_SETSTATE";
    }
    return "WM_?";
}

std::string Hex(WPARAM value) {
    char text[24];
    // unsigned long has 32 bits on Windows, so a 64-bit parameter shows its low half only; an
    // lParam of -1 prints as ffffffff.
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

const char* KindName(TraceKind kind) {
    switch (kind) {
    case TraceKind::Sent:
        return "sent";
    case TraceKind::Returned:
        return "done";
    case TraceKind::Posted:
        return "posted";
    case TraceKind::Cbt:
        return "cbt";
    }
    return "?";
}

} // namespace

std::string ThreadTrace::Describe(const std::vector<TraceEntry>& entries,
                                  const std::vector<std::pair<HWND, std::string>>& names) {
    // The first matching name wins; a window without one is shown by its handle, and no window as
    // a dash.
    const auto name = [&](HWND hwnd) -> std::string {
        if (!hwnd)
            return "-";
        for (const auto& [known, text] : names)
            if (known == hwnd)
                return text;
        char text[24];
        std::snprintf(text, sizeof text, "%p", static_cast<void*>(hwnd));
        return text;
    };
    std::string out;
    for (const TraceEntry& entry : entries) {
        // The CBT codes carry a window in lParam: the one losing the focus or
        // the activation.
        const std::string parameters =
            entry.kind == TraceKind::Cbt
                ? "from " + name(reinterpret_cast<HWND>(entry.lParam))
                : Hex(entry.wParam) + " " + Hex(static_cast<WPARAM>(entry.lParam));
        char line[320];
        // The strings returned by name() live until the call ends, so their c_str() pointers hold.
        // Output is cut at 319 characters, the newline included.
        std::snprintf(line, sizeof line,
                      "%4ld %8lu us %-6s %-19s %-8s %-18s | active %s focus %s capture %s fg %s\n",
                      static_cast<long>(entry.sequence),
                      static_cast<unsigned long>(entry.microseconds), KindName(entry.kind),
                      MessageName(entry.kind, entry.message), name(entry.hwnd).c_str(),
                      parameters.c_str(), name(entry.active).c_str(), name(entry.focus).c_str(),
                      name(entry.capture).c_str(), name(entry.foreground).c_str());
        out += line;
    }
    return out;
}

} // namespace platform
