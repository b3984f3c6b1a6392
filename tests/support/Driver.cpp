/*
 * Starts Windows programs from a test, watches their windows and pixels, feeds them real keyboard
 * and mouse input and reads back what they leave in report files and the registry. Launched
 * programs share one job object, and a Process ends its program when destroyed. What happens in
 * the other process cannot be awaited directly, so the waiting helpers poll through WaitUntil.
 * Captures end up as Image values with 0x00RRGGBB pixels, top row first, which can be probed,
 * saved or compared. Input helpers share the held keys, button state and last pointer position, so
 * the pointer must be placed with MoveMouseTo before MouseButton, and ReleaseHeldInput undoes
 * whatever is still down.
 */
#include "Driver.h"

#include <algorithm>
#include <cstdio>

#include "Dib32.h"
#include "ProbeReport.h"

namespace e2e {

// ---- Paths

namespace {

// Converts UTF-8 in two passes: the first call, without a buffer, only counts the UTF-16 units,
// the second fills a string of that size. The explicit length keeps a terminating null out of the
// count. Empty text returns early because MultiByteToWideChar rejects a length of 0.
std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(length, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &wide[0], length);
    return wide;
}

} // namespace

// "/build/bin/a.exe" becomes "Z:\build\bin\a.exe", while "C:/build/a.exe" starts with no slash and
// only has its slashes turned. The prefix test must come before the loop, which turns the leading
// slash it looks for into a backslash.
std::wstring NativePath(const std::string& buildPath) {
    std::wstring path = Widen(buildPath);
    // A cross build names Unix paths; Wine shows the Unix root as drive Z:.
    if (!path.empty() && path[0] == L'/')
        path = L"Z:" + path;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

std::wstring SkirmishExe() {
    return NativePath(E2E_SKIRMISH_EXE);
}
std::wstring WithoutLayoutExe() {
    return NativePath(E2E_WITHOUT_LAYOUT_EXE);
}
std::wstring TextProbeExe() {
    return NativePath(E2E_TEXT_PROBE_EXE);
}
std::wstring ForeignParentExe() {
    return NativePath(E2E_FOREIGN_PARENT_EXE);
}
std::wstring ProbeExe() {
    return NativePath(E2E_PROBE_EXE);
}
std::wstring PlainLoadProbeExe() {
    return NativePath(E2E_PLAIN_LOAD_PROBE_EXE);
}
std::wstring TitlePictureFile() {
    return NativePath(E2E_TITLE_PICTURE);
}
std::wstring ScreenshotFile() {
    return NativePath(E2E_SCREENSHOT_FILE);
}

// Gives an empty string both when the variable is unset and when its value does not fit. On
// success the length excludes the terminating null, so at most 15 characters pass; for a longer
// value the call returns the size it needs, 17 or more, which the upper bound rejects.
std::wstring TestWine() {
    wchar_t name[16]{};
    const DWORD length = ::GetEnvironmentVariableW(L"SKIRMISH_TEST_WINE", name, 16);
    return length > 0 && length < 16 ? std::wstring(name, length) : std::wstring();
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep. With 25 ms and a quick condition the tests fall at about 0, 10,
// 20 and 30 ms. The timeout does not interrupt a slow condition.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount64() >= deadline)
            return false;
        ::Sleep(10);
    }
}

// A desktop lives as long as something holds it open, so being able to open it by name shows that
// it still exists. Any failure to open counts as gone.
bool WaitUntilDesktopGone(const wchar_t* name, DWORD timeoutMs) {
    return WaitUntil(
        [name] {
            // Closed again at once, since this handle would itself keep the desktop alive and the
            // wait could not succeed.
            HDESK still = ::OpenDesktopW(name, 0, FALSE, DESKTOP_READOBJECTS);
            if (still)
                ::CloseDesktop(still);
            return still == nullptr;
        },
        timeoutMs);
}

// ---- Processes

