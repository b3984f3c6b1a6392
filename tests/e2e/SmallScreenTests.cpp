// A screen smaller than the main window.
#include <cstdlib>
#include <optional>
#include <string>

#include "Fixture.h"

namespace e2e {
namespace {

// Under Wine a desktop of another name is a virtual desktop of the size its
// registry entry gives, and that size becomes the primary display's for every
// process of the prefix. So this test runs alone and puts the size back: from
// the small desktop itself while it still exists (a plain reset afterwards is
// refused, as only the small desktop's sizes are known by then). Wine 10 takes
// only a size of its own list of modes (a few standard ones, the screen's and
// the one in Desktops\Default), so the size goes there too until the end. On
// Windows a new desktop has the screen's size and the test is skipped.
class SmallScreen : public SkirmishTest {
  protected:
    static constexpr wchar_t kDesktopName[] = L"SkirmishE2ESmallScreen";
    static constexpr wchar_t kDefaultSize[] = L"Default";
    // Smaller than the main window in both directions (328x196 at 96 dpi with
    // Wine 8's frame, 328x203 with Wine 10's), but not so small that the
    // window's size is limited (to the screen's plus 12 pixels).
    static constexpr int kWidth = 320, kHeight = 192;

    void SetUp() override {
        originalWidth_ = ::GetSystemMetrics(SM_CXSCREEN);
        originalHeight_ = ::GetSystemMetrics(SM_CYSCREEN);
        HKEY wine = nullptr;
        wineKeyExisted_ = ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, KEY_READ,
                                          &wine) == ERROR_SUCCESS;
        if (wine)
            ::RegCloseKey(wine);
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            const std::wstring size = std::to_wstring(kWidth) + L"x" + std::to_wstring(kHeight);
            originalDefault_ = ReadString(key, kDefaultSize);
            WriteString(key, kDefaultSize, size);
            WriteString(key, kDesktopName, size);
            ::RegCloseKey(key);
        }
        original_ = ::GetThreadDesktop(::GetCurrentThreadId());
        desktop_ = ::CreateDesktopW(kDesktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        // The driver looks from the same desktop, as windows are found per desktop.
        switched_ = desktop_ && ::SetThreadDesktop(desktop_);
    }

    void TearDown() override {
        SkirmishTest::TearDown();
        if (switched_) {
            ::ChangeDisplaySettingsExW(nullptr, &OriginalMode(), nullptr, 0, nullptr);
            ::SetThreadDesktop(original_);
        }
        if (desktop_)
            ::CloseDesktop(desktop_);
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", 0,
                            KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, kDesktopName);
            if (originalDefault_)
                WriteString(key, kDefaultSize, *originalDefault_);
            else
                ::RegDeleteValueW(key, kDefaultSize);
            ::RegCloseKey(key);
        }
        if (!wineKeyExisted_) // not Wine: leave no trace
            ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine");
        // The small desktop's process can take a while to go (seconds in a
        // new prefix); the size must still be right once it has.
        EXPECT_TRUE(WaitUntilDesktopGone(kDesktopName, 3 * kWaitMs)) << "the small desktop stays";
        EXPECT_TRUE(WaitUntil([this] {
            return ::GetSystemMetrics(SM_CXSCREEN) == originalWidth_ &&
                   ::GetSystemMetrics(SM_CYSCREEN) == originalHeight_;
        })) << "the display is left at "
            << ::GetSystemMetrics(SM_CXSCREEN) << "x" << ::GetSystemMetrics(SM_CYSCREEN);
    }

    static std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name) {
        wchar_t value[64] = L"";
        DWORD size = sizeof value - sizeof(wchar_t), type = 0;
        if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return std::nullopt;
        return std::wstring(value);
    }

    static void WriteString(HKEY key, const wchar_t* name, const std::wstring& value) {
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    DEVMODEW& OriginalMode() {
        mode_ = DEVMODEW{};
        mode_.dmSize = sizeof mode_;
        mode_.dmPelsWidth = static_cast<DWORD>(originalWidth_);
        mode_.dmPelsHeight = static_cast<DWORD>(originalHeight_);
        mode_.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        return mode_;
    }

    int originalWidth_ = 0, originalHeight_ = 0;
    HDESK original_ = nullptr, desktop_ = nullptr;
    bool switched_ = false, wineKeyExisted_ = false;
    std::optional<std::wstring> originalDefault_;
    DEVMODEW mode_{};
};

TEST_F(SmallScreen, MainWindowStaysAtTheTopLeftCorner) {
    ASSERT_NE(desktop_, nullptr) << "CreateDesktop failed with " << ::GetLastError();
    ASSERT_TRUE(switched_) << "SetThreadDesktop failed";
    LaunchOptions options;
    options.desktop = std::wstring(L"WinSta0\\") + kDesktopName;
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    // The program's own view of the screen, by its application window at the centre.
    const RECT centre = WindowRect(application_);
    if (centre.left != kWidth / 2 || centre.top != kHeight / 2) {
        const std::string why = "the new desktop is not a small screen (application window at " +
                                Describe(centre) + ")";
        // Under the test run's Wine the small screen is the point of the test.
        if (!std::getenv("SKIRMISH_TEST_WINE"))
            GTEST_SKIP() << why;
        FAIL() << why;
    }
    const SIZE client = ClientSize(form_);
    EXPECT_EQ(client.cx, kClientSize.cx);
    EXPECT_EQ(client.cy, kClientSize.cy);
    const RECT outer = WindowRect(form_);
    ASSERT_GT(outer.right - outer.left, kWidth) << "the window is not wider than the screen";
    ASSERT_GT(outer.bottom - outer.top, kHeight) << "the window is not taller than the screen";
    EXPECT_EQ(outer.left, 0) << Describe(outer);
    EXPECT_EQ(outer.top, 0) << Describe(outer);
}

} // namespace
} // namespace e2e
