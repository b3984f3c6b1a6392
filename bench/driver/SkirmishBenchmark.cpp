// SkirmishBenchmark: starts the installer (A), the bare Win32 program that
// does the same required work (B, the floor) and, if given, the minimal window
// (C, a second reference) in turn, drives each one through start, Install
// click and Exit click from outside, and prints medians and A/B ratios against
// the targets, and A/C ratios for reference.
// Everything is observed through plain Win32 calls, so it also runs under Wine.
//
// Usage: SkirmishBenchmark [options] A.exe B.exe title.bmp [C.exe]
// Exit code: 0 when everything was measured (whatever the targets say),
//            1 when something could not be measured, 2 on bad arguments.
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// findChildByText compares whole strings, so both captions carry their mnemonic "&" exactly as the
// programs set it.
constexpr char kInstallText[] = "&Install Skirmish Mode";
constexpr char kExitText[] = "E&xit";
// "#32770" is the system's dialog class, which message boxes use as well. It is shared by many
// programs, so the search also needs the caption and the process id.
constexpr char kBoxClass[] = "#32770";
constexpr char kBoxCaption[] = "Message";
constexpr char kBoxText[] = "Skirmish Mode Successfully Installed!";
constexpr int kBoxTextId = 0xFFFF; // the message box's static text control
constexpr DWORD kPauseBetweenRunsMs = 100;

// Thrown by whatever makes a measurement impossible. It unwinds through Runner::run, where the
// Child destructor ends the program, up to main, which prints the text.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The defaults hold unless parse() overwrites them. Runner keeps a reference to this object, so it
// has to outlive the Runner.
struct Options {
    std::string pathA, pathB, picture, pathC;
    std::string classA = "TForm1";
    std::string classB = "BareWindow";
    std::string classC = "MinimalWindow";
    int pairs = 20;
    int timeoutMs = 10000;
    int pollSleepMs = 1;  // 0 = Sleep(0), a pure yield
    int settleMs = 250;   // pause between first paint and the Install click
    bool verbose = false; // one line per run
    // In client coordinates, because the pixel is read through GetDC. The point must lie where the
    // picture is neither button face, white nor black, or the paint wait runs into its timeout.
    POINT probe{160, 60};
};

// Closes a kernel handle when it goes out of scope.
class Handle {
  public:
    explicit Handle(HANDLE h = nullptr) : h_(h) {}
    ~Handle() {
        // OpenProcess reports failure as null, so an empty Handle has nothing to close.
        if (h_)
            CloseHandle(h_);
    }
    // A copy would close the same kernel handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

class Clock {
  public:
    // The counter's frequency is fixed while the system runs, so one query is enough.
    Clock() { QueryPerformanceFrequency(&freq_); }
    int64_t now() const {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return t.QuadPart;
    }
    // Multiplying by 1000.0 first makes this a floating-point division: at 10,000,000 Hz, 25,000
    // ticks give 2.5 ms instead of being cut to 2.
    double ms(int64_t from, int64_t to) const { return (to - from) * 1000.0 / freq_.QuadPart; }
    int64_t frequency() const { return freq_.QuadPart; }

  private:
    LARGE_INTEGER freq_;
};

// Asks for 1 ms timer granularity so Sleep(1) on Windows is not 15.6 ms.
struct TimerPeriod {
    // The request must be paired with timeEndPeriod of the same value, which the destructor does
    // however the scope is left.
    TimerPeriod() { timeBeginPeriod(1); }
    ~TimerPeriod() { timeEndPeriod(1); }
};

// Reads one screen pixel of a window (of any process) through a 1x1 DIB.
// PrintWindow copies nothing across processes under Wine, BitBlt does.
class PixelReader {
  public:
    // The DC and bitmap are made once and reused by each probe, so a poll costs little more than
    // one GetDC and one BitBlt.
    PixelReader() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        memory_ = CreateCompatibleDC(nullptr);
        // bits_ points into memory that belongs to dib_. It is valid only until the bitmap is
        // deleted and must not be freed separately.
        dib_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                nullptr, 0);
        if (!memory_ || !dib_)
            throw Failure("cannot create the 1x1 DIB for pixel reads");
        // The DC's original bitmap is kept because dib_ cannot be deleted while it is selected;
        // the destructor puts the old one back first.
        old_ = SelectObject(memory_, dib_);
    }
    ~PixelReader() {
        SelectObject(memory_, old_);
        DeleteObject(dib_);
        DeleteDC(memory_);
    }
    PixelReader(const PixelReader&) = delete;
    PixelReader& operator=(const PixelReader&) = delete;

    // False means there is no usable reading. The paint wait treats that as "not yet" and probes
    // again.
    bool read(HWND hwnd, POINT at, COLORREF& colour) {
        HDC dc = GetDC(hwnd);
        if (!dc)
            return false;
        BOOL copied = BitBlt(memory_, 0, 0, 1, 1, dc, at.x, at.y, SRCCOPY);
        ReleaseDC(hwnd, dc);
        // GDI may batch drawing calls, so the copy has to be flushed before the bitmap memory is
        // read directly.
        GdiFlush();
        uint32_t v = *bits_; // 0x00RRGGBB in a 32-bit DIB
        // The DIB keeps blue in the low byte, a COLORREF keeps red there: 0x00112233 in the DIB
        // becomes COLORREF 0x00332211.
        colour = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        return copied != FALSE;
    }

  private:
    HDC memory_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// A started program; killed if a failed run leaves it behind.
