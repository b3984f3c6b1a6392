/*
 * Reads state of another process from inside it, by way of a message hook in a DLL and a block of
 * shared memory. Inspect does the round trip: it creates the block, installs the hook, lets the
 * caller fill in its request, wakes the hook and copies the answer out. The two public readers
 * differ in the request and the window they wake; the last two functions search a finished report.
 */
#include "InProcess.h"

#include <functional>

#include "Driver.h"

namespace platform {

namespace {

// Hooks the thread, lets fill set the driver's part of the shared report,
// wakes the hook with WM_NULL posted to the window and waits for the report.
std::optional<Inspection> Inspect(DWORD threadId, HWND wake,
                                  const std::function<void(Inspection&)>& fill) {
    wchar_t name[64];
    // The name is made from this process's id, which the wake message also carries in lParam. One
    // process therefore must not run two inspections at once.
    InspectionName(name, ::GetCurrentProcessId());
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(Inspection), name);
    if (!mapping)
        return std::nullopt;
    auto* shared = static_cast<Inspection*>(
        ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Inspection)));
    std::optional<Inspection> result;
    HMODULE dll = ::LoadLibraryW(e2e::NativePath(PLATFORM_INSPECTOR_DLL).c_str());
    const auto hook = dll ? reinterpret_cast<HOOKPROC>(
                                reinterpret_cast<void*>(::GetProcAddress(dll, "InspectorHook")))
                          : nullptr;
    // A hook on a thread of another process has to live in a DLL, which Windows loads there. It
    // sees only messages that this thread retrieves, so wake must be a window of the same thread.
    HHOOK installed = hook ? ::SetWindowsHookExW(WH_GETMESSAGE, hook, dll, threadId) : nullptr;
    if (shared && installed) {
        *shared = Inspection{};
        // The request has to be complete before the first wake message is posted.
        fill(*shared);
        // A message posted while the DLL is still loading may pass unseen:
        // posted again until the report comes.
        const bool done = e2e::WaitUntil([&] {
            ::PostMessageW(wake, WM_NULL, kInspectMagic, ::GetCurrentProcessId());
            // Each post gets 500 ms for an answer; the outer wait repeats it for up to kWaitMs,
            // about 40 posts.
            return e2e::WaitUntil([&] { return shared->done != 0; }, 500);
        });
        if (done)
            result = *shared;
    }
    // Reached on failure too, hence the null checks. The hook goes before the DLL that holds its
    // code.
    if (installed)
        ::UnhookWindowsHookEx(installed);
    if (dll)
        ::FreeLibrary(dll);
    if (shared)
        ::UnmapViewOfFile(shared);
    ::CloseHandle(mapping);
    return result;
}

} // namespace

std::optional<Inspection> InspectProgram(DWORD threadId, HWND application, HWND form,
                                         const RECT& capture) {
    return Inspect(threadId, application, [&](Inspection& report) {
        report.application = application;
        report.form = form;
        report.capture = capture;
    });
}

std::optional<e2e::Image> PaintedIconControl(HWND control) {
    HWND box = ::GetAncestor(control, GA_ROOT);
    const std::optional<Inspection> inside =
        Inspect(::GetWindowThreadProcessId(control, nullptr), box,
                [&](Inspection& report) { report.iconControl = control; });
    // An answer without a picture counts as a failure, so a returned image is never empty.
    if (!inside || inside->iconWidth <= 0 || inside->iconHeight <= 0)
        return std::nullopt;
    e2e::Image image;
    image.width = inside->iconWidth;
    image.height = inside->iconHeight;
    image.pixels.assign(inside->iconPixels,
                        inside->iconPixels + static_cast<size_t>(image.width) * image.height);
    return image;
}

// Gives the index of the first image with that depth, or -1.
int ImageWithBits(const Inspection& inspection, WORD bits) {
    for (int i = 0; i < inspection.iconImages; ++i)
        if (inspection.imageBits[i] == bits)
            return i;
    return -1;
}

int SameImage(const Inspection& inspection, const IconMatch& icon) {
    if (!icon.present)
        return -1;
    for (int i = 0; i < inspection.iconImages; ++i)
        if (icon.distance[i] == 0)
            return i;
    return -1;
}

} // namespace platform
