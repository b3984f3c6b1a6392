// The real Skirmish.exe under load and in awkward places, checked from
// outside through Win32 calls only.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Driver.h"
#include "RegistrySnapshot.h"

using namespace testsupport;

namespace {

using e2e::FindChildByText;
using e2e::LaunchOptions;
using e2e::Process;
using e2e::WindowText;

// Narrow text, because ReadRawValue, WriteValue and the A registry calls are given it as it is.
// ExpectOnlySkirmishValue opens it without a WOW64 flag, so the driver's own bitness decides which
// view of Software it sees.
constexpr const char* kZelvorant = "Software\\Brannovar\\Zelvorant";

// Converts in two passes: the first call has no buffer and returns the length needed, the second
// fills a string of that length. The length is passed explicitly, so no terminating zero is
// counted or stored. Empty text gives size 0 and comes back as an empty string.
std::wstring Wide(const std::string& text) {
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(size, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &wide[0], size);
    return wide;
}

std::string Utf8(const std::wstring& text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr,
                                     nullptr);
    std::string narrow(size, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &narrow[0], size, nullptr,
                          nullptr);
    return narrow;
}

// Null when no such window comes up in time, so callers assert on the result before they use it.
HWND MainWindowOf(const Process& program) {
    return e2e::WaitForTopLevel(program.Id(), L"TForm1");
}

// A program that has not ended by the time the wait gives up yields STILL_ACTIVE (259). Comparing
// with 0 then fails, so one check covers both a hang and a bad exit code.
DWORD ExitCodeOf(Process& program) {
    return program.WaitForExit().value_or(STILL_ACTIVE);
}

// Waits for the confirmation box and presses its OK. False when none came.
bool DismissConfirmation(const Process& program, std::wstring* text = nullptr) {
    // Stays null when the wait runs out, and that is what is tested below, not WaitUntil's result.
    HWND box = nullptr;
    e2e::WaitUntil([&] {
        // #32770 is the system's dialog class, which message boxes use. The title tells the
        // confirmation from an error box, so an error box alone leaves this waiting until the time
        // is up.
        for (HWND candidate : e2e::TopLevelWindows(program.Id(), L"#32770", true))
            if (WindowText(candidate) == L"Message")
                box = candidate;
        return box != nullptr;
    });
    if (!box)
        return false;
    // The text has to be read before the box is dismissed, since the window is gone afterwards.
    if (text)
        *text = e2e::ReadMessageBox(box).text;
    return e2e::DismissMessageBox(box);
}

// Any message box other than the confirmation is a reported failure.
bool ErrorBoxShown(const Process& program) {
    // Looks once and does not wait, so false only means that no such box is up at this moment.
    // Callers ask after a confirmation or an answered message, when the program has had its chance
    // to complain.
    for (HWND box : e2e::TopLevelWindows(program.Id(), L"#32770", true))
        if (WindowText(box) != L"Message")
            return true;
    return false;
}

// Exactly one value in Zelvorant, and it is Skirmish = "1" as REG_SZ.
void ExpectOnlySkirmishValue() {
    // The stored bytes are compared as they are, without any string conversion, so a wrong type or
    // an absent terminating zero shows up.
    const RawValue value = ReadRawValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish");
    ASSERT_EQ(value.status, ERROR_SUCCESS);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    // The terminating zero belongs to the stored data: "1" is two bytes.
    EXPECT_EQ(value.data, (std::vector<BYTE>{'1', 0}));
    HKEY key = nullptr;
    // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
    // stop has to look at HasFatalFailure itself, as the two-process test does.
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kZelvorant, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0, subkeys = 0;
    ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr);
    ::RegCloseKey(key);
    // Both counts start at 0, so a failed query cannot pass as one value.
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(subkeys, 0u);
}

// Deletes the vendor key on both sides of each test: a test starts without the key, and one that
// stops at a fatal assertion still leaves nothing for the next.
class RobustnessTest : public ::testing::Test {
  protected:
    void SetUp() override { e2e::DeleteVendorKey(); }
    void TearDown() override { e2e::DeleteVendorKey(); }
};