class Child {
  public:
    // Returns once the process is created, not when it is ready; Runner::run polls for the rest.
    explicit Child(const std::string& path) {
        // The programs get NUL for their standard handles: they are GUI
        // programs, and Wine's crash report would otherwise bury our output.
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        // Two things let the child use this handle: the inheritable security attributes here and
        // the TRUE for handle inheritance in CreateProcessA.
        Handle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                               nullptr));
        // The quotes keep a path with spaces together as the program's first argument. A
        // std::string is used because CreateProcessA takes a writable buffer.
        std::string commandLine = "\"" + path + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        // The child receives its own inherited copies, so our handle can close when this
        // constructor returns.
        si.hStdInput = si.hStdOutput = si.hStdError = nul.get();
        if (nul.get() == INVALID_HANDLE_VALUE ||
            !CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &si, &pi_))
            throw Failure("CreateProcess failed for " + path + " (error " +
                          std::to_string(GetLastError()) + ")");
    }
    ~Child() {
        // After a complete run the process has already ended and only the handles are closed.
        // TIMEOUT here means it is still running, as after a Failure in mid-run.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi_.hProcess, 1);
            // TerminateProcess only starts the ending. The wait, at most five seconds, keeps the
            // old process from overlapping with what comes next.
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    HANDLE process() const { return pi_.hProcess; }
    DWORD pid() const { return pi_.dwProcessId; }
    // A timeout of 0 makes this a test that returns at once.
    bool exited() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0; }

  private:
    PROCESS_INFORMATION pi_{};
};

// Exit codes: small ones in decimal, NTSTATUS values (crashes) in hex.
std::string exitCodeText(DWORD code) {
    // 3 gives "3", 0x80000003 gives plain hex, and 0xC0000005 gives hex plus the crash note, since
    // error-severity NTSTATUS values start at 0xC0000000.
    if (code < 0x10000)
        return std::to_string(code);
    char text[96];
    std::snprintf(text, sizeof text, "0x%08lX%s", static_cast<unsigned long>(code),
                  code >= 0xC0000000 ? " (it crashed: run it alone under wine for a backtrace)"
                                     : "");
    return text;
}

// Gives at most 255 characters, and an empty string when neither way yields a text. For a window
// of another process GetWindowTextA returns only the caption the system stores, hence the second
// attempt.
std::string windowText(HWND hwnd) {
    char buffer[256] = "";
    if (GetWindowTextA(hwnd, buffer, sizeof buffer) > 0)
        return buffer;
    // A control that keeps its own text answers only WM_GETTEXT.
    DWORD_PTR length = 0;
    // The time limit of 500 ms and SMTO_ABORTIFHUNG keep a program that has stopped answering from
    // blocking the benchmark here.
    if (SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                            SMTO_ABORTIFHUNG, 500, &length) &&
        length > 0)
        return std::string(buffer, std::min<size_t>(length, sizeof buffer - 1));
    return {};
}

// A top-level window of the given class (and caption, if any) owned by pid.
HWND findTopLevel(DWORD pid, const char* className, const char* caption) {
    HWND w = nullptr;
    // Each search resumes after the previous hit, so same-class windows of other processes are
    // stepped over. A null caption matches any title.
    while ((w = FindWindowExA(nullptr, w, className, caption)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid)
            return w;
    }
    return nullptr;
}

// A descendant window by its text, whatever class the framework gave it.
struct TextSearch {
    // Borrowed, not copied: the string must live until the enumeration ends.
    const char* text;
    HWND found;
};

// TRUE continues the enumeration and FALSE stops it, so the first match wins.
BOOL CALLBACK matchText(HWND w, LPARAM p) {
    auto* search = reinterpret_cast<TextSearch*>(p);
    if (windowText(w) != search->text)
        return TRUE;
    search->found = w;
    return FALSE;
}

