// A test build of the program: the real form, framework and install command
// with a different entry, which looks at what the driver cannot see from
// outside and reports it in the exit code (kReported + findings). Which look
// it takes is the one command-line argument:
//
//   --count-hooks         the program as it is; after the loop ends, the
//                         number of error-box placement hooks still installed.
//   --refuse-window=NAME  the system refuses to create windows of class NAME
//                         (a CBT hook: the real way CreateWindowEx fails), so
//                         building the main form fails after its constructor;
//                         after the error box: 1 if Form1 is still set, 2 if a
//                         main form is, 4 if the form list is not empty.
//   --load-planted        after start-up, LoadLibraryW of a DLL that exists
//                         only beside this executable: 1 if it loaded.
//   --destroy-form-window the main form's window destroyed by the framework
//                         while its buttons' objects are still bound to their
//                         windows: 1 if a button object still holds its dead
//                         window, 2 if a button window is left.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ProbeReport.h"
#include "framework/gui/Application.h"
#include "framework/base/Exceptions.h"
#include "ui/MainForm.h"

namespace {

using framework::Application;

std::wstring g_refusedClass;

LRESULT CALLBACK RefuseWindowClass(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const LPCWSTR name = create->lpcs->lpszClass;
        if (!IS_INTRESOURCE(name) && g_refusedClass == name)
            return 1; // CreateWindowEx fails
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

int CountHooks() {
    try {
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const framework::Exception& failure) {
        Application->ShowException(failure);
    }
    return probe::kReported + framework::TApplication::PlacementHooksInstalled();
}

int RefuseWindow(const std::wstring& className) {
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
    if (!failed)
        return probe::kNotRun;
    return probe::kReported + (Form1 ? probe::kReferenceKept : 0) +
           (Application->MainForm() ? probe::kMainFormKept : 0) +
           (Application->FormCount() ? probe::kFormListed : 0);
}

int LoadPlanted() {
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception&) {
        return probe::kNotRun;
    }
    HMODULE planted = ::LoadLibraryW(probe::kPlantedDll);
    return probe::kReported + (planted ? probe::kLoaded : 0);
}

// A destruction the framework started: the lifecycle messages of every window
// it takes with it are the system's, and unbind their objects.
int DestroyFormWindow() {
    try {
        Application->CreateForm(Form1);
    } catch (const framework::Exception&) {
        return probe::kNotRun;
    }
    HWND buttons[] = {Form1->BitBtn1.Handle(), Form1->BitBtn2.Handle()};
    if (!buttons[0] || !buttons[1])
        return probe::kNotRun;
    Form1->DestroyWindowHandle();
    const bool kept = Form1->BitBtn1.Handle() || Form1->BitBtn2.Handle();
    const bool left = ::IsWindow(buttons[0]) || ::IsWindow(buttons[1]);
    return probe::kReported + (kept ? probe::kDeadWindowKept : 0) +
           (left ? probe::kButtonWindowLeft : 0);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const std::wstring look = arguments && count > 1 ? arguments[1] : L"";
    const std::wstring refuse = L"--refuse-window=";
    if (look == L"--count-hooks")
        return CountHooks();
    if (look.compare(0, refuse.size(), refuse) == 0)
        return RefuseWindow(look.substr(refuse.size()));
    if (look == L"--load-planted")
        return LoadPlanted();
    if (look == L"--destroy-form-window")
        return DestroyFormWindow();
    return probe::kNotRun;
}
