// A test build of the program: the real form, framework and install command
// with a different entry, which looks at what the driver cannot see from
// outside. It reports one line "check: value" for each check in the file the
// driver names with its last argument (ProbeReport.h); its exit status is the
// program's own, 0, unless it could not take its look: then the report says
// why and the status is kNotTakenStatus. Which look it takes is the first
// argument:
//
//   --count-hooks         the program as it is; after the loop ends,
//                         hooks-left: the error-box placement hooks (the
//                         framework's only CBT hooks) still installed,
//                         counted here from this executable's imports of the
//                         hook calls, so that the program keeps no count.
//   --refuse-window=NAME  the system refuses to create windows of class NAME
//                         (a CBT hook: the real way CreateWindowEx fails), so
//                         building the main form fails after its constructor;
//                         after the error box: form1-kept (Form1 is still
//                         set), main-form-kept (a main form is), forms-listed
//                         (the forms in the form list).
//   --fail-call=NAME      the system call NAME fails: GetClassInfoExW for the
//                         system button class, RegisterClassExW for ours, or
//                         CreateFontW. Nothing real makes them fail on
//                         demand, so this executable's import of the call is
//                         replaced. Reported as for --refuse-window.
//   --refuse-early-window=NAME, --fail-early-call=NAME
//                         the same, set up before the application object is
//                         built (RegisterClassExW then fails for its class);
//                         then start-up as WinMain does it, reported as for
//                         --refuse-window.
//   --run-failing=NAME    the program as it is, with the call NAME failing
//                         from the start: CreateHalftonePalette.
//   --report-objects=FILE the program as it is, after writing into FILE the
//                         addresses of the objects behind its windows
//                         (application, form, Install, Exit), as another
//                         process might learn them.
//   --load-planted        after start-up, LoadLibraryW of a DLL that exists
//                         only beside this executable: planted-dll-loaded.
//   --raise-abort         Install raises the abort failure, by a click
//                         notification and by its key through the loop, then
//                         Exit raises a plain failure; error boxes are
//                         counted and refused: abort-shown (the abort opened
//                         one), plain-failure-shown (the plain failure did).
//   --destroy-form-window the main form's window destroyed by the framework
//                         while its buttons' objects are still bound to their
//                         windows: dead-window-kept (a button object still
//                         holds its dead window), button-window-left.
//   --hold-creation=NAME  the program as it is, held inside the creation of
//                         the first window of class NAME (a CBT hook at
//                         HCBT_CREATEWND, before its WM_NCCREATE) until the
//                         driver sets the event named by HoldEventName, or
//                         the driver's wait is over; meanwhile messages that
//                         other threads send are delivered, as in any wait
//                         of a window's thread. held-window: the window
//                         being created, written as the hold begins;
//                         creation-held: whether the hold took place and
//                         ended with the driver's word, written as it ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>

#include "ProbeReport.h"
#include "app/Program.h"
#include "framework/gui/Application.h"
#include "framework/gui/Testing.h"
#include "framework/base/Exceptions.h"
#include "ui/MainForm.h"

namespace {

using framework::Application;

// Plain pointers, set by the early initialiser too: constant-initialised, so
// that no later initialiser overwrites them. They point into the command
// line's arguments, which stay for the whole run.
const wchar_t* g_refusedClass = L"";

LRESULT CALLBACK RefuseWindowClass(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const LPCWSTR name = create->lpcs->lpszClass;
        if (!IS_INTRESOURCE(name) && ::lstrcmpW(g_refusedClass, name) == 0)
            return 1; // CreateWindowEx fails
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Points this executable's import of function (from dll) at replacement, so
// that the framework, linked in, calls it instead; returns the original.
void* ReplaceImport(const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* module =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name; ++module) {
        if (::lstrcmpiA(reinterpret_cast<const char*>(base + module->Name), dll) != 0)
            continue;
        const auto* names =
            reinterpret_cast<const IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* named =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) != 0)
                continue;
            DWORD protection = 0;
            if (!::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                  &protection))
                return nullptr;
            void* original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection,
                             &protection);
            return original;
        }
    }
    return nullptr;
}

decltype(&::GetClassInfoExW) g_getClassInfoEx = nullptr;

