// The order of the real Skirmish.exe's start-up: the DLL search is restricted
// before the program creates its first window, the first thing that may make
// a system DLL load another by name. Seen the way a debugger sees it: the
// driver starts the program as its debuggee, puts a breakpoint on the entry
// of SetDefaultDllDirectories and of CreateWindowExW, and records the calls
// that come from the program's own code until its first CreateWindowExW.
#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"

namespace e2e {
namespace {

constexpr BYTE kBreakpoint = 0xCC; // int3
constexpr DWORD kTrapFlag = 0x100;

// A function of a system DLL, where it lies in another process: the same
// DLL file is mapped there, maybe at another base, so the offset carries over.
struct RemoteFunction {
    const char* name;
    DWORD_PTR address = 0;
    BYTE original = 0;
};

std::wstring ModuleBaseName(HMODULE module) {
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name = path;
    const size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

// Finds dll!function of this process in the debuggee's modules.
bool Locate(DWORD processId, const wchar_t* dll, RemoteFunction& function) {
    const FARPROC local = ::GetProcAddress(::GetModuleHandleW(dll), function.name);
    HMODULE holder = nullptr; // kernel32 forwards some of its functions
    if (!local || !::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        reinterpret_cast<LPCWSTR>(local), &holder))
        return false;
    const std::wstring holderName = ModuleBaseName(holder);
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32W entry{sizeof entry};
    for (BOOL more = ::Module32FirstW(snapshot, &entry); more;
         more = ::Module32NextW(snapshot, &entry))
        if (::lstrcmpiW(entry.szModule, holderName.c_str()) == 0) {
            function.address =
                reinterpret_cast<DWORD_PTR>(entry.modBaseAddr) +
                (reinterpret_cast<DWORD_PTR>(local) - reinterpret_cast<DWORD_PTR>(holder));
            break;
        }
    ::CloseHandle(snapshot);
    return function.address != 0;
}

bool WriteCode(HANDLE process, DWORD_PTR address, BYTE value) {
    void* at = reinterpret_cast<void*>(address);
    DWORD protection = 0;
    if (!::VirtualProtectEx(process, at, 1, PAGE_EXECUTE_READWRITE, &protection))
        return false;
    const bool written = ::WriteProcessMemory(process, at, &value, 1, nullptr);
    ::VirtualProtectEx(process, at, 1, protection, &protection);
    ::FlushInstructionCache(process, at, 1);
    return written;
}

bool SetBreakpoint(HANDLE process, RemoteFunction& function) {
    return ::ReadProcessMemory(process, reinterpret_cast<void*>(function.address),
                               &function.original, 1, nullptr) &&
           WriteCode(process, function.address, kBreakpoint);
}

// One call that came from the program's own code, at the function's entry.
struct Call {
    std::string function;
    DWORD firstArgument;
    std::wstring className; // CreateWindowExW's, when it is a name
};

std::wstring RemoteText(HANDLE process, DWORD address) {
    std::wstring text;
    for (DWORD at = address; text.size() < 64; at += sizeof(wchar_t)) {
        wchar_t c = 0;
        if (!::ReadProcessMemory(process, reinterpret_cast<void*>(static_cast<DWORD_PTR>(at)), &c,
                                 sizeof c, nullptr) ||
            !c)
            break;
        text += c;
    }
    return text;
}

// Runs the program under the driver as its debugger until its own code first
// calls CreateWindowExW, then ends it. Returns the calls of the two functions
// made by the program's code until then, the last being that CreateWindowExW;
// a description of what went wrong in failure.
std::vector<Call> CallsUntilFirstWindow(const std::wstring& exe, std::string& failure) {
    std::vector<Call> calls;
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                          DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &info)) {
        failure =
            "cannot start the program as a debuggee, error " + std::to_string(::GetLastError());
        return calls;
    }
    RemoteFunction setDirectories{"SetDefaultDllDirectories"};
    RemoteFunction createWindow{"CreateWindowExW"};
    RemoteFunction* functions[] = {&setDirectories, &createWindow};
    DWORD_PTR imageBase = 0, imageEnd = 0;
    bool armed = false, done = false, exited = false;
    // Thread by thread: the breakpoint to put back after its single step.
    std::map<DWORD, RemoteFunction*> stepping;
    const DWORD deadline = ::GetTickCount() + kWaitMs;