// EnumChildWindows also visits children of children, so buttons nested in panels are found. Null
// means no window had this text at that moment, and the caller may try again later.
HWND findChildByText(HWND parent, const char* text) {
    TextSearch search{text, nullptr};
    EnumChildWindows(parent, matchText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A window's client area as 0x00RRGGBB pixels, read from the screen like the
// single pixels above: the programs' drawing compared, not assumed alike.
struct Picture {
    // Both stay 0 and pixels stays empty when the area could not be read; main checks for that
    // before comparing.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Unlike PixelReader's constructor this does not throw. Any failing step gives an empty Picture,
// and the timings of the run still count.
Picture readClientArea(HWND hwnd) {
    Picture picture;
    RECT client{};
    if (!GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0)
        return picture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // With the top row first and 32-bit rows free of padding, pixel (x, y) sits at y * width + x:
    // at width 320, (5, 2) is index 645.
    info.bmiHeader.biHeight = -client.bottom; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = CreateCompatibleDC(nullptr);
    uint32_t* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                   nullptr, 0);
    if (memory && dib) {
        HGDIOBJ old = SelectObject(memory, dib);
        HDC dc = GetDC(hwnd);
        // The size is set only after a successful copy, so pixels.size() equals width * height in
        // each Picture returned.
        if (dc && BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY)) {
            GdiFlush();
            picture.width = client.right;
            picture.height = client.bottom;
            // The pixels are copied out here because bits dies with the bitmap below. The size_t
            // cast makes the product unsigned and pointer-sized.
            picture.pixels.assign(bits, bits + size_t(client.right) * client.bottom);
        }
        if (dc)
            ReleaseDC(hwnd, dc);
        // The bitmap has to leave the DC before DeleteObject can free it.
        SelectObject(memory, old);
    }
    if (dib)
        DeleteObject(dib);
    if (memory)
        DeleteDC(memory);
    // The high byte of a 32-bit BI_RGB pixel carries no colour. Clearing it keeps equal colours
    // from being counted as different.
    for (uint32_t& pixel : picture.pixels)
        pixel &= 0xFFFFFF;
    return picture;
}

// The result of driving one program once. Default values are all zero, which is also what main
// holds for C when no C was given.
struct Run {
    double paintMs = 0, clickMs = 0, exitMs = 0, peakKiB = 0;
    double meanPollMs = 0, maxPollMs = 0; // spacing of the paint probes
    COLORREF seen = 0;                    // the colour that ended the paint wait
    Picture client;                       // read in the warm-up round only
};

// Drives one program at a time. The clock and the pixel reader are shared by all runs, so their
// set-up cost falls into no measurement.
class Runner {
  public:
    explicit Runner(const Options& options) : o_(options) {}

    // The steps build on each other: main window, buttons, Install click, message box, OK, memory
    // reading, Exit click. The first one that fails throws, so a returned Run is always complete.
    Run run(const std::string& path, const std::string& className, const char* label,
            bool readClient = false) {
        Run r;
        // Taken before the Child is constructed, so paintMs includes the cost of creating the
        // process.
        const int64_t start = clock_.now();
        Child child(path);
        const std::string who = std::string(label) + " (" + path + ")";

        // Start -> the main window is visible and shows the picture.
        HWND main = nullptr;
        // Zero stands for "no probe yet", so the first probe records no gap: three probes give two
        // gaps.
        int64_t lastProbe = 0;
        double pollSum = 0;
        int polls = 0;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        r.paintMs = waitFor(child, start, who + ": painted main window of class " + className, [&] {
            // The gap runs from the start of one poll to the start of the next. It therefore
            // includes the searching and pixel reading as well as the sleep, and shows how late a
            // result can really be.
            const int64_t t = clock_.now();
            if (lastProbe) {
                const double gap = clock_.ms(lastProbe, t);
                pollSum += gap;
                r.maxPollMs = std::max(r.maxPollMs, gap);
                ++polls;
            }
            lastProbe = t;
            // Once found, the window is remembered; later polls only test its visibility and its
            // pixel.
            if (!main)
                main = findTopLevel(child.pid(), className.c_str(), nullptr);
            if (!main || !IsWindowVisible(main))
                return false;
            COLORREF c;
            if (!pixels_.read(main, o_.probe, c))
                return false;
            // Overwritten by each reading, so after the wait it holds the colour that passed the
            // test.
            r.seen = c;
            // A window can be visible before its picture is drawn. Button face, white and black
            // are taken as an unpainted background, anything else as the picture.
            return c != face && c != RGB(255, 255, 255) && c != RGB(0, 0, 0);
        });
        // When the first poll already succeeds there are no gaps, and the mean stays 0 instead of
        // dividing by zero.
        r.meanPollMs = polls ? pollSum / polls : 0;

        HWND install = nullptr, exitButton = nullptr;
        // The returned time is dropped: finding the buttons belongs to no metric. A fresh start
        // time gives this step its own full timeout.
        waitFor(child, clock_.now(),
                who + ": buttons '" + kInstallText + "' and '" + kExitText + "'", [&] {
                    install = findChildByText(main, kInstallText);
                    exitButton = findChildByText(main, kExitText);
                    return install && exitButton;
                });
        // Clicks are timed from a settled program, as a person's would be: the
        // start-up tail (IME, font and theme work) otherwise lands in them.
        WaitForInputIdle(child.process(), static_cast<DWORD>(o_.timeoutMs));
        Sleep(static_cast<DWORD>(o_.settleMs));
        // Reading the whole window is slow compared with a probe, so it happens only on request,
        // outside any timed span and before the message box can cover the picture.
        if (readClient)
            r.client = readClientArea(main);

        // Install click -> the confirmation box is on screen.
        HWND box = nullptr;
        // Read before the click is posted, so the message's way through the program's queue counts
        // as part of the response.
        int64_t t = clock_.now();
        // Posted, not sent: SendMessage would return only when the click has been handled, and a
        // handler that shows a message box is not done until the box closes.
        PostMessageA(install, BM_CLICK, 0, 0);
        r.clickMs = waitFor(child, t, who + ": message box '" + kBoxCaption + "'", [&] {
            box = findTopLevel(child.pid(), kBoxClass, kBoxCaption);
            return box && IsWindowVisible(box);
        });
        // Checked after the time is taken, so reading the text does not count. A missing text
        // control gives an empty string and fails the comparison too.
        const std::string text = windowText(GetDlgItem(box, kBoxTextId));
        if (text != kBoxText)
            throw Failure(who + ": the message box says \"" + text + "\"");
        HWND ok = GetDlgItem(box, IDOK);
        if (!ok)
            throw Failure(who + ": the message box has no OK button");
        PostMessageA(ok, BM_CLICK, 0, 0);
        // Waiting until the box's window is gone keeps its closing work out of the exit time.
        waitFor(child, clock_.now(), who + ": message box closing", [&] { return !IsWindow(box); });

        // Peak working set, while the process is still alive.
        Handle query(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, child.pid()));
        // The peak is a high-water mark kept by the system: it covers start-up, painting and the
        // message box, but not the shutdown that follows.
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (!query.get() || !GetProcessMemoryInfo(query.get(), &counters, sizeof counters))
            throw Failure(who + ": GetProcessMemoryInfo failed (error " +
                          std::to_string(GetLastError()) + ")");
        // Bytes to KiB: 20,971,520 becomes 20,480.
        r.peakKiB = counters.PeakWorkingSetSize / 1024.0;

        // Exit click -> the process has ended, with code 0.
        t = clock_.now();
        PostMessageA(exitButton, BM_CLICK, 0, 0);
        // Waiting on the process handle wakes when the process ends, so this time has no polling
        // delay. It measures the end of the process, not the disappearance of the window.
        if (WaitForSingleObject(child.process(), static_cast<DWORD>(o_.timeoutMs)) != WAIT_OBJECT_0)
            throw Failure(who + ": still running " + std::to_string(o_.timeoutMs) +
                          " ms after the Exit click");
        r.exitMs = clock_.ms(t, clock_.now());
        // Starts as a failure value, so if the exit code could not be fetched the run is not taken
        // for a success.
        DWORD code = 1;
        GetExitCodeProcess(child.process(), &code);
        if (code != 0)
            throw Failure(who + ": exit code " + exitCodeText(code));
        return r;
    }

    const Clock& clock() const { return clock_; }

  private:
    // Polls until done() holds; returns the time from `from` to the first
    // poll that saw it. Fails on timeout or when the program dies meanwhile.
    template <class Done>
    double waitFor(const Child& child, int64_t from, const std::string& what, Done done) {
        // done() is asked first in each turn, so a condition that already holds is accepted before
        // exit or timeout is looked at, and it is tested at least once.
        for (;;) {
            // The clock is read after done() returns, so the result includes the cost of the
            // successful poll itself.
            if (done())
                return clock_.ms(from, clock_.now());
            if (child.exited()) {
                DWORD code = 0;
                GetExitCodeProcess(child.process(), &code);
                throw Failure(what + ": the program ended first (exit code " + exitCodeText(code) +
                              ")");
            }
            // The limit counts from the same `from` as the result; for the first paint it
            // therefore includes process creation.
            if (clock_.ms(from, clock_.now()) > o_.timeoutMs)
                throw Failure(what + ": not seen within " + std::to_string(o_.timeoutMs) + " ms");
            Sleep(static_cast<DWORD>(o_.pollSleepMs));
        }
    }

    const Options& o_;
    Clock clock_;
    PixelReader pixels_;
};

