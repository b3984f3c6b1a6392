// The real Skirmish.exe under load and in awkward places, checked from
// outside through Win32 calls only.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RegistrySnapshot.h"

using namespace testsupport;

namespace {

std::wstring g_skirmish; // the program under test, a Windows path

constexpr const char* kBrannovar = "Software\\Brannovar";
constexpr const char* kZelvorant = "Software\\Brannovar\\Zelvorant";
constexpr DWORD kPatience = 20000; // ms to wait for any window or exit

std::wstring Wide(const std::string& text) {
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(size, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &wide[0], size);
    return wide;
}

std::string Utf8(const std::wstring& text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0,
                                     nullptr, nullptr);
    std::string narrow(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &narrow[0], size, nullptr,
                          nullptr);
    return narrow;
}

std::wstring WindowText(HWND hwnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    ::GetClassNameW(hwnd, name, 128);
    return name;
}

// One run of the program; ended by force if a test leaves it running.
class Program {
  public:
    Program(const std::wstring& exe, const std::wstring& arguments) {
        std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" ") +
                                   arguments;
        STARTUPINFOW startup{sizeof startup};
        started_ = ::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                                    nullptr, nullptr, &startup, &process_) != FALSE;
    }
    ~Program() {
        if (!started_)
            return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process_.hProcess, 99);
            ::WaitForSingleObject(process_.hProcess, kPatience);
        }
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    HANDLE Process() const { return process_.hProcess; }
    DWORD Id() const { return process_.dwProcessId; }

    // A visible top-level window of this process, or nullptr after the wait.
    HWND WaitForWindow(const wchar_t* windowClass, const wchar_t* caption = nullptr,
                       DWORD patience = kPatience) const {
        const DWORD until = ::GetTickCount() + patience;
        do {
            if (HWND found = FindWindowOf(windowClass, caption))
                return found;
            if (::WaitForSingleObject(process_.hProcess, 2) != WAIT_TIMEOUT)
                return FindWindowOf(windowClass, caption);
        } while ((LONG)(until - ::GetTickCount()) > 0);
        return nullptr;
    }
    HWND FindWindowOf(const wchar_t* windowClass, const wchar_t* caption) const {
        Search search{process_.dwProcessId, windowClass, caption, nullptr};
        ::EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // The exit code, or STILL_ACTIVE when it did not end in time.
    DWORD WaitForExit() const {
        ::WaitForSingleObject(process_.hProcess, kPatience);
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

  private:
    struct Search {
        DWORD pid;
        const wchar_t* windowClass;
        const wchar_t* caption;
        HWND found;
    };
    static BOOL CALLBACK Match(HWND hwnd, LPARAM lParam) {
        auto* s = reinterpret_cast<Search*>(lParam);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        if (pid != s->pid || ClassOf(hwnd) != s->windowClass || !::IsWindowVisible(hwnd))
            return TRUE;
        if (s->caption && WindowText(hwnd) != s->caption)
            return TRUE;
        s->found = hwnd;
        return FALSE;
    }

    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

HWND ChildWithText(HWND parent, const wchar_t* text) {
    return ::FindWindowExW(parent, nullptr, nullptr, text);
}

// Waits for the confirmation box and presses its OK. False when none came.
bool DismissConfirmation(const Program& program, std::wstring* text = nullptr) {
    HWND box = program.WaitForWindow(L"#32770", L"Message");
    if (!box)
        return false;
    if (text)
        *text = WindowText(::GetDlgItem(box, 0xFFFF));
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    for (DWORD until = ::GetTickCount() + kPatience; ::IsWindow(box) && (LONG)(until - ::GetTickCount()) > 0;)
        ::Sleep(1);
    return !::IsWindow(box);
}

struct BoxSearch {
    DWORD pid;
    bool found;
};
BOOL CALLBACK MatchErrorBox(HWND hwnd, LPARAM lParam) {
    auto* s = reinterpret_cast<BoxSearch*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == s->pid && ClassOf(hwnd) == L"#32770" && WindowText(hwnd) != L"Message")
        s->found = true;
    return TRUE;
}

// Any message box other than the confirmation is a reported failure.
bool ErrorBoxShown(const Program& program) {
    BoxSearch search{program.Id(), false};
    ::EnumWindows(MatchErrorBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool BrannovarPresent() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrannovar, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// Exactly one value in Zelvorant, and it is Skirmish = "1" as REG_SZ.
void ExpectOnlySkirmishValue() {
    const RawValue value = ReadRawValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish");
    ASSERT_EQ(value.status, ERROR_SUCCESS);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value.data, (std::vector<BYTE>{'1', 0}));
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kZelvorant, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0, subkeys = 0;
    ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                       nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(subkeys, 0u);
}

class RobustnessTest : public ::testing::Test {
  protected:
    void SetUp() override { DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar); }
    void TearDown() override { DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar); }
};