    while (!exited) {
        const DWORD now = ::GetTickCount();
        DEBUG_EVENT event{};
        if (static_cast<int>(deadline - now) <= 0 || !::WaitForDebugEvent(&event, deadline - now)) {
            if (failure.empty())
                failure = "the program did not reach its first window in time";
            ::TerminateProcess(info.hProcess, 1);
            done = true;
            if (!::WaitForDebugEvent(&event, kWaitMs))
                break;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                ::CloseHandle(event.u.CreateProcessInfo.hFile);
            imageBase = reinterpret_cast<DWORD_PTR>(event.u.CreateProcessInfo.lpBaseOfImage);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                ::CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exited = true;
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            const auto address = reinterpret_cast<DWORD_PTR>(record.ExceptionAddress);
            HANDLE thread =
                ::OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
            CONTEXT context{};
            context.ContextFlags = CONTEXT_CONTROL;
            const bool haveContext = thread && ::GetThreadContext(thread, &context);
            RemoteFunction* hit = nullptr;
            for (RemoteFunction* function : functions)
                if (armed && record.ExceptionCode == EXCEPTION_BREAKPOINT &&
                    address == function->address)
                    hit = function;
            if (done) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (hit && haveContext) {
                // At the entry: the return address, then the arguments.
                DWORD stack[3] = {};
                ::ReadProcessMemory(info.hProcess,
                                    reinterpret_cast<void*>(static_cast<DWORD_PTR>(context.Esp)),
                                    stack, sizeof stack, nullptr);
                if (stack[0] >= imageBase && stack[0] < imageEnd) {
                    Call call{hit->name, stack[1], L""};
                    if (hit == &createWindow && stack[2] > 0xFFFF)
                        call.className = RemoteText(info.hProcess, stack[2]);
                    calls.push_back(call);
                    if (hit == &createWindow) {
                        ::TerminateProcess(info.hProcess, 0);
                        done = true;
                    }
                }
                // The function's own first byte back, run once, then the
                // breakpoint again.
                WriteCode(info.hProcess, hit->address, hit->original);
                context.Eip = static_cast<DWORD>(hit->address);
                context.EFlags |= kTrapFlag;
                ::SetThreadContext(thread, &context);
                stepping[event.dwThreadId] = hit;
            } else if (record.ExceptionCode == EXCEPTION_SINGLE_STEP &&
                       stepping.count(event.dwThreadId)) {
                WriteCode(info.hProcess, stepping[event.dwThreadId]->address, kBreakpoint);
                stepping.erase(event.dwThreadId);
            } else if (record.ExceptionCode == EXCEPTION_BREAKPOINT && !armed) {
                // The loader's own breakpoint: the imports are loaded, none
                // of the program's code has run.
                armed = true;
                HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, info.dwProcessId);
                MODULEENTRY32W entry{sizeof entry};
                if (snapshot != INVALID_HANDLE_VALUE) {
                    for (BOOL more = ::Module32FirstW(snapshot, &entry); more;
                         more = ::Module32NextW(snapshot, &entry))
                        if (reinterpret_cast<DWORD_PTR>(entry.modBaseAddr) == imageBase)
                            imageEnd = imageBase + entry.modBaseSize;
                    ::CloseHandle(snapshot);
                }
                const bool found = imageEnd &&
                                   Locate(info.dwProcessId, L"kernel32.dll", setDirectories) &&
                                   Locate(info.dwProcessId, L"user32.dll", createWindow) &&
                                   SetBreakpoint(info.hProcess, setDirectories) &&
                                   SetBreakpoint(info.hProcess, createWindow);
                if (!found) {
                    failure = "cannot set the breakpoints in the program";
                    ::TerminateProcess(info.hProcess, 1);
                    done = true;
                }
            } else if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED; // the program's own to handle
            }
            if (thread)
                ::CloseHandle(thread);
            break;
        }
        default:
            break;
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    if (failure.empty() && (calls.empty() || calls.back().function != "CreateWindowExW"))
        failure = "the program ended before it created a window";
    return calls;
}

std::string DescribeCalls(const std::vector<Call>& calls) {
    std::ostringstream text;
    for (const Call& call : calls) {
        text << "\n  " << call.function << "(0x" << std::hex << call.firstArgument << std::dec;
        if (!call.className.empty())
            text << ", " << std::string(call.className.begin(), call.className.end());
        text << ")";
    }
    return text.str();
}

TEST(StartupOrder, DllSearchIsRestrictedBeforeTheFirstWindow) {
    std::string failure;
    const std::vector<Call> calls = CallsUntilFirstWindow(SkirmishExe(), failure);
    ASSERT_TRUE(failure.empty()) << failure << "; calls seen:" << DescribeCalls(calls);
    bool restricted = false;
    for (const Call& call : calls)
        restricted = restricted || (call.function == "SetDefaultDllDirectories" &&
                                    call.firstArgument == LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_TRUE(restricted)
        << "no SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) before the first "
           "CreateWindowExW; the program's calls up to it:"
        << DescribeCalls(calls);
}

} // namespace
} // namespace e2e