// Linear-interpolated quantile, q in [0, 1]; q = 0.5 is the median.
double quantile(std::vector<double> v, double q) {
    // Covers the empty vector before size() - 1 could wrap around to a huge number.
    if (v.empty())
        return 0;
    // v is a by-value copy, so the caller's vector keeps its round order.
    std::sort(v.begin(), v.end());
    // For {1, 2, 4, 8}, q = 0.25 gives position 0.75 and 1 + (2 - 1) * 0.75 = 1.75; q = 0.5 gives
    // position 1.5 and 2 + (4 - 2) * 0.5 = 3.
    const double pos = q * (v.size() - 1);
    const size_t low = static_cast<size_t>(pos);
    // At q = 1 the position is the last element; the cap keeps high from pointing past it.
    const size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (pos - low);
}

double median(const std::vector<double>& v) {
    return quantile(v, 0.5);
}

uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        throw Failure("cannot read the size of " + path);
    // Windows returns the size in two 32-bit halves. The high half must be widened before the
    // shift: high 1 and low 0 give 4,294,967,296.
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The DLL names in a PE file's import (and delay-import) directory.
std::vector<std::string> importedDlls(const std::string& path) {
    // The whole file is loaded and then parsed by offset. A file that cannot be opened gives no
    // bytes, and the first at() below throws.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    const auto bad = [&] { return Failure(path + ": not a readable 32-bit PE file"); };
    const auto at = [&](size_t offset, auto& value) {
        // Written as a subtraction so that a huge offset cannot overflow a sum. With 100 bytes,
        // reading 4 at offset 98 leaves only 2 and throws.
        if (offset > file.size() || file.size() - offset < sizeof value)
            throw bad();
        // Copied rather than cast, because structures in a file need not be aligned for their
        // type.
        std::memcpy(&value, file.data() + offset, sizeof value);
    };
    IMAGE_DOS_HEADER dos;
    at(0, dos);
    DWORD signature;
    // e_lfanew is the file offset of the PE signature. A nonsense value ends in at() throwing.
    at(dos.e_lfanew, signature);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || signature != IMAGE_NT_SIGNATURE)
        throw bad();
    IMAGE_FILE_HEADER header;
    at(dos.e_lfanew + 4, header);
    // The optional header follows the 4-byte signature and the 20-byte file header: with e_lfanew
    // 0x80 it starts at 0x98.
    const size_t optional = dos.e_lfanew + 4 + sizeof header;
    IMAGE_OPTIONAL_HEADER32 h; // both programs are 32-bit
    at(optional, h);
    // The 64-bit optional header lays its fields out differently, so the directories read below
    // would be wrong for such a file.
    if (h.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        throw bad();
    const IMAGE_DATA_DIRECTORY imports = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const IMAGE_DATA_DIRECTORY delayed = h.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    // The section table starts SizeOfOptionalHeader bytes after the optional header; that field,
    // not sizeof h, says where.
    std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
    for (size_t i = 0; i < sections.size(); ++i)
        at(optional + header.SizeOfOptionalHeader + i * sizeof(IMAGE_SECTION_HEADER), sections[i]);
    const auto fileOffset = [&](DWORD rva) -> size_t {
        // Directories hold addresses relative to the loaded image. For a section at 0x2000 with
        // raw data at 0x600, 0x2010 becomes 0x10 + 0x600 = 0x610. An address in no section throws.
        for (const auto& s : sections)
            if (rva >= s.VirtualAddress &&
                rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return rva - s.VirtualAddress + s.PointerToRawData;
        throw bad();
    };
    const auto name = [&](DWORD rva) {
        std::string s;
        // Stops at the terminating zero or at the end of the file, whichever comes first.
        for (size_t i = fileOffset(rva); i < file.size() && file[i]; ++i)
            s += file[i];
        return s;
    };

    std::vector<std::string> dlls;
    // Size only tells whether there is a table at all; its end is marked by a descriptor without a
    // name.
    for (DWORD rva = imports.VirtualAddress; imports.Size; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR d;
        at(fileOffset(rva), d);
        if (!d.Name)
            break;
        dlls.push_back(name(d.Name));
    }
    for (DWORD rva = delayed.VirtualAddress; delayed.Size;
         rva += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
        IMAGE_DELAYLOAD_DESCRIPTOR d;
        at(fileOffset(rva), d);
        if (!d.DllNameRVA)
            break;
        // Old-style delay descriptors hold addresses instead of RVAs.
        const DWORD nameRva =
            (d.Attributes.AllAttributes & 1) ? d.DllNameRVA : DWORD(d.DllNameRVA - h.ImageBase);
        // For an image base of 0x400000, an old-style name address of 0x40A010 becomes 0xA010
        // before the lookup.
        dlls.push_back(name(nameRva) + " (delay-loaded)");
    }
    return dlls;
}

std::string wineVersion() {
    using Fn = const char*(CDECL*)();
    // Wine's own ntdll exports wine_get_version and that of Windows does not, so a missing export
    // means Windows.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<Fn>(
                          reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                    : nullptr;
    return fn ? std::string("Wine ") + fn() : "Windows (no Wine)";
}

const char* verdict(bool pass) {
    return pass ? "PASS" : "MISS";
}

// Goes to stderr, so a redirected stdout holds nothing but the report.
void usage() {
    std::fprintf(stderr,
                 "usage: SkirmishBenchmark [--pairs N] [--a-class NAME] [--b-class NAME]\n"
                 "                         [--c-class NAME] [--timeout-ms N] [--poll-sleep-ms N]\n"
                 "                         [--settle-ms N] [--probe X,Y] [--verbose]\n"
                 "                         A.exe B.exe title.bmp [C.exe]\n"
                 "  A is the installer (main window class TForm1 unless --a-class),\n"
                 "  B the bare Win32 program doing the same work (class BareWindow),\n"
                 "  C the minimal window (class MinimalWindow), a second reference.\n"
                 "  Default: 20 rounds A B [C], plus one warm-up round that is not counted.\n");
}

// False means bad arguments. An option that lacks its value matches no branch of its own and is
// then rejected by the "--" test, just like an unknown one.
bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--pairs" && hasValue)
            o.pairs = std::atoi(argv[++i]);
        else if (arg == "--a-class" && hasValue)
            o.classA = argv[++i];
        else if (arg == "--b-class" && hasValue)
            o.classB = argv[++i];
        else if (arg == "--c-class" && hasValue)
            o.classC = argv[++i];
        else if (arg == "--timeout-ms" && hasValue)
            o.timeoutMs = std::atoi(argv[++i]);
        else if (arg == "--poll-sleep-ms" && hasValue)
            o.pollSleepMs = std::atoi(argv[++i]);
        else if (arg == "--settle-ms" && hasValue)
            o.settleMs = std::atoi(argv[++i]);
        else if (arg == "--verbose")
            o.verbose = true;
        else if (arg == "--probe" && hasValue) {
            // Both numbers are needed: "160,60" is accepted, "160" converts only one and is
            // refused.
            if (std::sscanf(argv[++i], "%ld,%ld", &o.probe.x, &o.probe.y) != 2)
                return false;
        } else if (arg.rfind("--", 0) == 0)
            return false;
        else
            positional.push_back(arg);
    }
    // atoi turns text without digits into 0, so "--pairs x" is caught here as fewer than one pair.
    if (positional.size() < 3 || positional.size() > 4 || o.pairs < 1 || o.timeoutMs < 1 ||
        o.pollSleepMs < 0 || o.settleMs < 0)
        return false;
    o.pathA = positional[0];
    o.pathB = positional[1];
    o.picture = positional[2];
    // An empty pathC is how main recognises that there is no third program.
    if (positional.size() == 4)
        o.pathC = positional[3];
    return true;
}