namespace {

// Every started program belongs to one job that ends them all when the
// driver goes, even when it is killed (a test's time running out).
HANDLE DriverJob() {
    // Created on first use and kept for the life of the driver. The handle is deliberately left to
    // the system to close at process end, because closing the last handle is what ends the
    // programs in the job.
    static HANDLE job = [] {
        HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created && !::SetInformationJobObject(created, JobObjectExtendedLimitInformation,
                                                  &limits, sizeof limits)) {
            ::CloseHandle(created);
            // Without the kill limit the job would serve no purpose, so it counts as not created;
            // Process then runs its program outside any job of the driver.
            created = nullptr;
        }
        return created;
    }();
    return job;
}

} // namespace

// Failure to start is not thrown: the object then holds null handles, Running gives false and
// WaitForExit gives nothing. An empty exe in the options selects SkirmishExe.
Process::Process(const LaunchOptions& options) {
    const std::wstring exe = options.exe.empty() ? SkirmishExe() : options.exe;
    // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
    // into the command line, so it is passed a modifiable string.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!options.arguments.empty())
        commandLine += L" " + options.arguments;
    STARTUPINFOW startup{sizeof startup};
    // lpDesktop wants a writable pointer, hence the copy, which has to outlive the CreateProcessW
    // call. With an empty name the field stays null and the program inherits the driver's desktop.
    std::wstring desktop = options.desktop;
    if (!desktop.empty())
        startup.lpDesktop = &desktop[0];
    // A negative value leaves the show state to the program; 0 is a real value, SW_HIDE, and must
    // be passed on.
    if (options.showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(options.showCommand);
    }
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                          nullptr, nullptr, &startup, &info_)) {
        info_ = PROCESS_INFORMATION{};
        return;
    }
    if (HANDLE job = DriverJob())
        ::AssignProcessToJobObject(job, info_.hProcess);
    ::ResumeThread(info_.hThread);
}

// Terminate waits on the process handle, so the handles may only be closed after it.
Process::~Process() {
    Terminate();
    if (info_.hThread)
        ::CloseHandle(info_.hThread);
    if (info_.hProcess)
        ::CloseHandle(info_.hProcess);
}

// A wait of 0 ms returns at once: WAIT_TIMEOUT means the process handle is not yet signalled, so
// the program still runs.
bool Process::Running() const {
    return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// Gives nothing if the program never started, is still running at the timeout or its code cannot
// be read. The wait must come first, as GetExitCodeProcess also succeeds for a running process and
// then reports STILL_ACTIVE.
std::optional<DWORD> Process::WaitForExit(DWORD timeoutMs) {
    if (!info_.hProcess || ::WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!::GetExitCodeProcess(info_.hProcess, &code))
        return std::nullopt;
    return code;
}

// TerminateProcess only begins the end of the process, so the wait follows it, for at most
// kWaitMs. A program that has already ended keeps its own exit code; one ended here gets 1.
void Process::Terminate() {
    if (Running()) {
        ::TerminateProcess(info_.hProcess, 1);
        ::WaitForSingleObject(info_.hProcess, kWaitMs);
    }
}

// ---- The test builds' reports

ProbeReport::ProbeReport() {
    wchar_t temp[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, temp);
    static int made = 0;
    // Process id and counter keep reports apart, between drivers running side by side and within
    // one: the second report of process 1234 is skirmish-probe-1234-2.txt.
    path_ = std::wstring(temp) + L"skirmish-probe-" + std::to_wstring(::GetCurrentProcessId()) +
            L"-" + std::to_wstring(++made) + L".txt";
    // A report left by an earlier process of the same id is not this one.
    ::DeleteFileW(path_.c_str());
}

ProbeReport::~ProbeReport() {
    ::DeleteFileW(path_.c_str());
}

LaunchOptions ProbeReport::Options(const std::wstring& exe, const std::wstring& look) const {
    // Quoted: the path may hold spaces.
    const std::wstring report = L"\"" + std::wstring(probe::kReportArgument) + path_ + L"\"";
    return LaunchOptions{exe, look.empty() ? report : look + L" " + report};
}

// Nothing means the file cannot be opened, for instance because the program has not created it
// yet; an empty file gives an empty string. Binary mode leaves line ends as they were written.
std::optional<std::string> ProbeReport::Text() const {
    FILE* file = ::_wfopen(path_.c_str(), L"rb");
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[256];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, read);
    std::fclose(file);
    return text;
}