BOOL WINAPI NoButtonClassInfo(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* info) {
    if (!IS_INTRESOURCE(name) && ::lstrcmpiW(name, L"BUTTON") == 0) {
        ::SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return g_getClassInfoEx(instance, name, info);
}

decltype(&::RegisterClassExW) g_registerClassEx = nullptr;
const wchar_t* g_unregisteredClass = L"TBitBtn";

ATOM WINAPI NoButtonClass(const WNDCLASSEXW* windowClass) {
    if (!IS_INTRESOURCE(windowClass->lpszClassName) &&
        ::lstrcmpW(windowClass->lpszClassName, g_unregisteredClass) == 0) {
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return g_registerClassEx(windowClass);
}

HFONT WINAPI NoFont(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                    LPCWSTR) {
    return nullptr;
}

HPALETTE WINAPI NoPalette(HDC) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Makes the named call fail from now on; false for a call it cannot.
bool FailCall(const std::wstring& name) {
    if (name == L"GetClassInfoExW") {
        g_getClassInfoEx = reinterpret_cast<decltype(g_getClassInfoEx)>(ReplaceImport(
            "user32.dll", "GetClassInfoExW", reinterpret_cast<void*>(NoButtonClassInfo)));
        return g_getClassInfoEx != nullptr;
    }
    if (name == L"RegisterClassExW") {
        g_registerClassEx = reinterpret_cast<decltype(g_registerClassEx)>(ReplaceImport(
            "user32.dll", "RegisterClassExW", reinterpret_cast<void*>(NoButtonClass)));
        return g_registerClassEx != nullptr;
    }
    if (name == L"CreateFontW")
        return ReplaceImport("gdi32.dll", "CreateFontW", reinterpret_cast<void*>(NoFont));
    if (name == L"CreateHalftonePalette")
        return ReplaceImport("gdi32.dll", "CreateHalftonePalette",
                             reinterpret_cast<void*>(NoPalette));
    return false;
}

// The one command-line argument, or an empty text.
const wchar_t* Argument() {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    return arguments && count > 1 ? arguments[1] : L"";
}

// What follows start in text, or null when text does not begin with it.
const wchar_t* After(const wchar_t* text, const wchar_t* start) {
    const size_t length = std::wcslen(start);
    return std::wcsncmp(text, start, length) == 0 ? text + length : nullptr;
}

constexpr wchar_t kRefuseEarly[] = L"--refuse-early-window=";
constexpr wchar_t kFailEarly[] = L"--fail-early-call=";
bool g_earlyFailureSet = false;

// Runs before the application object is built (it comes before every
// initialiser of default priority): what fails then fails while it is built.
// Nothing here may need a later initialiser.
__attribute__((constructor(101))) void SetUpEarlyFailure() {
    const wchar_t* look = Argument();
    if (const wchar_t* refused = After(look, kRefuseEarly)) {
        g_refusedClass = refused;
        g_earlyFailureSet =
            ::SetWindowsHookExW(WH_CBT, RefuseWindowClass, nullptr, ::GetCurrentThreadId());
    } else if (const wchar_t* call = After(look, kFailEarly)) {
        g_unregisteredClass = L"TApplication";
        g_earlyFailureSet = FailCall(call);
    }
}

// Written by WinMain once the look is done.
probe::Report g_report;

int NotTaken(const char* why) {
    g_report.Add(probe::kNotTaken, why);
    return probe::kNotTakenStatus;
}

// What a failed start-up left, after its error box; the program then ends as
// WinMain does.
int ReportLeftForm() {
    g_report.Add(probe::kForm1Kept, Form1 != nullptr);
    g_report.Add(probe::kMainFormKept, Application->MainForm() != nullptr);
    g_report.Add(probe::kFormsListed, static_cast<int>(framework::probe::FormCount()));
    return 0;
}

// The CBT hooks the framework has set and not yet removed: each error box
// sets one for its placement and removes it as the box closes.
decltype(&::SetWindowsHookExW) g_setHook = nullptr;
decltype(&::UnhookWindowsHookEx) g_unhook = nullptr;
HHOOK g_cbtHooks[64] = {};
int g_cbtHooksLeft = 0;
int g_cbtHooksSet = 0;
bool g_cbtHooksOverflowed = false;

HHOOK WINAPI CountedSetHook(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread) {
    HHOOK hook = g_setHook(kind, procedure, module, thread);
    if (hook && kind == WH_CBT) {
        ++g_cbtHooksSet;
        if (g_cbtHooksLeft < static_cast<int>(std::size(g_cbtHooks)))
            g_cbtHooks[g_cbtHooksLeft++] = hook;
        else
            g_cbtHooksOverflowed = true;
    }
    return hook;
}

BOOL WINAPI CountedUnhook(HHOOK hook) {
    const BOOL removed = g_unhook(hook);
    for (int i = 0; removed && i < g_cbtHooksLeft; ++i)
        if (g_cbtHooks[i] == hook) {
            g_cbtHooks[i] = g_cbtHooks[--g_cbtHooksLeft];
            break;
        }
    return removed;
}

int CountHooks() {
    g_setHook = reinterpret_cast<decltype(g_setHook)>(
        ReplaceImport("user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(CountedSetHook)));
    g_unhook = reinterpret_cast<decltype(g_unhook)>(
        ReplaceImport("user32.dll", "UnhookWindowsHookEx", reinterpret_cast<void*>(CountedUnhook)));
    if (!g_setHook || !g_unhook)
        return NotTaken("the hook calls cannot be counted");
    try {
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
    }
    // A count that never saw a hook would say nothing.
    if (g_cbtHooksSet == 0 || g_cbtHooksOverflowed)
        return NotTaken("the placement hooks were not counted");
    g_report.Add(probe::kHooksLeft, g_cbtHooksLeft);
    return 0;
}

int RefuseWindow(const wchar_t* className) {
    g_refusedClass = className;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, RefuseWindowClass, nullptr, ::GetCurrentThreadId());
    bool failed = false;
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception& failure) {
        failed = true;
        ::UnhookWindowsHookEx(hook);
        hook = nullptr;
        Application->ShowException(failure);
    }
    if (hook)
        ::UnhookWindowsHookEx(hook);
    return failed ? ReportLeftForm() : NotTaken("the main form was built");
}

// The start-up of WinMain, after a failure set up before the application
// object was built.
int FailEarly() {
    if (!g_earlyFailureSet)
        return NotTaken("the early failure could not be set up");
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
        return ReportLeftForm();
    }
    return NotTaken("the start-up did not fail");
}

int FailCallAtStartup(const std::wstring& name) {
    if (!FailCall(name))
        return NotTaken("the call cannot be made to fail");
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
        return ReportLeftForm();
    }
    return NotTaken("the start-up did not fail");
}