TEST_F(RobustnessTest, AThousandInstallsInOneProcessLeakNothing) {
    Program program(g_skirmish, L"");
    ASSERT_TRUE(program.Started());
    HWND form = program.WaitForWindow(L"TForm1");
    ASSERT_NE(form, nullptr);
    HWND install = ChildWithText(form, L"&Install Skirmish Mode");
    ASSERT_NE(install, nullptr);

    const auto memory = [&] {
        PROCESS_MEMORY_COUNTERS_EX counters{sizeof counters};
        ::GetProcessMemoryInfo(program.Process(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters);
        // Wine reports no private bytes; the commit charge serves as well.
        return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    };
    DWORD gdiAfterWarmUp = 0, userAfterWarmUp = 0;
    SIZE_T memoryAfterWarmUp = 0;
    constexpr int kInstalls = 1000, kWarmUp = 50;
    for (int i = 0; i < kInstalls; ++i) {
        if (i == kWarmUp) {
            gdiAfterWarmUp = ::GetGuiResources(program.Process(), GR_GDIOBJECTS);
            userAfterWarmUp = ::GetGuiResources(program.Process(), GR_USEROBJECTS);
            memoryAfterWarmUp = memory();
        }
        ::PostMessageW(install, BM_CLICK, 0, 0);
        std::wstring text;
        ASSERT_TRUE(DismissConfirmation(program, &text)) << "install " << i;
        ASSERT_EQ(text, L"Skirmish Mode Successfully Installed!") << "install " << i;
    }
    ASSERT_GT(memoryAfterWarmUp, 0u) << "the platform reports no memory use";
    // Object counts are only compared where the platform reports them.
    EXPECT_EQ(::GetGuiResources(program.Process(), GR_GDIOBJECTS), gdiAfterWarmUp);
    EXPECT_EQ(::GetGuiResources(program.Process(), GR_USEROBJECTS), userAfterWarmUp);
    // A leak of even one small block a click would add up to far more.
    const SIZE_T grown = memory() > memoryAfterWarmUp ? memory() - memoryAfterWarmUp : 0;
    EXPECT_LT(grown, 256u * 1024) << "memory use grew by " << grown << " bytes";
    std::printf("memory use after %d installs: %u bytes, %u more than after %d\n", kInstalls,
                static_cast<unsigned>(memory()), static_cast<unsigned>(grown), kWarmUp);

    ExpectOnlySkirmishValue();
    EXPECT_FALSE(ErrorBoxShown(program));
    ::PostMessageW(ChildWithText(form, L"E&xit"), BM_CLICK, 0, 0);
    EXPECT_EQ(program.WaitForExit(), 0u);
}

TEST_F(RobustnessTest, TwoProcessesInstallingAtOnceBothSucceed) {
    Program first(g_skirmish, L""), second(g_skirmish, L"");
    ASSERT_TRUE(first.Started() && second.Started());
    HWND forms[] = {first.WaitForWindow(L"TForm1"), second.WaitForWindow(L"TForm1")};
    ASSERT_TRUE(forms[0] && forms[1]);
    HWND buttons[] = {ChildWithText(forms[0], L"&Install Skirmish Mode"),
                      ChildWithText(forms[1], L"&Install Skirmish Mode")};
    ASSERT_TRUE(buttons[0] && buttons[1]);

    for (int round = 0; round < 40; ++round) {
        DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
        // Alternate who goes first; both run while the other does.
        ::PostMessageW(buttons[round % 2], BM_CLICK, 0, 0);
        ::PostMessageW(buttons[1 - round % 2], BM_CLICK, 0, 0);
        ASSERT_TRUE(DismissConfirmation(first)) << "round " << round;
        ASSERT_TRUE(DismissConfirmation(second)) << "round " << round;
        ASSERT_FALSE(ErrorBoxShown(first) || ErrorBoxShown(second)) << "round " << round;
        ExpectOnlySkirmishValue();
        if (HasFatalFailure() || HasNonfatalFailure())
            FAIL() << "round " << round;
    }
    ::PostMessageW(forms[0], WM_CLOSE, 0, 0);
    ::PostMessageW(forms[1], WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitForExit(), 0u);
    EXPECT_EQ(second.WaitForExit(), 0u);
}

// Command lines from a fixed-seed generator: quotes, backslashes, empty and
// very long arguments, tabs, non-ASCII text, things that look like options.
std::vector<std::wstring> GeneratedCommandLines(size_t count) {
    static const wchar_t* const pieces[] = {
        L"\"\"", L"\"", L"\\", L"\\\\\"", L"\"a b\"", L"-install", L"/?", L"--help", L"/S",
        L"%PATH%", L"C:\\Windows\\", L"Ünïcødé", L"\u043f\u0440\u0438\u0432\u0435\u0442",
        L"\u65e5\u672c\u8a9e", L"\u2603", L"\t", L"  ", L"'", L"&", L"|", L"^", L";", L"=",
        L"Skirmish=0", L"HKLM\\Software\\Brannovar", L"\"\\\"\"", L"*", L"?", L"<", L">",
    };
    constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
    std::uint32_t state = 20261218u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < count; ++i) {
        std::wstring line;
        const unsigned kind = next() % 20;
        if (kind == 0) {
            line = std::wstring(2000 + next() % 20000, L'x'); // very long, well under the limit
        } else if (kind == 1) {
            line = L""; // no arguments at all
        } else {
            for (unsigned words = 1 + next() % 8; words; --words) {
                line += pieces[next() % kPieces];
                if (next() % 3)
                    line += L' ';
            }
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(RobustnessTest, AThousandCommandLinesChangeNothing) {
    RECT reference{};
    {
        Program plain(g_skirmish, L"");
        HWND form = plain.WaitForWindow(L"TForm1");
        ASSERT_NE(form, nullptr);
        ::GetWindowRect(form, &reference);
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        ASSERT_EQ(plain.WaitForExit(), 0u);
    }
    const auto lines = GeneratedCommandLines(1000);
    constexpr size_t kAtOnce = 8, kInstallEvery = 100;
    for (size_t start = 0; start < lines.size(); start += kAtOnce) {
        std::vector<std::unique_ptr<Program>> batch;
        for (size_t i = start; i < start + kAtOnce && i < lines.size(); ++i)
            batch.push_back(std::make_unique<Program>(g_skirmish, lines[i]));
        for (size_t j = 0; j < batch.size(); ++j) {
            const size_t index = start + j;
            const std::string shown = Utf8(lines[index].substr(0, 80));
            Program& program = *batch[j];
            ASSERT_TRUE(program.Started()) << index << ": " << shown;
            HWND form = program.WaitForWindow(L"TForm1");
            ASSERT_NE(form, nullptr) << index << ": " << shown;
            EXPECT_EQ(WindowText(form), L"Zelvorant Skirmish Installer") << index;
            RECT rect{};
            ::GetWindowRect(form, &rect);
            EXPECT_TRUE(::EqualRect(&rect, &reference)) << index << ": " << shown;
            if (index % kInstallEvery == 0) {
                ::PostMessageW(ChildWithText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
                EXPECT_TRUE(DismissConfirmation(program)) << index << ": " << shown;
            }
            // Exit by the button or by closing the window, in turn.
            if (index % 2)
                ::PostMessageW(ChildWithText(form, L"E&xit"), BM_CLICK, 0, 0);
            else
                ::PostMessageW(form, WM_CLOSE, 0, 0);
        }
        for (size_t j = 0; j < batch.size(); ++j) {
            const size_t index = start + j;
            EXPECT_EQ(batch[j]->WaitForExit(), 0u) << index << ": " << Utf8(lines[index].substr(0, 80));
            if (index % kInstallEvery == 0) {
                ExpectOnlySkirmishValue();
                DeleteTreeIfPresent(HKEY_LOCAL_MACHINE, kBrannovar);
            }
        }
        ASSERT_FALSE(BrannovarPresent()) << "a run without an install wrote the registry";
        if (HasFailure())
            return;
    }
}

struct Placement {
    const char* name;
    std::wstring folder;   // below the scratch root
    std::wstring fileName;
    std::wstring title;    // the application window's text
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }

class PlacementTest : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacementTest, TitleFollowsTheFileNameWherever) {
    const Placement& p = GetParam();
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"skirmish-placement-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              Wide(p.name);
    std::wstring folder = root + L"\\" + p.folder;
    // Create every level of the folder.
    for (size_t at = root.size(); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + p.fileName;
    ASSERT_TRUE(::CopyFileW(g_skirmish.c_str(), exe.c_str(), FALSE)) << Utf8(exe);
    {
        Program program(exe, L"");
        ASSERT_TRUE(program.Started()) << Utf8(exe);
        HWND form = program.WaitForWindow(L"TForm1");
        ASSERT_NE(form, nullptr) << Utf8(exe);
        HWND application = program.WaitForWindow(L"TApplication");
        ASSERT_NE(application, nullptr);
        EXPECT_EQ(Utf8(WindowText(application)), Utf8(p.title));
        EXPECT_EQ(WindowText(form), L"Zelvorant Skirmish Installer");
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForExit(), 0u);
    }
    ::DeleteFileW(exe.c_str());
    for (std::wstring level = folder; level.size() >= root.size();
         level = level.substr(0, level.rfind(L'\\')))
        ::RemoveDirectoryW(level.c_str());
}

const std::wstring kLongFolder = std::wstring(60, L'a') + L"\\" + std::wstring(60, L'b') +
                                 L"\\" + std::wstring(50, L'c');

INSTANTIATE_TEST_SUITE_P(
    Folders, PlacementTest,
    ::testing::Values(
        Placement{"Spaces", L"Program Files (x86)\\Zelvorant Tools", L"Skirmish.exe", L"Skirmish"},
        Placement{"NonAscii", L"Spiele\\\u00dcberm\u00e4\u00dfig \u2603", L"Skirmish.exe",
                  L"Skirmish"},
        Placement{"Long", kLongFolder, L"Skirmish.exe", L"Skirmish"},
        Placement{"UpperCase", L"x", L"SKIRMISH.EXE", L"Skirmish"},
        Placement{"ManyDots", L"x", L"zelvorant.skirmish.installer.exe", L"zelvorant"},
        Placement{"DotInFolder", L"v1.2.3", L"Installer.exe", L"Installer"},
        Placement{"NoDots", L"x", L"SkirmishTool", L"Skirmishtool"},
        Placement{"NonAsciiName", L"x", L"\u00c9tape.exe", L"\u00c9tape"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("--skirmish=", 0) == 0)
            g_skirmish = Wide(argument.substr(11));
    }
    // A Unix path from the build reaches Wine's drive Z: mapped to the root.
    if (!g_skirmish.empty() && g_skirmish[0] == L'/') {
        for (auto& c : g_skirmish)
            if (c == L'/')
                c = L'\\';
        g_skirmish = L"Z:" + g_skirmish;
    }
    if (g_skirmish.empty() && ::testing::GTEST_FLAG(list_tests) == false) {
        std::fprintf(stderr, "usage: robustness_tests --skirmish=<path of Skirmish.exe>\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