// Finds the first line that begins with the check's name, a colon and a space. In "layout:
// ok\nfont: 9\n" the check "font" fails at 0, the line end at 10 moves the search to 11, and there
// "font: " matches and "9" is returned.
std::optional<std::string> ProbeReport::Value(const char* check) const {
    const std::optional<std::string> text = Text();
    if (!text)
        return std::nullopt;
    const std::string start = std::string(check) + ": ";
    for (size_t line = 0; line < text->size();) {
        // A last line without a newline makes find return npos; the minimum turns that into the
        // end of the text, so the line is still read and the loop then stops.
        const size_t end = std::min(text->find('\n', line), text->size());
        if (text->compare(line, start.size(), start) == 0)
            return text->substr(line + start.size(), end - line - start.size());
        line = end + 1;
    }
    return std::nullopt;
}

// ---- Windows

std::wstring WindowText(HWND hwnd) {
    wchar_t buffer[1024] = L"";
    ::GetWindowTextW(hwnd, buffer, ARRAYSIZE(buffer));
    return buffer;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buffer[256] = L"";
    ::GetClassNameW(hwnd, buffer, ARRAYSIZE(buffer));
    return buffer;
}

namespace {

// Carries both the filter and the results through the single LPARAM of EnumWindows. A null
// className accepts windows of any class.
struct TopLevelSearch {
    DWORD processId;
    const wchar_t* className;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<TopLevelSearch*>(lParam);
    DWORD processId = 0;
    ::GetWindowThreadProcessId(hwnd, &processId);
    if (processId == search->processId &&
        (!search->className || ClassOf(hwnd) == search->className) &&
        (!search->visibleOnly || ::IsWindowVisible(hwnd)))
        search->found.push_back(hwnd);
    // TRUE continues the enumeration; FALSE would stop it at this window.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lParam) {
    auto* children = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(lParam);
    // EnumChildWindows also visits grandchildren and deeper, so only windows whose parent is the
    // one searched are kept.
    if (::GetParent(hwnd) == children->first)
        children->second.push_back(hwnd);
    return TRUE;
}

} // namespace

std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className, bool visibleOnly) {
    TopLevelSearch search{processId, className, visibleOnly, {}};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Returns the first match in enumeration order, or null when none appears in time.
HWND WaitForTopLevel(DWORD processId, const wchar_t* className, bool visibleOnly, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const auto windows = TopLevelWindows(processId, className, visibleOnly);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

std::vector<HWND> ChildWindows(HWND parent) {
    std::pair<HWND, std::vector<HWND>> children{parent, {}};
    ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children.second;
}

// The whole text must match, including the ampersand that marks a mnemonic in a button's text.
HWND FindChildByText(HWND parent, const std::wstring& text) {
    for (HWND child : ChildWindows(parent))
        if (WindowText(child) == text)
            return child;
    return nullptr;
}

SIZE ClientSize(HWND hwnd) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

RECT WindowRect(HWND hwnd) {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    return rect;
}

// Treats the screen rectangle as two points, its corners, and maps both into the parent's client
// coordinates.
RECT RectInClient(HWND parent, HWND child) {
    RECT rect = WindowRect(child);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT ClientToScreenPoint(HWND hwnd, int x, int y) {
    POINT point{x, y};
    ::ClientToScreen(hwnd, &point);
    return point;
}

namespace {
// When the query fails the structure is reset, so callers read null handles and not half-filled
// data.
GUITHREADINFO GuiThreadInfoOf(HWND hwnd) {
    GUITHREADINFO info{sizeof info};
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, nullptr), &info))
        info = GUITHREADINFO{sizeof info};
    return info;
}

std::string HandleText(HWND hwnd) {
    char text[24];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(hwnd));
    return text;
}
} // namespace