int RunFailing(const std::wstring& name) {
    return FailCall(name) ? RunProgram() : NotTaken("the call cannot be made to fail");
}

bool WriteObjects(const std::wstring& path) {
    const framework::WindowObject* objects[] = {Application, Form1, &Form1->BitBtn1,
                                                &Form1->BitBtn2};
    char text[128] = "";
    int length = 0;
    for (const auto* object : objects)
        length += std::snprintf(text + length, sizeof text - length, "%p\n",
                                static_cast<const void*>(object));
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) &&
                    written == static_cast<DWORD>(length);
    return ::CloseHandle(file) && ok;
}

int ReportObjects(const std::wstring& path) {
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        if (!WriteObjects(path))
            return NotTaken("the objects' file cannot be written");
        Application->Run();
    } catch (const std::exception& failure) {
        Application->ShowException(failure);
    }
    return 0;
}

int LoadPlanted() {
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception&) {
        return NotTaken("the main form could not be built");
    }
    g_report.Add(probe::kPlantedLoaded, ::LoadLibraryW(probe::kPlantedDll) != nullptr);
    return 0;
}

// Error boxes opened so far; each is refused as it is created, so nothing
// waits for a hand to close it.
int g_boxes = 0;
int g_boxesBeforePlainFailure = -1;

LRESULT CALLBACK RefuseErrorBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const LPCWSTR name = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
        const bool dialog = IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) == 0x8002
                                                 : ::lstrcmpW(name, L"#32770") == 0;
        if (dialog) {
            ++g_boxes;
            return 1;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

int RaiseAbort() {
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception&) {
        return NotTaken("the main form could not be built");
    }
    Form1->BitBtn1.OnClick = [](framework::TObject*) { throw framework::EAbort(); };
    Form1->BitBtn2.OnClick = [](framework::TObject*) {
        g_boxesBeforePlainFailure = g_boxes;
        throw framework::Exception("Not silent");
    };
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, RefuseErrorBox, nullptr, ::GetCurrentThreadId());
    if (!hook)
        return NotTaken("no hook to count the error boxes");
    // The click notification, as a mouse click or BM_CLICK makes it; then the
    // keys, which the loop offers to the form before dispatching.
    HWND install = Form1->BitBtn1.Handle();
    ::SendMessageW(Form1->Handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(install), BN_CLICKED),
                   reinterpret_cast<LPARAM>(install));
    ::PostMessageW(install, WM_CHAR, 'i', 0);
    ::PostMessageW(install, WM_SYSCHAR, 'i', 0);
    ::PostMessageW(install, WM_CHAR, 'x', 0);
    Application->Terminate(); // the loop ends once the keys are handled
    Application->Run();
    ::UnhookWindowsHookEx(hook);
    if (g_boxesBeforePlainFailure < 0)
        return NotTaken("Exit never raised its failure");
    g_report.Add(probe::kAbortShown, g_boxesBeforePlainFailure != 0);
    g_report.Add(probe::kPlainFailureShown, g_boxes != g_boxesBeforePlainFailure);
    return 0;
}

