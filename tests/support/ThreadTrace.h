#pragma once
// The driver's side of the trace DLL: hooks a started program's thread and
// reads back, in order, what the thread handled (TraceReport.h).

#include <string>
#include <utility>
#include <vector>

#include "TraceReport.h"

namespace platform {

class ThreadTrace {
  public:
    // Hooks the thread; Hooked() says whether that worked. Nothing is recorded
    // before Start().
    ThreadTrace(DWORD processId, DWORD threadId);
    ~ThreadTrace();
    ThreadTrace(const ThreadTrace&) = delete;
    ThreadTrace& operator=(const ThreadTrace&) = delete;

    bool Hooked() const { return trace_ && hooks_.size() == 4; }
    // From now on, in the program's thread: the first delays.size() slots.
    void SetDelays(const std::vector<TraceDelay>& delays);
    // Forgets what was recorded and records from now on, once the DLL is
    // seen to record in the thread of window (a hook set from another
    // process takes effect there only some time later); false if it never is.
    [[nodiscard]] bool Start(HWND window);
    void Stop();
    // The program's thread is held up by a delay right now.
    bool Holding() const;
    // Waits until the thread has taken no message for milliseconds: it has
    // found its queue empty and waits. False if it never is within the time.
    [[nodiscard]] bool WaitUntilIdle(DWORD milliseconds) const;
    // Entries recorded so far; how many of those from index from on are of
    // that kind, message and window.
    LONG Count() const;
    int CountOf(TraceKind kind, UINT message, HWND hwnd, LONG from) const;
    std::vector<TraceEntry> Entries() const;
    // One line for each entry, windows by the names given.
    static std::string Describe(const std::vector<TraceEntry>& entries,
                                const std::vector<std::pair<HWND, std::string>>& names);

  private:
    HANDLE mapping_ = nullptr;
    Trace* trace_ = nullptr;
    HMODULE dll_ = nullptr;
    std::vector<HHOOK> hooks_;
};

} // namespace platform