HWND ActiveInThreadOf(HWND hwnd) {
    return GuiThreadInfoOf(hwnd).hwndActive;
}

HWND FocusInThreadOf(HWND hwnd) {
    return GuiThreadInfoOf(hwnd).hwndFocus;
}

HWND CaptureInThreadOf(HWND hwnd) {
    return GuiThreadInfoOf(hwnd).hwndCapture;
}

std::string DescribeInputState(HWND hwnd) {
    const GUITHREADINFO info = GuiThreadInfoOf(hwnd);
    POINT pointer{};
    ::GetCursorPos(&pointer);
    return "active " + HandleText(info.hwndActive) + ", focus " + HandleText(info.hwndFocus) +
           ", capture " + HandleText(info.hwndCapture) + ", foreground " +
           HandleText(::GetForegroundWindow()) + ", pointer at " + std::to_string(pointer.x) + "," +
           std::to_string(pointer.y);
}

// The button belongs to another process that may hang, so the message has a time limit. A failed
// call gives 0, the same as a button neither checked nor pressed.
LRESULT ButtonState(HWND button) {
    DWORD_PTR state = 0;
    if (!::SendMessageTimeoutW(button, BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, 5000, &state))
        return 0;
    return static_cast<LRESULT>(state);
}

// Windows may refuse a request for the foreground or carry it out later, so the result is read
// back and the request repeated until it holds or the wait runs out.
bool BringToForeground(HWND hwnd) {
    return WaitUntil([hwnd] {
        if (::GetForegroundWindow() == hwnd)
            return true;
        ::SetForegroundWindow(hwnd);
        return ::GetForegroundWindow() == hwnd;
    });
}

// ---- Pixels

COLORREF Image::At(int x, int y) const {
    // CLR_INVALID cannot be confused with a pixel, whose high byte is zero.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
    // Swaps the channel order: 0x00FF8000 in the image becomes RGB(255, 128, 0), which as a
    // COLORREF is 0x000080FF.
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

namespace {

// The pixels read back from a 32-bit DIB, without their undefined high byte.
void Keep(Image& image, int width, int height, const DWORD* pixels) {
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t& pixel : image.pixels)
        pixel &= 0x00FFFFFF;
}

// Copies width x height pixels from source at x,y into a 32-bit image; a
// different source size is stretched by dropping rows and columns
// (COLORONCOLOR), as the program stretches its picture.
Image CaptureFrom(HDC source, int x, int y, int width, int height, int sourceWidth = 0,
                  int sourceHeight = 0) {
    // A source width of 0, the default, means the source is as large as the target and nothing is
    // stretched.
    if (sourceWidth == 0) {
        sourceWidth = width;
        sourceHeight = height;
    }
    Image image;
    if (!source || width <= 0 || height <= 0)
        return image;
    platform::DrawInto32Bits(
        source, width, height,
        [&](HDC memory) {
            if (sourceWidth == width && sourceHeight == height)
                return ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY) != FALSE;
            ::SetStretchBltMode(memory, COLORONCOLOR);
            return ::StretchBlt(memory, 0, 0, width, height, source, x, y, sourceWidth,
                                sourceHeight, SRCCOPY) != FALSE;
        },
        [&](const DWORD* pixels) { Keep(image, width, height, pixels); });
    return image;
}

} // namespace