// A destruction the framework started: the lifecycle messages of every window
// it takes with it are the system's, and unbind their objects.
int DestroyFormWindow() {
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception&) {
        return NotTaken("the main form could not be built");
    }
    HWND buttons[] = {Form1->BitBtn1.Handle(), Form1->BitBtn2.Handle()};
    if (!buttons[0] || !buttons[1])
        return NotTaken("the buttons have no windows");
    Form1->DestroyWindowHandle();
    const bool kept = Form1->BitBtn1.Handle() || Form1->BitBtn2.Handle();
    const bool left = ::IsWindow(buttons[0]) || ::IsWindow(buttons[1]);
    g_report.Add(probe::kDeadWindowKept, kept);
    g_report.Add(probe::kButtonWindowLeft, left);
    return 0;
}

// The creation held, and how it ended: "no" until it has taken place.
const char* g_creationHeld = "no";
const wchar_t* g_heldClass = L"";
HHOOK g_holdHook = nullptr;

// Delivers what other threads send, and nothing else, until the event is set
// or the time is up.
bool DeliverSentMessagesUntil(HANDLE event, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        const DWORD woken =
            ::MsgWaitForMultipleObjects(1, &event, FALSE, timeoutMs - elapsed, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0)
            return true;
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

LRESULT CALLBACK HoldCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_holdHook) {
        const LPCWSTR name = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->lpszClass;
        if (!IS_INTRESOURCE(name) && ::lstrcmpW(g_heldClass, name) == 0) {
            ::UnhookWindowsHookEx(g_holdHook);
            g_holdHook = nullptr;
            // The window exists, though no other process can find it yet: the
            // report names it before the event says that the hold has begun.
            g_report.Add(probe::kHeldWindow, std::to_string(static_cast<unsigned long>(wParam)));
            g_report.Write();
            wchar_t eventName[64];
            probe::HoldEventName(eventName, ::GetCurrentProcessId());
            HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, eventName);
            if (event) {
                g_creationHeld =
                    DeliverSentMessagesUntil(event, probe::kHoldMs) ? "yes" : "timed out";
                ::CloseHandle(event);
            }
            // Now, too: Exit ends the process without a word.
            g_report.Add(probe::kCreationHeld, g_creationHeld);
            g_report.Write();
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

int HoldCreationOf(const wchar_t* className) {
    g_heldClass = className;
    g_holdHook = ::SetWindowsHookExW(WH_CBT, HoldCreation, nullptr, ::GetCurrentThreadId());
    if (!g_holdHook)
        return NotTaken("no hook to hold the creation");
    const int status = RunProgram();
    if (g_holdHook) {
        ::UnhookWindowsHookEx(g_holdHook);
        g_report.Add(probe::kCreationHeld, g_creationHeld);
    }
    return status;
}

// The look the first argument names.
int TakeLook() {
    const std::wstring look = Argument();
    if (look == L"--count-hooks")
        return CountHooks();
    if (const wchar_t* refused = After(look.c_str(), L"--refuse-window="))
        return RefuseWindow(refused);
    if (const wchar_t* call = After(look.c_str(), L"--fail-call="))
        return FailCallAtStartup(call);
    if (After(look.c_str(), kRefuseEarly) || After(look.c_str(), kFailEarly))
        return FailEarly();
    if (const wchar_t* call = After(look.c_str(), L"--run-failing="))
        return RunFailing(call);
    if (const wchar_t* file = After(look.c_str(), L"--report-objects="))
        return ReportObjects(file);
    if (look == L"--load-planted")
        return LoadPlanted();
    if (look == L"--raise-abort")
        return RaiseAbort();
    if (look == L"--destroy-form-window")
        return DestroyFormWindow();
    if (const wchar_t* held = After(look.c_str(), L"--hold-creation="))
        return HoldCreationOf(held);
    return NotTaken("no such look");
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const int status = TakeLook();
    // Only the looks that report findings are given a file to write.
    g_report.Write();
    return status;
}