// One metric: both medians, the median of the per-round ratios and their IQR,
// and the target when there is one (target <= 0: a reference row).
void printRow(const char* metric, const char* unit, double a, double b,
              const std::vector<double>& ratios, double target) {
    // This is not the quotient of the two medians printed beside it. With A = 10, 20, 30 and B =
    // 10, 10, 40 the ratios are 1, 2 and 0.75, so the median is 1, while the medians give 20 / 10
    // = 2.
    const double ratio = median(ratios);
    std::printf("%-28s %-4s %10.2f %10.2f %7.3f  %5.3f-%5.3f", metric, unit, a, b, ratio,
                quantile(ratios, 0.25), quantile(ratios, 0.75));
    if (target > 0)
        std::printf("  <= %.2f  %s", target, verdict(ratio <= target));
    std::printf("\n");
}

} // namespace

// Measures first and reports afterwards: the rounds fill runsA, runsB and runsC, and the tables,
// picture comparison, sizes, imports and method notes are printed from them and from the files.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    try {
        // Lives until the end of the try block, so the finer timer holds for all polling and
        // pauses.
        TimerPeriod period;
        Runner runner(o);
        std::printf("Skirmish benchmark on %s, QueryPerformanceCounter at %lld Hz\n",
                    wineVersion().c_str(), static_cast<long long>(runner.clock().frequency()));
        std::printf("A: %s  (main window class %s)\n", o.pathA.c_str(), o.classA.c_str());
        std::printf("B: %s  (main window class %s)\n", o.pathB.c_str(), o.classB.c_str());
        const bool withC = !o.pathC.empty();
        if (withC)
            std::printf("C: %s  (main window class %s)\n", o.pathC.c_str(), o.classC.c_str());
        std::printf("%d rounds %s after one uncounted warm-up round\n\n", o.pairs,
                    withC ? "A B C" : "A B");
        // Shows the heading before the long silent measuring, even when stdout is a buffered pipe.
        std::fflush(stdout);

        std::vector<Run> runsA, runsB, runsC;
        Picture drawnA, drawnB, drawnC;
        // Round 0 is the warm-up, so 20 pairs make 21 rounds. The programs take turns within a
        // round, so a slow drift of the machine falls on all of them alike and the per-round
        // ratios stay comparable.
        for (int i = 0; i <= o.pairs; ++i) {
            const bool warmUp = i == 0;
            Run a = runner.run(o.pathA, o.classA, "A", warmUp);
            Sleep(kPauseBetweenRunsMs); // let the last process's teardown settle
            Run b = runner.run(o.pathB, o.classB, "B", warmUp);
            Sleep(kPauseBetweenRunsMs);
            Run c;
            if (withC) {
                c = runner.run(o.pathC, o.classC, "C", warmUp);
                Sleep(kPauseBetweenRunsMs);
            }
            if (o.verbose) {
                for (const Run* r : {&a, &b, &c}) {
                    if (r == &c && !withC)
                        continue;
                    std::printf("%s round %2d %-6s paint %8.2f  click %7.2f  exit %7.2f ms  "
                                "peak %8.0f KiB\n",
                                r == &a   ? "A"
                                : r == &b ? "B"
                                          : "C",
                                i, i == 0 ? "warmup" : "", r->paintMs, r->clickMs, r->exitMs,
                                r->peakKiB);
                }
                std::fflush(stdout);
            }
            if (warmUp) {
                // Caches, wineserver, fonts: not counted. Its windows are compared.
                drawnA = std::move(a.client);
                drawnB = std::move(b.client);
                drawnC = std::move(c.client);
                continue;
            }
            runsA.push_back(a);
            runsB.push_back(b);
            if (withC)
                runsC.push_back(c);
        }

        // The pointer to member picks the metric, so one helper serves all columns.
        const auto column = [](const std::vector<Run>& runs, double Run::*field) {
            std::vector<double> v;
            for (const Run& r : runs)
                v.push_back(r.*field);
            return v;
        };
        // Per-round ratios of A over a reference's runs of the same rounds.
        const auto ratios = [&](const std::vector<Run>& reference, double Run::*field) {
            std::vector<double> v;
            // Index i is the same round on both sides, so reference needs as many runs as runsA. A
            // reference value of 0 gives 1e9 instead of a division by zero.
            for (size_t i = 0; i < runsA.size(); ++i)
                v.push_back(reference[i].*field > 0 ? runsA[i].*field / (reference[i].*field)
                                                    : 1e9);
            return v;
        };
        const auto table = [&](const std::vector<Run>& reference, const char* name,
                               bool withTargets) {
            const std::string ratio = std::string("A/") + name;
            std::printf("%-28s %-4s %10s %10s %7s  %-11s", "metric (medians)", "unit", "A", name,
                        ratio.c_str(), (ratio + " IQR").c_str());
            std::printf(withTargets ? "  %-7s %s\n" : "\n", "target", "result");
            const auto row = [&](const char* metric, const char* unit, double Run::*field,
                                 double target) {
                printRow(metric, unit, median(column(runsA, field)),
                         median(column(reference, field)), ratios(reference, field),
                         withTargets ? target : 0);
            };
            // The last number is the highest ratio that passes: 1.05 lets A take 5% longer than
            // the reference, and the memory row below allows 1%.
            row("start -> first paint", "ms", &Run::paintMs, 1.05);
            row("install click -> message box", "ms", &Run::clickMs, 1.05);
            row("exit click -> process ended", "ms", &Run::exitMs, 1.05);
            // Against a floor that keeps no decoded copy of the picture either.
            row("peak working set", "KiB", &Run::peakKiB, 1.01);
            // Under Wine every program carries Wine's own ~20 MB, which flattens the ratio.
            std::printf("peak working set A - %s: %+.0f KiB\n\n", name,
                        median(column(runsA, &Run::peakKiB)) -
                            median(column(reference, &Run::peakKiB)));
        };
        std::printf("Against B, the floor: the same required work in plain Win32\n");
        table(runsB, "B", true);
        if (withC) {
            std::printf("Against C, the minimal window (reference, no targets)\n");
            table(runsC, "C", false);
        }
        std::printf("(A/B, A/C: median of the per-round ratios; IQR: their 25th-75th "
                    "percentiles)\n\n");

        // Same work, same result: the client areas after the first paint.
        const auto compare = [&](const Picture& other, const char* name) {
            // An unreadable picture is only reported; it does not turn the run into a failure.
            if (other.pixels.empty() || drawnA.pixels.empty()) {
                std::printf("client area of %s: could not be read\n", name);
                return;
            }
            // With different widths the same index would mean different places, so no pixels are
            // counted.
            if (other.width != drawnA.width || other.height != drawnA.height) {
                std::printf("client area of %s: %dx%d, A's is %dx%d\n", name, other.width,
                            other.height, drawnA.width, drawnA.height);
                return;
            }
            // Each comparison adds 1 when the pixels differ and 0 when they match.
            size_t differ = 0;
            for (size_t i = 0; i < other.pixels.size(); ++i)
                differ += other.pixels[i] != drawnA.pixels[i];
            std::printf("client area of %s: %dx%d, %zu of %zu pixels differ from A's\n", name,
                        other.width, other.height, differ, other.pixels.size());
        };
        compare(drawnB, "B");
        if (withC)
            compare(drawnC, "C");
        std::printf("\n");

        const uint64_t sizeA = fileSize(o.pathA), picture = fileSize(o.picture);
        const uint64_t allowance = 128 * 1024;
        // Signed, so an A smaller than the picture prints as a negative number. With a picture of
        // 500,000 bytes and an A of 620,000 the overhead is 120,000, below the limit of 131,072.
        const long long overhead = static_cast<long long>(sizeA) - static_cast<long long>(picture);
        std::printf("A file size                  %10llu bytes\n",
                    static_cast<unsigned long long>(sizeA));
        std::printf("title.bmp                    %10llu bytes\n",
                    static_cast<unsigned long long>(picture));
        std::printf("A minus picture              %10lld bytes   target <= %llu (128 KiB)  %s\n",
                    overhead, static_cast<unsigned long long>(allowance),
                    verdict(sizeA <= picture + allowance));
        std::printf("B file size (reference)      %10llu bytes\n",
                    static_cast<unsigned long long>(fileSize(o.pathB)));
        if (withC)
            std::printf("C file size (reference)      %10llu bytes\n",
                        static_cast<unsigned long long>(fileSize(o.pathC)));
        std::printf("\n");

        // The loop runs over addresses, so the label comes from which path it is, not from its
        // text; the same file given twice still gets two letters.
        for (const auto* side : {&o.pathA, &o.pathB, &o.pathC}) {
            if (side->empty())
                continue;
            std::printf("%s imports:", side == &o.pathA ? "A" : side == &o.pathB ? "B" : "C");
            for (const std::string& dll : importedDlls(*side))
                std::printf(" %s", dll.c_str());
            std::printf("\n");
        }

        const auto polls = column(runsA, &Run::meanPollMs);
        // The probe spacings of all programs are pooled, since the note below describes the method
        // and not one side. Without C, runsC is empty and adds nothing.
        std::vector<double> all = polls, maxima = column(runsA, &Run::maxPollMs);
        for (const auto* runs : {&runsB, &runsC})
            for (const Run& r : *runs) {
                all.push_back(r.meanPollMs);
                maxima.push_back(r.maxPollMs);
            }
        // parse() insists on at least one pair, so runsA and the maxima are not empty here.
        const COLORREF seen = runsA.front().seen;
        std::printf(
            "\nMethod:\n"
            "  first paint: polls every %d ms (Sleep(%d)) for a visible top-level window of the\n"
            "    class and process, then reads client pixel (%ld,%ld) through GetDC + BitBlt;\n"
            "    painted = neither COLOR_BTNFACE nor white nor black (A saw RGB(%u,%u,%u)).\n"
            "    Probe spacing: median %.3f ms, worst %.3f ms; each time is late by at most one\n"
            "    spacing. Click and exit times use the same polling; exit waits on the handle.\n"
            "  clicks: BM_CLICK posted %d ms after the first paint and WaitForInputIdle, so the\n"
            "    start-up tail is not counted; %lu ms pause between runs.\n"
            "  A and B both run the registry steps on Install in this prefix: the first run\n"
            "    writes the value, every later one finds it and leaves it. C writes nothing.\n",
            o.pollSleepMs, o.pollSleepMs, o.probe.x, o.probe.y, GetRValue(seen), GetGValue(seen),
            GetBValue(seen), median(all), *std::max_element(maxima.begin(), maxima.end()),
            o.settleMs, static_cast<unsigned long>(kPauseBetweenRunsMs));
        return 0;
    } catch (const std::exception& e) {
        // Pushes out the buffered report first, so that the error follows it when both streams go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "SkirmishBenchmark: could not measure: %s\n", e.what());
        return 1;
    }
}