Image CaptureClient(HWND hwnd) {
    // Through the top-level window: Wine copies nothing from the DC of another
    // process's child window.
    HWND root = ::GetAncestor(hwnd, GA_ROOT);
    // The child's client origin within the root's client area, which is where the root's DC
    // starts. For a top-level window it is 0,0.
    POINT origin{0, 0};
    ::MapWindowPoints(hwnd, root, &origin, 1);
    const SIZE size = ClientSize(hwnd);
    HDC dc = ::GetDC(root);
    Image image = CaptureFrom(dc, origin.x, origin.y, size.cx, size.cy);
    ::ReleaseDC(root, dc);
    return image;
}

Image CaptureScreen(const RECT& rect) {
    HDC dc = ::GetDC(nullptr);
    Image image =
        CaptureFrom(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    ::ReleaseDC(nullptr, dc);
    return image;
}

// Returns the last capture even if the check never passed, so a test can still examine or save
// what was there; the caller has to test the image itself.
Image CaptureClientWhen(HWND hwnd, const std::function<bool(const Image&)>& check,
                        DWORD timeoutMs) {
    // Paints whatever is still invalid, in the program's own thread.
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Image image;
    WaitUntil(
        [&] {
            image = CaptureClient(hwnd);
            // The width test spares the check an image that could not be captured.
            return image.width > 0 && check(image);
        },
        timeoutMs);
    return image;
}

Image DrawIconOver(HICON icon, int width, int height, COLORREF background) {
    Image image;
    if (!icon || width <= 0 || height <= 0)
        return image;
    platform::DrawInto32Bits(
        nullptr, width, height,
        [&](HDC memory) {
            // The background goes first so that it shows through the icon's transparent parts.
            // DrawIcon uses the system's icon size, not width and height, so a larger image keeps
            // a border of background.
            platform::FillWith(memory, width, height, background);
            return ::DrawIcon(memory, 0, 0, icon) != FALSE;
        },
        [&](const DWORD* pixels) { Keep(image, width, height, pixels); });
    return image;
}

bool SaveBmp(const Image& image, const std::wstring& path) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    // 24 bits, bottom row first: the form every reader takes.
    const int stride = (image.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = image.width;
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * image.height);
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    // BMP rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16. Starting from
    // zeros leaves the padding zero.
    std::vector<BYTE> rows(header.biSizeImage, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
            // Turns the rows over: in a 5 x 2 image the pixel at 1,0 goes to (2 - 1 - 0) * 16 + 3
            // = 19, in the last row of the file. The three bytes are stored blue, green, red.
            BYTE* out = &rows[static_cast<size_t>(image.height - 1 - y) * stride + x * 3];
            out[0] = pixel & 0xFF;
            out[1] = (pixel >> 8) & 0xFF;
            out[2] = (pixel >> 16) & 0xFF;
        }
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = ::WriteFile(handle, &file, sizeof file, &written, nullptr) &&
              ::WriteFile(handle, &header, sizeof header, &written, nullptr) &&
              ::WriteFile(handle, rows.data(), (DWORD)rows.size(), &written, nullptr);
    // CloseHandle stands first so that the file is closed even after a failed write.
    ok = ::CloseHandle(handle) && ok;
    return ok;
}

// A width of 0 keeps the file's own size; otherwise the picture is stretched to width x height by
// CaptureFrom.
std::optional<Image> LoadBmp(const std::wstring& path, int width, int height) {
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                       LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap)
        return std::nullopt;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // The previous object is put back before the clean-up, because a bitmap cannot be deleted
    // while it is selected into a DC.
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    if (width == 0) {
        width = info.bmWidth;
        height = info.bmHeight;
    }
    Image image = CaptureFrom(memory, 0, 0, width, height, info.bmWidth, info.bmHeight);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(bitmap);
    if (image.width == 0)
        return std::nullopt;
    return image;
}

// ---- Message boxes

MessageBoxInfo ReadMessageBox(HWND box) {
    MessageBoxInfo info;
    info.caption = WindowText(box);
    info.text = WindowText(::GetDlgItem(box, 0xFFFF));
    info.owner = ::GetWindow(box, GW_OWNER);
    info.rect = WindowRect(box);
    info.hasIcon = MessageBoxIcon(box) != nullptr;
    return info;
}

