#pragma once
// The end-to-end driver's support layer: starts the real program in a process
// of its own and looks at it only through Win32 calls that work across
// processes, so the same driver runs on Windows and under Wine.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// ---- Paths the build passes in (Unix paths under Wine become Z:\ paths).
std::wstring SkirmishExe();
std::wstring WithoutLayoutExe();
std::wstring TextProbeExe();
// Takes a window of another process into one of its own (ForeignParent.cpp).
std::wstring ForeignParentExe();
// The test build of Probe.cpp and its framework-free control, in one folder
// with the DLL of ProbeReport.h.
std::wstring ProbeExe();
std::wstring PlainLoadProbeExe();
std::wstring TitlePictureFile();
std::wstring ScreenshotFile();
std::wstring NativePath(const std::string& buildPath);

// The Wine the test runs under, as the test run names it (SKIRMISH_TEST_WINE:
// "wine8", "wine10"); empty on Windows.
std::wstring TestWine();
// Where Wine 10 behaves otherwise for any program (docs/wine.md), the tests
// assert what it does, against a plain-Win32 control.
inline bool UnderWine10() {
    return TestWine() == L"wine10";
}

// Generous: only ever a limit for waiting on another process, never a measure.
constexpr DWORD kWaitMs = 20000;

// Polls until the condition holds; false when the time is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kWaitMs);
// Waits until no desktop of that name can be opened any more: its last user
// and, under Wine, its desktop process are gone.
bool WaitUntilDesktopGone(const wchar_t* name, DWORD timeoutMs = kWaitMs);

// ---- Processes

struct LaunchOptions {
    std::wstring exe;       // empty: Skirmish.exe
    std::wstring arguments; // after the quoted program path
    int showCommand = -1;   // with STARTF_USESHOWWINDOW when 0 or more
    std::wstring desktop;   // a desktop of the window station; empty: the driver's
};

// A started program; ends it in the destructor if it still runs, so a failed
// test never leaves a window behind.
class Process {
  public:
    explicit Process(const LaunchOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return info_.hProcess != nullptr; }
    DWORD Id() const { return info_.dwProcessId; }
    DWORD MainThreadId() const { return info_.dwThreadId; }
    HANDLE Handle() const { return info_.hProcess; }
    bool Running() const;
    // The exit code, or nothing if the process did not end within the time.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = kWaitMs);
    void Terminate();

  private:
    PROCESS_INFORMATION info_{};
};

// ---- The test builds' reports (ProbeReport.h)

// The file that one run of a test build writes its report into as it ends:
// one of this test process's own, removed with this object.
class ProbeReport {
  public:
    ProbeReport();
    ~ProbeReport();
    ProbeReport(const ProbeReport&) = delete;
    ProbeReport& operator=(const ProbeReport&) = delete;

    // The build, with its look, told to report here.
    LaunchOptions Options(const std::wstring& exe, const std::wstring& look = {}) const;
    const std::wstring& Path() const { return path_; }
    // The report as written; nothing when the build wrote none.
    std::optional<std::string> Text() const;
    // The value of the check's line; nothing when there is none.
    std::optional<std::string> Value(const char* check) const;

  private:
    std::wstring path_;
};

// ---- Windows

std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
// Top-level windows of the process with that class (all classes when null)
// on the driver's desktop.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className, bool visibleOnly);
// The first such window, waiting for it; null when none came.
HWND WaitForTopLevel(DWORD processId, const wchar_t* className, bool visibleOnly = true,
                     DWORD timeoutMs = kWaitMs);
std::vector<HWND> ChildWindows(HWND parent); // direct children only
HWND FindChildByText(HWND parent, const std::wstring& text);

SIZE ClientSize(HWND hwnd);
RECT WindowRect(HWND hwnd);
// The child's window rectangle in the parent's client coordinates.
RECT RectInClient(HWND parent, HWND child);
// A point of the window's client area on the screen.
POINT ClientToScreenPoint(HWND hwnd, int x, int y);