// Clicks install a thousand times in one process and compares its resources with those after a
// warm-up, so that what is allocated once on first use does not count as a leak.
TEST_F(RobustnessTest, AThousandInstallsInOneProcessLeakNothing) {
    Process program(LaunchOptions{});
    ASSERT_TRUE(program.Started());
    HWND form = MainWindowOf(program);
    ASSERT_NE(form, nullptr);
    HWND install = FindChildByText(form, L"&Install Skirmish Mode");
    ASSERT_NE(install, nullptr);

    // Reads the counters afresh at each call. The structure's first member must hold its own size,
    // which the initialiser sets.
    const auto memory = [&] {
        PROCESS_MEMORY_COUNTERS_EX counters{sizeof counters};
        ::GetProcessMemoryInfo(program.Handle(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters);
        // Wine reports no private bytes; the commit charge serves as well.
        return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    };
    DWORD gdiAfterWarmUp = 0, userAfterWarmUp = 0;
    SIZE_T memoryAfterWarmUp = 0;
    constexpr int kInstalls = 1000, kWarmUp = 50;
    for (int i = 0; i < kInstalls; ++i) {
        // Taken before the click of round 50, when rounds 0 to 49 are complete and their boxes
        // dismissed. The remaining 950 installs are what the comparison covers.
        if (i == kWarmUp) {
            gdiAfterWarmUp = ::GetGuiResources(program.Handle(), GR_GDIOBJECTS);
            userAfterWarmUp = ::GetGuiResources(program.Handle(), GR_USEROBJECTS);
            memoryAfterWarmUp = memory();
        }
        ::PostMessageW(install, BM_CLICK, 0, 0);
        std::wstring text;
        // The box has to be gone before the next click is posted, so each round finishes one whole
        // install.
        ASSERT_TRUE(DismissConfirmation(program, &text)) << "install " << i;
        ASSERT_EQ(text, L"Skirmish Mode Successfully Installed!") << "install " << i;
    }
    // With a reading of 0 from the platform both figures would be 0 and the growth check would
    // pass without having measured anything.
    ASSERT_GT(memoryAfterWarmUp, 0u) << "the platform reports no memory use";
    // Object counts are only compared where the platform reports them.
    EXPECT_EQ(::GetGuiResources(program.Handle(), GR_GDIOBJECTS), gdiAfterWarmUp);
    // Where the platform reports no counts both sides are 0 and the comparison holds trivially.
    EXPECT_EQ(::GetGuiResources(program.Handle(), GR_USEROBJECTS), userAfterWarmUp);
    // A leak of even one small block a click would add up to far more.
    const SIZE_T grown = memory() > memoryAfterWarmUp ? memory() - memoryAfterWarmUp : 0;
    // 256 KiB over 950 installs is about 276 bytes for each one. The growth is unsigned, so a fall
    // in memory use is taken as 0 above instead of wrapping round to a huge number.
    EXPECT_LT(grown, 256u * 1024) << "memory use grew by " << grown << " bytes";
    std::printf("memory use after %d installs: %u bytes, %u more than after %d\n", kInstalls,
                static_cast<unsigned>(memory()), static_cast<unsigned>(grown), kWarmUp);

    ExpectOnlySkirmishValue();
    EXPECT_FALSE(ErrorBoxShown(program));
    ::PostMessageW(FindChildByText(form, L"E&xit"), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCodeOf(program), 0u);
}

// Two processes create the same key and value at nearly the same time. Neither may show an error,
// and the registry must end up as after a single install.
TEST_F(RobustnessTest, TwoProcessesInstallingAtOnceBothSucceed) {
    Process first(LaunchOptions{}), second(LaunchOptions{});
    ASSERT_TRUE(first.Started() && second.Started());
    HWND forms[] = {MainWindowOf(first), MainWindowOf(second)};
    ASSERT_TRUE(forms[0] && forms[1]);
    HWND buttons[] = {FindChildByText(forms[0], L"&Install Skirmish Mode"),
                      FindChildByText(forms[1], L"&Install Skirmish Mode")};
    ASSERT_TRUE(buttons[0] && buttons[1]);

    // Posting returns at once, so the second click goes out while the first is still being
    // handled. Round 0 posts to the first program first, round 1 to the second.
    for (int round = 0; round < 40; ++round) {
        // Both programs must find no key, or after the first round there would be nothing left to
        // create at the same time.
        e2e::DeleteVendorKey();
        // Alternate who goes first; both run while the other does.
        ::PostMessageW(buttons[round % 2], BM_CLICK, 0, 0);
        ::PostMessageW(buttons[1 - round % 2], BM_CLICK, 0, 0);
        // Both confirmations are awaited before the registry is read and before the next round
        // deletes the key, so no install is still writing by then.
        ASSERT_TRUE(DismissConfirmation(first)) << "round " << round;
        ASSERT_TRUE(DismissConfirmation(second)) << "round " << round;
        ASSERT_FALSE(ErrorBoxShown(first) || ErrorBoxShown(second)) << "round " << round;
        ExpectOnlySkirmishValue();
        // ExpectOnlySkirmishValue can fail without ending this loop. Stopping here names the round
        // and keeps later rounds from piling up more failures.
        if (HasFatalFailure() || HasNonfatalFailure())
            FAIL() << "round " << round;
    }
    ::PostMessageW(forms[0], WM_CLOSE, 0, 0);
    ::PostMessageW(forms[1], WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCodeOf(first), 0u);
    EXPECT_EQ(ExitCodeOf(second), 0u);
}

// Command lines from a fixed-seed generator: quotes, backslashes, empty and
// very long arguments, tabs, non-ASCII text, things that look like options.
std::vector<std::wstring> GeneratedCommandLines(size_t count) {
    // Fragments that are joined at random. Some are deliberately incomplete, such as a lone quote
    // or backslash, so that their meaning depends on what lands next to them.
    static const wchar_t* const pieces[] = {
        L"\"\"",
        L"\"",
        L"\\",
        L"\\\\\"",
        L"\"a b\"",
        L"-install",
        L"/?",
        L"--help",
        L"/S",
        L"%PATH%",
        L"C:\\Windows\\",
        L"Ünïcødé",
        L"\u043f\u0440\u0438\u0432\u0435\u0442",
        L"\u65e5\u672c\u8a9e",
        L"\u2603",
        L"\t",
        L"  ",
        L"'",
        L"&",
        L"|",
        L"^",
        L";",
        L"=",
        L"Skirmish=0",
        L"HKLM\\Software\\Brannovar",
        L"\"\\\"\"",
        L"*",
        L"?",
        L"<",
        L">",
    };
    constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
    // A fixed start value makes every run produce the same lines, so the index in a failure
    // message is enough to find the line again.
    std::uint32_t state = 20261218u;
    const auto next = [&state] {
        // A linear congruential step; the unsigned arithmetic wraps at 32 bits, which serves as
        // the modulus.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly; the lowest simply alternates, as
        // multiplier and increment are both odd. They are dropped because the callers take small
        // remainders.
        return state >> 8;
    };
    std::vector<std::wstring> lines;
    for (size_t i = 0; i < count; ++i) {
        std::wstring line;
        // Of the 20 outcomes one gives a very long line and one an empty line; the other 18 build
        // a line from pieces.
        const unsigned kind = next() % 20;
        if (kind == 0) {
            // Between 2000 and 21999 characters, against the 32767 that CreateProcess accepts for
            // the whole command line.
            line = std::wstring(2000 + next() % 20000, L'x'); // very long, well under the limit
        } else if (kind == 1) {
            line = L""; // no arguments at all
        } else {
            // One to eight pieces, and the same piece may come up more than once.
            for (unsigned words = 1 + next() % 8; words; --words) {
                line += pieces[next() % kPieces];
                // About one time in three no space follows, so the piece runs into the next: a
                // backslash and then a quote become an escaped quote.
                if (next() % 3)
                    line += L' ';
            }
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(RobustnessTest, AThousandCommandLinesChangeNothing) {
    // Where the main window stands when the program is started without arguments. Each later run
    // must put it in exactly the same place.
    RECT reference{};
    {
        Process plain(LaunchOptions{});
        HWND form = MainWindowOf(plain);
        ASSERT_NE(form, nullptr);
        ::GetWindowRect(form, &reference);
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        // The plain run has to be over before the batches start, so that its window does not share
        // the desktop with theirs.
        ASSERT_EQ(ExitCodeOf(plain), 0u);
    }
    const auto lines = GeneratedCommandLines(1000);
    // Eight programs run side by side, in 125 batches. Installs happen at indexes 0, 100, up to
    // 900; these lie further apart than a batch is long, so no batch holds two of them.
    constexpr size_t kAtOnce = 8, kInstallEvery = 100;
    for (size_t start = 0; start < lines.size(); start += kAtOnce) {
        std::vector<std::unique_ptr<Process>> batch;
        for (size_t i = start; i < start + kAtOnce && i < lines.size(); ++i)
            batch.push_back(std::make_unique<Process>(LaunchOptions{L"", lines[i]}));
        // Each program is checked and told to exit here but not waited for, so the others of the
        // batch stay up or shut down meanwhile. The exit codes are collected in the next loop.
        for (size_t j = 0; j < batch.size(); ++j) {
            const size_t index = start + j;
            // Cut to 80 characters because a generated line can be more than 20000 long and would
            // swamp the message.
            const std::string shown = Utf8(lines[index].substr(0, 80));
            Process& program = *batch[j];
            ASSERT_TRUE(program.Started()) << index << ": " << shown;
            HWND form = MainWindowOf(program);
            ASSERT_NE(form, nullptr) << index << ": " << shown;
            EXPECT_EQ(WindowText(form), L"Zelvorant Skirmish Installer") << index;
            RECT rect{};
            ::GetWindowRect(form, &rect);
            EXPECT_TRUE(::EqualRect(&rect, &reference)) << index << ": " << shown;
            if (index % kInstallEvery == 0) {
                ::PostMessageW(FindChildByText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
                EXPECT_TRUE(DismissConfirmation(program)) << index << ": " << shown;
            }
            // Exit by the button or by closing the window, in turn.
            if (index % 2)
                ::PostMessageW(FindChildByText(form, L"E&xit"), BM_CLICK, 0, 0);
            else
                ::PostMessageW(form, WM_CLOSE, 0, 0);
        }
        // The registry is looked at only after the installing program has ended, so nothing of its
        // own is still being written.
        for (size_t j = 0; j < batch.size(); ++j) {
            const size_t index = start + j;
            EXPECT_EQ(ExitCodeOf(*batch[j]), 0u)
                << index << ": " << Utf8(lines[index].substr(0, 80));
            if (index % kInstallEvery == 0) {
                ExpectOnlySkirmishValue();
                // Removed again so that the check after the loop does not trip over an install
                // that was asked for.
                e2e::DeleteVendorKey();
            }
        }
        // In the 115 batches without an install nothing may have created the key, whatever the
        // command line said.
        ASSERT_FALSE(e2e::VendorKeyExists()) << "a run without an install wrote the registry";
        if (HasFailure())
            return;
    }
}

// ---- Messages from another process that the program must shrug off

// A window the driver owns: a handle that is real, but not the program's.
HWND ForeignWindow() {
    // Created at the first call and then reused, so every call gives the same handle; a DC
    // obtained through one call can be released through another. The window has no WS_VISIBLE and
    // stays hidden.
    static HWND window = ::CreateWindowExW(0, L"STATIC", L"foreign", WS_POPUP, 0, 0, 1, 1, nullptr,
                                           nullptr, nullptr, nullptr);
    return window;
}

// One row of the table below: a name and what is done to the program between its start and the
// install that must still work.
struct Attack {
    // Also becomes part of the gtest test name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Sent or posted to the running program's main window, its install
    // button and its application window.
    std::function<void(HWND form, HWND install, HWND application)> run;
};
// Found by gtest through argument-dependent lookup; without it a failure would print the
// structure's raw bytes.
void PrintTo(const Attack& attack, std::ostream* out) {
    *out << attack.name;
}

// Sends to another process without risking that the test hangs: after 10 seconds, or sooner if the
// receiver is judged hung, it returns false. True says only that the message was processed; the
// receiver's own result is dropped.
bool SendBounded(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result) !=
           0;
}

class MessageAttack : public ::testing::TestWithParam<Attack> {
  protected:
    void SetUp() override { e2e::DeleteVendorKey(); }
    void TearDown() override { e2e::DeleteVendorKey(); }
};

// Runs one row against a fresh process, then requires an ordinary install and exit. All handles
// are fetched beforehand, because a row may change captions or parents.
TEST_P(MessageAttack, LeavesTheProgramInstallingAndEndingWithZero) {
    Process program(LaunchOptions{});
    ASSERT_TRUE(program.Started());
    HWND form = MainWindowOf(program);
    ASSERT_NE(form, nullptr);
    HWND application = e2e::WaitForTopLevel(program.Id(), L"TApplication", false);
    HWND install = FindChildByText(form, L"&Install Skirmish Mode");
    ASSERT_TRUE(application && install);

    GetParam().run(form, install, application);

    ASSERT_TRUE(program.Running()) << "the program ended";
    // WM_NULL does nothing, so an answer shows just that the window's thread still handles
    // messages. A sent message overtakes posted ones; it is the click posted below, queued behind
    // what the row posted to the form, that shows those were survived.
    EXPECT_TRUE(SendBounded(form, WM_NULL, 0, 0)) << "the program does not answer";
    EXPECT_FALSE(ErrorBoxShown(program));
    ::PostMessageW(install, BM_CLICK, 0, 0);
    std::wstring text;
    ASSERT_TRUE(DismissConfirmation(program, &text)) << "no confirmation after the attack";
    EXPECT_EQ(text, L"Skirmish Mode Successfully Installed!");
    ExpectOnlySkirmishValue();
    ::PostMessageW(FindChildByText(form, L"E&xit"), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCodeOf(program), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FromOutside, MessageAttack,
    ::testing::Values(
        Attack{"DrawItemWithAGarbageDc",
               [](HWND form, HWND install, HWND) {
                   // The item names the real install button, so looking the window up succeeds and
                   // only the device context is bad. Nothing but the handling of that DC is put to
                   // the test.
                   DRAWITEMSTRUCT item{ODT_BUTTON,
                                       1,
                                       0,
                                       ODA_DRAWENTIRE,
                                       0,
                                       install,
                                       reinterpret_cast<HDC>(0x0BAD0BAD),
                                       {0, 0, 225, 25},
                                       0};
                   SendBounded(form, WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item));
               }},
        Attack{"DrawItemForAForeignWindow",
               [](HWND form, HWND, HWND) {
                   // The other way round from the row above: the DC is a real one and the window
                   // is not the program's.
                   HDC dc = ::GetDC(ForeignWindow());
                   DRAWITEMSTRUCT item{
                       ODT_BUTTON,      1, 0, ODA_DRAWENTIRE, 0, ForeignWindow(), dc,
                       {0, 0, 225, 25}, 0};
                   SendBounded(form, WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item));
                   ::ReleaseDC(ForeignWindow(), dc);
               }},
        Attack{"CommandFromAForeignWindow",
               [](HWND form, HWND, HWND) {
                   // The same kind of notification goes out by both routes, sent with ID 1 and
                   // posted with ID 2, since the two reach the window procedure differently.
                   SendBounded(form, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                               reinterpret_cast<LPARAM>(ForeignWindow()));
                   ::PostMessageW(form, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(ForeignWindow()));
               }},
        // Only a button that is a child of the form is drawn or clicked: a
        // notification naming the form itself or the application window finds
        // nothing, sent or posted.
        Attack{"DrawItemAndCommandNamingTheProgramsOtherWindows",
               [](HWND form, HWND, HWND application) {
                   HDC dc = ::GetDC(ForeignWindow());
                   // Both windows do belong to the program, so a check for a valid handle or the
                   // right process would let them through.
                   for (HWND named : {form, application}) {
                       DRAWITEMSTRUCT item{ODT_BUTTON,      1, 0, ODA_DRAWENTIRE, 0, named, dc,
                                           {0, 0, 225, 25}, 0};
                       SendBounded(form, WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item));
                       SendBounded(form, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                                   reinterpret_cast<LPARAM>(named));
                       ::PostMessageW(form, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(named));
                   }
                   ::ReleaseDC(ForeignWindow(), dc);
               }},
        // Taken out of the form, the button is no longer its child: a command
        // to the form naming it clicks nothing. Put back, it clicks again.
        Attack{"CommandNamingAButtonTakenFromTheForm",
               [](HWND form, HWND install, HWND application) {
                   // A failure here ends only this lambda; the test body then carries on with its
                   // own checks. SetParent returns the previous parent, so null means that it
                   // failed.
                   ASSERT_TRUE(::SetParent(install, application)) << "the button was not taken";
                   // Sent, not posted, so the command has been dealt with when the registry is
                   // checked. A message box opened by it would hold up the answer and turn the
                   // result false.
                   EXPECT_TRUE(SendBounded(form, WM_COMMAND,
                                           MAKEWPARAM(::GetDlgCtrlID(install), BN_CLICKED),
                                           reinterpret_cast<LPARAM>(install)))
                       << "the command opened a box, or the program does not answer";
                   EXPECT_FALSE(e2e::VendorKeyExists()) << "the command clicked the taken button";
                   // The test body clicks this same button afterwards, so it must be back in its
                   // place by then.
                   EXPECT_TRUE(::SetParent(install, form)) << "the button was not put back";
               }},
        Attack{"WindowPosChangedSent",
               [](HWND form, HWND install, HWND application) {
                   for (HWND target : {form, install, application}) {
                       // Sending the message moves nothing; it only tells the window that it was
                       // moved and resized. The flags contradict each other on purpose, claiming
                       // that it was both shown and hidden.
                       WINDOWPOS position{
                           target, nullptr, -5000, -5000, 1, 1, SWP_SHOWWINDOW | SWP_HIDEWINDOW};
                       SendBounded(target, WM_WINDOWPOSCHANGED, 0,
                                   reinterpret_cast<LPARAM>(&position));
                   }
               }},
        Attack{"TimerWithAGarbageCallbackPosted",
               [](HWND form, HWND install, HWND application) {
                   // The last parameter of WM_TIMER is the address of a callback, which
                   // DispatchMessage would call. Only a queued message passes through there, hence
                   // posted and not sent.
                   for (HWND target : {form, install, application})
                       ::PostMessageW(target, WM_TIMER, 1, 0x0BADF00D);
               }},
        Attack{"SetText100kCharacters",
               [](HWND form, HWND install, HWND application) {
                   // This overwrites the install button's caption too, so from here on that button
                   // can be reached by its handle only. The exit button is left out because the
                   // test still finds it by text.
                   const std::wstring text(100000, L'W');
                   for (HWND target : {form, install, application})
                       SendBounded(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
               }},
        // 10 MB makes Wine 8 itself fail an assertion in the receiving
        // process (find_reserved_free_area), whatever that process is.
        Attack{"CopyData1Megabyte",
               [](HWND form, HWND, HWND application) {
                   // The buffer must outlive both sends; the system hands the receiver a copy of
                   // it in its own address space.
                   std::vector<BYTE> data(1024 * 1024, 0x5A);
                   COPYDATASTRUCT copy{1, static_cast<DWORD>(data.size()), data.data()};
                   for (HWND target : {form, application})
                       SendBounded(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Registry links where the program writes

// The vendor key as a link in the registry's own sense (REG_OPTION_CREATE_LINK),
// to a key that does not exist. Volatile, so that a killed run leaves nothing
// behind the server's end.
class RegistryLink : public RobustnessTest {
  protected:
    static constexpr const wchar_t* kVendorKey = L"Software\\Brannovar";
    // DeleteTarget spells the same name again as narrow text. The two have to be changed together,
    // or the clean-up misses the key.
    static constexpr const wchar_t* kMissingTarget = L"SkirmishRobustnessLinkTarget";

    // The link goes first: the base class's clean-up works on the same path, and an ordinary open
    // there would follow the link. The target is deleted as well, because an install through the
    // link may have created it.
    void TearDown() override {
        DeleteLink();
        DeleteTarget();
        EXPECT_FALSE(LinkPresent()) << "the link is left for every later test";
        RobustnessTest::TearDown();
    }
    // The key the link points at, as the 32-bit view sees Software.
    std::wstring TargetPath() const {
        // A link holds a native path, and the WOW64 redirection does not apply to it. The 32-bit
        // branch is therefore written out:
        // \\Registry\\Machine\\Software\\Wow6432Node\\SkirmishRobustnessLinkTarget.
        return std::wstring(L"\\Registry\\Machine\\Software\\") +
               (RunsUnderWow64() ? L"Wow6432Node\\" : L"") + kMissingTarget;
    }
    ::testing::AssertionResult CreateDanglingLink() {
        HKEY key = nullptr;
        // The vendor key must not exist yet, since an existing key is not turned into a link; the
        // base class's SetUp has removed it. KEY_CREATE_LINK is a right of its own and has to be
        // asked for.
        LONG status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVendorKey, 0, nullptr,
                                        REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                                        KEY_ALL_ACCESS | KEY_CREATE_LINK | KEY_WOW64_32KEY, nullptr,
                                        &key, nullptr);
        if (status != ERROR_SUCCESS)
            return ::testing::AssertionFailure() << "creating the link: " << status;
        const std::wstring target = TargetPath();
        // A link's target has no terminating zero.
        status = ::RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK,
                                  reinterpret_cast<const BYTE*>(target.data()),
                                  static_cast<DWORD>(target.size() * sizeof(wchar_t)));
        ::RegCloseKey(key);
        // Checked after the key is closed, so that the handle is released on failure too.
        if (status != ERROR_SUCCESS)
            return ::testing::AssertionFailure() << "setting its target: " << status;
        // The link can be opened as a link: what the tear-down checks is gone.
        if (!LinkPresent())
            return ::testing::AssertionFailure() << "the link cannot be opened as one";
        return ::testing::AssertionSuccess();
    }
    static bool LinkPresent() {
        HKEY link = nullptr;
        // REG_OPTION_OPEN_LINK opens the link itself. A plain open would go on to the target,
        // which does not exist, and would fail although the link is there.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVendorKey, REG_OPTION_OPEN_LINK,
                            KEY_READ | KEY_WOW64_32KEY, &link) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(link);
        return true;
    }
    // The link itself, not what it points at.
    static void DeleteLink() {
        using NtDeleteKeyFunction = LONG(WINAPI*)(HANDLE);
        // NtDeleteKey works on an open handle, so it deletes exactly the key that was opened as a
        // link. Deleting by name could end up at the target.
        const auto deleteKey = reinterpret_cast<NtDeleteKeyFunction>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
        HKEY link = nullptr;
        // Does nothing when there is no link, so the tear-down can call it even if creating the
        // link failed.
        if (deleteKey && ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVendorKey, REG_OPTION_OPEN_LINK,
                                         DELETE | KEY_WOW64_32KEY, &link) == ERROR_SUCCESS) {
            deleteKey(link);
            ::RegCloseKey(link);
        }
    }
    static void DeleteTarget() {
        DeleteTreeIfPresent(HKEY_LOCAL_MACHINE,
                            std::string("Software\\") + "SkirmishRobustnessLinkTarget",
                            KEY_WOW64_32KEY);
    }
};

// Whether a key can be created through such a link is up to the system, so success and either
// failure text are all accepted. The program must not hang, stay silent or end badly.
TEST_F(RegistryLink, ADanglingVendorKeyLinkEndsInOneOfTheProgramsTexts) {
    ASSERT_TRUE(CreateDanglingLink());
    Process program(LaunchOptions{});
    ASSERT_TRUE(program.Started());
    HWND form = MainWindowOf(program);
    ASSERT_NE(form, nullptr);
    ::PostMessageW(FindChildByText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
    HWND box = nullptr;
    e2e::WaitUntil([&] {
        const auto boxes = e2e::TopLevelWindows(program.Id(), L"#32770", true);
        // Takes a box with any title, unlike DismissConfirmation, because an error box is a valid
        // outcome here.
        box = boxes.empty() ? nullptr : boxes.front();
        return box != nullptr;
    });
    ASSERT_NE(box, nullptr) << "no box after the install";
    const std::wstring text = e2e::ReadMessageBox(box).text;
    // Puts on record which of the accepted outcomes this platform gave.
    std::printf("a dangling vendor key link ends in: %s\n", Utf8(text).c_str());
    EXPECT_TRUE(text == L"Skirmish Mode Successfully Installed!" ||
                text == L"Failed to create key Brannovar." ||
                text == L"Failed to create key Zelvorant.")
        << Utf8(text);
    // The box is modal, so it has to go before the exit button is clicked.
    EXPECT_TRUE(e2e::DismissMessageBox(box));
    ::PostMessageW(FindChildByText(form, L"E&xit"), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCodeOf(program), 0u);
}

// A value of that name is already there, of the link type: left as it is.
TEST_F(RobustnessTest, ASkirmishValueOfTheLinkTypeIsLeftAlone) {
    const std::wstring target = L"\\Registry\\Machine\\Software\\Nowhere";
    // The range covers the characters alone, two bytes each and no terminating zero, which is how
    // a link's target is stored.
    const std::vector<BYTE> data(reinterpret_cast<const BYTE*>(target.data()),
                                 reinterpret_cast<const BYTE*>(target.data() + target.size()));
    WriteValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish", REG_LINK, data);
    Process program(LaunchOptions{});
    ASSERT_TRUE(program.Started());
    HWND form = MainWindowOf(program);
    ASSERT_NE(form, nullptr);
    ::PostMessageW(FindChildByText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
    std::wstring text;
    ASSERT_TRUE(DismissConfirmation(program, &text));
    // The program reports success although it has changed nothing; the checks below show that the
    // type and the bytes are still the ones written above.
    EXPECT_EQ(text, L"Skirmish Mode Successfully Installed!");
    const RawValue value = ReadRawValue(HKEY_LOCAL_MACHINE, kZelvorant, "Skirmish");
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_LINK));
    EXPECT_EQ(value.data, data);
    ::PostMessageW(FindChildByText(form, L"E&xit"), BM_CLICK, 0, 0);
    EXPECT_EQ(ExitCodeOf(program), 0u);
}

// ---- Started in awkward ways

TEST_F(RobustnessTest, ACommandLineOfTheLongestLengthChangesNothing) {
    // CreateProcess takes 32767 characters in all, the quoted path included.
    const std::wstring path = e2e::SkirmishExe();
    // One character is kept for the terminating zero and three for the two quotes and the space.
    // With a path of 40 characters that leaves 32723: 43 and 32723 make 32766, and the zero brings
    // it to 32767.
    const std::wstring arguments(32767 - 1 - (path.size() + 3), L'x');
    Process program(LaunchOptions{L"", arguments});
    ASSERT_TRUE(program.Started()) << "CreateProcess failed with " << ::GetLastError();
    HWND form = MainWindowOf(program);
    ASSERT_NE(form, nullptr);
    ::PostMessageW(FindChildByText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
    EXPECT_TRUE(DismissConfirmation(program));
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(ExitCodeOf(program), 0u);
    ExpectOnlySkirmishValue();
}

// Standard handles that are no handles, an empty environment and a current
// folder of its own. (That folder cannot be deleted while the program runs:
// the system holds it open.)
TEST_F(RobustnessTest, BadStandardHandlesAndAnEmptyEnvironmentChangeNothing) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's result ends in a backslash, so none is added. The process ID keeps test runs
    // at the same time apart.
    const std::wstring folder =
        std::wstring(temp) + L"skirmish-bare-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring exe = e2e::SkirmishExe();
    // CreateProcessW may write into the command line, so it gets a string that can be modified,
    // not a literal.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{sizeof startup};
    // Without this flag the three handles below would be ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reinterpret_cast<HANDLE>(0x1234);
    startup.hStdOutput = INVALID_HANDLE_VALUE;
    startup.hStdError = reinterpret_cast<HANDLE>(0xDEAD);
    // An environment block ends with an additional zero after its last entry, so an empty one is
    // two zeros. CREATE_UNICODE_ENVIRONMENT tells the system that they are wide characters.
    const wchar_t emptyEnvironment[2] = {L'\0', L'\0'};
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                                 CREATE_UNICODE_ENVIRONMENT, const_cast<wchar_t*>(emptyEnvironment),
                                 folder.c_str(), &startup, &info))
        << ::GetLastError();
    // No destructor cleans up after this process, so every way out once it has started must call
    // this. It terminates the program only if it is still running, and before removing the folder,
    // which is in use until then.
    const auto end = [&] {
        if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(info.hProcess, 1);
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        ::RemoveDirectoryW(folder.c_str());
    };
    HWND form = e2e::WaitForTopLevel(info.dwProcessId, L"TForm1");
    // FAIL returns from the test, so the clean-up has to come first.
    if (!form) {
        end();
        FAIL() << "no main window";
    }
    ::PostMessageW(FindChildByText(form, L"&Install Skirmish Mode"), BM_CLICK, 0, 0);
    HWND box = nullptr;
    e2e::WaitUntil([&] {
        const auto boxes = e2e::TopLevelWindows(info.dwProcessId, L"#32770", true);
        box = boxes.empty() ? nullptr : boxes.front();
        return box != nullptr;
    });
    // EXPECT and not ASSERT: the test must go on to end() even when no box came.
    EXPECT_NE(box, nullptr) << "no box after the install";
    if (box) {
        EXPECT_EQ(e2e::ReadMessageBox(box).text, L"Skirmish Mode Successfully Installed!");
        EXPECT_TRUE(e2e::DismissMessageBox(box));
    }
    ::PostMessageW(form, WM_CLOSE, 0, 0);
    // Keeps this value when the wait times out, so the comparison with 0 fails for a hung program
    // as well.
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(info.hProcess, e2e::kWaitMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    end();
    ExpectOnlySkirmishValue();
}

struct Placement {
    // Serves as the test's name and as part of the scratch folder's, so it has to be valid in
    // both.
    const char* name;
    std::wstring folder; // below the scratch root
    std::wstring fileName;
    std::wstring title; // the application window's text
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const Placement& placement, std::ostream* out) {
    *out << placement.name;
}

class PlacementTest : public ::testing::TestWithParam<Placement> {};

// Copies the program into a folder of its own under the case's file name, starts it there and
// compares the application window's text. The main window's caption must stay the same whatever
// the file is called.
TEST_P(PlacementTest, TitleFollowsTheFileNameWherever) {
    const Placement& p = GetParam();
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"skirmish-placement-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" + Wide(p.name);
    // The loop below starts at the end of the root, so it creates the root first and then one
    // level at each backslash; the last level follows separately. Failures are not looked at
    // there, as the copy would then fail and stop the test.
    std::wstring folder = root + L"\\" + p.folder;
    // Create every level of the folder.
    for (size_t at = root.size(); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + p.fileName;
    // FALSE allows overwriting, so a copy left by an earlier run does no harm.
    ASSERT_TRUE(::CopyFileW(e2e::SkirmishExe().c_str(), exe.c_str(), FALSE)) << Utf8(exe);
    {
        // The inner scope ends the Process object before the file is deleted; a program that is
        // running keeps its file from being removed.
        Process program(LaunchOptions{exe});
        ASSERT_TRUE(program.Started()) << Utf8(exe);
        HWND form = MainWindowOf(program);
        ASSERT_NE(form, nullptr) << Utf8(exe);
        HWND application = e2e::WaitForTopLevel(program.Id(), L"TApplication");
        ASSERT_NE(application, nullptr);
        // Compared as UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf8(WindowText(application)), Utf8(p.title));
        EXPECT_EQ(WindowText(form), L"Zelvorant Skirmish Installer");
        ::PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_EQ(ExitCodeOf(program), 0u);
    }
    ::DeleteFileW(exe.c_str());
    // Works upwards from the deepest folder, cutting off one name each time, because a folder can
    // only be removed when it is empty. It stops once the path is shorter than the root, so the
    // temporary folder itself is not touched.
    for (std::wstring level = folder; level.size() >= root.size();
         level = level.substr(0, level.rfind(L'\\')))
        ::RemoveDirectoryW(level.c_str());
}

// 172 characters with the two backslashes. That leaves 88 of MAX_PATH's 260 for the temporary
// folder, the root's name, the file name and the terminating zero.
const std::wstring kLongFolder =
    std::wstring(60, L'a') + L"\\" + std::wstring(60, L'b') + L"\\" + std::wstring(50, L'c');

// The expected titles follow one pattern: the folder is dropped, the name ends at its first dot,
// and letters after the first become lower case. SkirmishTool gives Skirmishtool, while zelvorant
// keeps its small first letter. The dots in v1.2.3 must have no effect.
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