HWND MessageBoxIcon(HWND box) {
    for (HWND child : ChildWindows(box)) {
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        // The static type is a number in the low bits, not a set of flags: SS_ICON is 3, which
        // shares bits with SS_CENTER (1) and SS_RIGHT (2), so it is compared after masking. A
        // static that holds no icon does not count.
        if (ClassOf(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
            ::IsWindowVisible(child) && ::SendMessageW(child, STM_GETICON, 0, 0) != 0)
            return child;
    }
    return nullptr;
}

bool DismissMessageBox(HWND box, DWORD timeoutMs) {
    return DismissMessageBoxes({box}, timeoutMs);
}

// Clicks are posted, so the call does not block on the program, and all go out before the wait for
// the boxes to disappear. A box without an OK button ends the call with false, though earlier
// boxes have already been clicked. An empty list succeeds at once.
bool DismissMessageBoxes(const std::vector<HWND>& boxes, DWORD timeoutMs) {
    for (HWND box : boxes) {
        HWND ok = ::GetDlgItem(box, IDOK);
        if (!ok || !::PostMessageW(ok, BM_CLICK, 0, 0))
            return false;
    }
    return WaitUntil(
        [&boxes] {
            return std::none_of(boxes.begin(), boxes.end(),
                                [](HWND box) { return ::IsWindow(box); });
        },
        timeoutMs);
}

// ---- Real input

namespace {

// These keys share their scan codes with the numeric keypad; the extended flag is what tells the
// two apart.
bool IsExtendedKey(WORD vk) {
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    }
    return false;
}

INPUT KeyInput(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    // The virtual key decides which key is pressed; the scan code is added for programs that read
    // it from the message.
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags =
        (down ? 0 : KEYEVENTF_KEYUP) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

// Absolute coordinates run from 0 to 65535 over the primary display; rounding
// up makes the system's conversion back land on exactly this pixel.
LONG NormalisedCoordinate(LONG pixel, int extent) {
    // Pixel 100 of 1920 gives 3414, and 3414 * 1920 / 65536 is 100.02, so pixel 100 again;
    // rounding down would give 3413 and land on 99. The product is formed in 64 bits because it
    // overflows 32 from pixel 32768 on.
    return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + extent - 1) / extent);
}

// A button event that also carries the pointer's position. The program's own
// display connection may still deliver a pointer event from before the last
// move (the crossing event of a window that appeared under the old position),
// and a release without a position would then land wherever that event left
// the pointer.
INPUT MouseInput(DWORD buttonFlags, POINT screen) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = NormalisedCoordinate(screen.x, ::GetSystemMetrics(SM_CXSCREEN));
    input.mi.dy = NormalisedCoordinate(screen.y, ::GetSystemMetrics(SM_CYSCREEN));
    // The move and absolute flags make the system use dx and dy as a position; without them the
    // button event would ignore it.
    input.mi.dwFlags = buttonFlags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// One SendInput call keeps the events together, with no other input inserted between them.
void Send(std::vector<INPUT> inputs) {
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

} // namespace

namespace {
// Held keys in the order pressed, the left button's state and the position last asked of
// MoveMouseTo. Tests must hold input through KeyDown and MouseButton for ReleaseHeldInput to know
// of it.
std::vector<WORD> g_heldKeys;
bool g_mouseHeld = false;
POINT g_mouseAt{};
} // namespace

void KeyDown(WORD vk) {
    Send({KeyInput(vk, true)});
    g_heldKeys.push_back(vk);
}

void KeyUp(WORD vk) {
    Send({KeyInput(vk, false)});
    // Removes every entry of the key, so a key pressed twice is forgotten with one release.
    g_heldKeys.erase(std::remove(g_heldKeys.begin(), g_heldKeys.end(), vk), g_heldKeys.end());
}