// The window with the keyboard focus in the thread that owns hwnd.
HWND FocusInThreadOf(HWND hwnd);
// The active window of the thread that owns hwnd: of boxes open at once, the
// innermost.
HWND ActiveInThreadOf(HWND hwnd);
// The window that holds the mouse capture in the thread that owns hwnd.
HWND CaptureInThreadOf(HWND hwnd);
// The active, focus and capture windows of hwnd's thread, the foreground
// window and the pointer, for a failure message.
std::string DescribeInputState(HWND hwnd);
// BM_GETSTATE of a button in another process (0 if it does not answer).
LRESULT ButtonState(HWND button);
// Makes the window the foreground window, waiting until it is.
bool BringToForeground(HWND hwnd);

// ---- Pixels

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, top row first
    // As a COLORREF (0x00BBGGRR), for comparison with GetSysColor; outside
    // the image CLR_INVALID, which is no colour.
    COLORREF At(int x, int y) const;
};
// The window's client area as it is on the screen (GetDC of its top-level
// window + BitBlt into a 32-bit DIB section).
Image CaptureClient(HWND hwnd);
// A rectangle of the screen.
Image CaptureScreen(const RECT& rect);
// Lets the program paint, then captures until the check passes or the time is
// up; returns the last capture either way, for the test to assert on.
Image CaptureClientWhen(HWND hwnd, const std::function<bool(const Image&)>& check,
                        DWORD timeoutMs = kWaitMs);
// The icon drawn at its own size over a background of that colour into a
// 32-bit DIB of the given size, as a static control draws it.
Image DrawIconOver(HICON icon, int width, int height, COLORREF background);
bool SaveBmp(const Image& image, const std::wstring& path);
// A BMP file's picture; with a size, stretched to it by dropping rows and
// columns (COLORONCOLOR), as the program shows its title picture.
std::optional<Image> LoadBmp(const std::wstring& path, int width = 0, int height = 0);

// ---- Message boxes

struct MessageBoxInfo {
    std::wstring caption;
    std::wstring text;
    bool hasIcon = false;
    HWND owner = nullptr;
    RECT rect{};
};
MessageBoxInfo ReadMessageBox(HWND box);
// The box's visible icon control (a static of style SS_ICON); null when none.
HWND MessageBoxIcon(HWND box);
// Posts BM_CLICK to the box's OK button and waits until the box is gone.
bool DismissMessageBox(HWND box, DWORD timeoutMs = kWaitMs);
// The same for boxes open at once in one thread. Their modal loops nest, so an
// outer box can only go after the ones opened over it: all are told at once
// and the wait is for all of them.
bool DismissMessageBoxes(const std::vector<HWND>& boxes, DWORD timeoutMs = kWaitMs);

// ---- Real input (to the foreground window)

void KeyDown(WORD vk);
void KeyUp(WORD vk);
// Presses the modifiers, taps the key, releases the modifiers in reverse.
void TapKey(WORD vk, const std::vector<WORD>& modifiers = {});
void MoveMouseTo(POINT screen);
// Presses or releases the left button where MoveMouseTo last put the pointer.
void MouseButton(bool down);
// Lets go of whatever KeyDown and MouseButton left held, after a failed test.
void ReleaseHeldInput();
void ClickAt(POINT screen);
// Two clicks in one batch of input, as a double click arrives.
void DoubleClickAt(POINT screen);

// ---- The vendor key of HKEY_LOCAL_MACHINE in the 32-bit view

extern const char kVendorKey[];    // Software\Brannovar
extern const char kInstalledKey[]; // Software\Brannovar\Zelvorant
void DeleteVendorKey();
bool VendorKeyExists();
// The Skirmish value as REG_SZ text; nothing when missing or of another type.
std::optional<std::string> ReadSkirmishValue();
// The vendor key in memory only: a non-volatile subkey cannot go below it.
LONG CreateVolatileVendorKey();

} // namespace e2e
