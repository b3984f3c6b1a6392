#pragma once
// The report of the test builds (Probe.cpp, PlainLoadProbe.cpp) and of the
// text probe (TextProbe.cpp), shared with the driver: one line "check: value"
// for each check, in the file that the driver names with the build's last
// argument, --report=FILE. A file, not
// standard output: under Wine the desktop and service processes that a
// program starts inherit its output, and could hold a pipe open after the
// build has ended (docs/wine.md).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace probe {

constexpr wchar_t kReportArgument[] = L"--report=";

// The build could not take its look; the value says why. It then ends with
// kNotTakenStatus, a status the program never ends with.
constexpr char kNotTaken[] = "look-not-taken";
constexpr int kNotTakenStatus = 1;

// --refuse-window, --fail-call, --refuse-early-window, --fail-early-call
constexpr char kForm1Kept[] = "form1-kept";
constexpr char kMainFormKept[] = "main-form-kept";
constexpr char kFormsListed[] = "forms-listed"; // a count

// --count-hooks
constexpr char kHooksLeft[] = "hooks-left"; // a count

// --raise-abort
constexpr char kAbortShown[] = "abort-shown";
constexpr char kPlainFailureShown[] = "plain-failure-shown";

// --load-planted, and the control program
constexpr char kPlantedLoaded[] = "planted-dll-loaded";
constexpr wchar_t kPlantedDll[] = L"skirmish_planted.dll";

// --destroy-form-window
constexpr char kDeadWindowKept[] = "dead-window-kept";
constexpr char kButtonWindowLeft[] = "button-window-left";

// --hold-creation: "yes" when the driver ended the hold, "timed out" when
// nobody did, "no" when there was none.
constexpr char kCreationHeld[] = "creation-held";
constexpr char kHeldWindow[] = "held-window"; // the handle, in decimal
// The longest hold: the driver's own longest wait.
constexpr DWORD kHoldMs = 20000;
// The event that ends the hold, made by the held build and set by the driver.
inline void HoldEventName(wchar_t* name, DWORD buildProcessId) {
    wsprintfW(name, L"Local\\SkirmishCreationHold-%lu", buildProcessId);
}

// TextProbe.cpp: counts of pixels
constexpr char kPixelsPerInch[] = "pixels-per-inch";
constexpr char kZeroHeight[] = "zero-height";

// ---- Written by the test builds

inline const char* YesNo(bool yes) {
    return yes ? "yes" : "no";
}

// The lines of a report, written when the build is done.
class Report {
  public:
    void Add(const char* check, const std::string& value) {
        text_ += std::string(check) + ": " + value + "\n";
    }
    void Add(const char* check, const char* value) { Add(check, std::string(value)); }
    void Add(const char* check, bool yes) { Add(check, YesNo(yes)); }
    void Add(const char* check, int count) { Add(check, std::to_string(count)); }

    // Into the file the driver named; false when it named none or the file
    // cannot be written.
    bool Write() const {
        int count = 0;
        LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        if (!arguments)
            return false;
        const size_t length = std::wcslen(kReportArgument);
        const bool named =
            count > 1 && std::wcsncmp(arguments[count - 1], kReportArgument, length) == 0;
        HANDLE file = named ? ::CreateFileW(arguments[count - 1] + length, GENERIC_WRITE, 0,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : INVALID_HANDLE_VALUE;
        ::LocalFree(arguments);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        const bool ok =
            ::WriteFile(file, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr) &&
            written == text_.size();
        return ::CloseHandle(file) && ok;
    }

  private:
    std::string text_;
};

} // namespace probe