// Modifiers are released in reverse order: S with Ctrl and Shift sends Ctrl down, Shift down, S
// down, S up, Shift up, Ctrl up. Nothing stays held, so nothing is recorded.
void TapKey(WORD vk, const std::vector<WORD>& modifiers) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers)
        inputs.push_back(KeyInput(modifier, true));
    inputs.push_back(KeyInput(vk, true));
    inputs.push_back(KeyInput(vk, false));
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
        inputs.push_back(KeyInput(*modifier, false));
    Send(inputs);
}

// Sets the position again until it reads back as asked. The target is remembered even if the wait
// runs out, and later button events carry it.
void MoveMouseTo(POINT screen) {
    WaitUntil([screen] {
        ::SetCursorPos(screen.x, screen.y);
        POINT now{};
        ::GetCursorPos(&now);
        return now.x == screen.x && now.y == screen.y;
    });
    g_mouseAt = screen;
}

// A drag is MoveMouseTo, MouseButton(true), MoveMouseTo, MouseButton(false); each button event
// takes the position of the move before it.
void MouseButton(bool down) {
    Send({MouseInput(down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP, g_mouseAt)});
    g_mouseHeld = down;
}

// Releases the last pressed key first. The loop ends because KeyUp takes the key out of the list.
void ReleaseHeldInput() {
    while (!g_heldKeys.empty())
        KeyUp(g_heldKeys.back());
    if (g_mouseHeld)
        MouseButton(false);
}

void ClickAt(POINT screen) {
    MoveMouseTo(screen);
    Send({MouseInput(MOUSEEVENTF_LEFTDOWN, screen), MouseInput(MOUSEEVENTF_LEFTUP, screen)});
}

void DoubleClickAt(POINT screen) {
    MoveMouseTo(screen);
    // All four events go in one batch, so no delay in the driver can stretch them beyond the
    // double-click time.
    Send({MouseInput(MOUSEEVENTF_LEFTDOWN, screen), MouseInput(MOUSEEVENTF_LEFTUP, screen),
          MouseInput(MOUSEEVENTF_LEFTDOWN, screen), MouseInput(MOUSEEVENTF_LEFTUP, screen)});
}

// ---- Registry

const char kVendorKey[] = "Software\\Brannovar";
const char kInstalledKey[] = "Software\\Brannovar\\Zelvorant";

namespace {
// The registry view of 32-bit programs, needed in each open, create and delete so that the
// driver's own bitness makes no difference.
constexpr REGSAM kView = KEY_WOW64_32KEY;
}

// Works in two steps: RegDeleteTreeA without a subkey name empties the key but leaves it, and
// RegDeleteKeyExA then removes the empty key. Returns quietly if the key is absent or cannot be
// opened with full access.
void DeleteVendorKey() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, 0, KEY_ALL_ACCESS | kView, &key) !=
        ERROR_SUCCESS)
        return;
    ::RegDeleteTreeA(key, nullptr);
    ::RegCloseKey(key);
    ::RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, kView, 0);
}

bool VendorKeyExists() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, 0, KEY_READ | kView, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

std::optional<std::string> ReadSkirmishValue() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalledKey, 0, KEY_READ | kView, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    char data[256] = {};
    // One byte is held back so that the buffer ends in a zero. A longer value makes the query fail
    // and is reported as nothing.
    DWORD type = 0, size = sizeof data - 1;
    const LONG status =
        ::RegQueryValueExA(key, "Skirmish", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::string text(data, size);
    // The size counts a terminating null if one was stored: "abc" may come back as 3 or 4 bytes,
    // and both give "abc".
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// A volatile key is not kept across a restart and refuses non-volatile subkeys. A key that already
// exists is opened unchanged, also with success, so DeleteVendorKey has to come first if the key
// must be volatile.
LONG CreateVolatileVendorKey() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LONG status =
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_ALL_ACCESS | kView, nullptr, &key, &disposition);
    if (status == ERROR_SUCCESS)
        ::RegCloseKey(key);
    return status;
}

} // namespace e2e
