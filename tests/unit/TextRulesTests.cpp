// The window-free rules behind the application title and the error box text,
// and the filling of the message patterns the failures are written with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/base/Text.h"

namespace {

using framework::FormatText;
using framework::NeedsFullStop;
using framework::TitleFromPath;
using framework::WithFullStop;

struct TitleCase {
    const char* label;
    std::wstring path;
    std::wstring title;
};
void PrintTo(const TitleCase& row, std::ostream* out) {
    *out << row.label;
}

class Title : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Title, IsTheNameUpToItsFirstDotWithTheRestLowerCased) {
    EXPECT_EQ(TitleFromPath(GetParam().path), GetParam().title);
}

const std::wstring kLongName(300, L'A');
const std::wstring kLongTitle = L"A" + std::wstring(254, L'a');

INSTANTIATE_TEST_SUITE_P(
    Rules, Title,
    ::testing::Values(
        TitleCase{"UpperCaseName", L"C:\\Games\\SETUP.EXE", L"Setup"},
        TitleCase{"SeveralDots", L"C:\\x\\Install.Full.EXE", L"Install"},
        TitleCase{"DotsInTheFolderOnly", L"C:\\v1.2.3\\Installer", L"Installer"},
        TitleCase{"NoDot", L"C:\\x\\SkirmishTool", L"Skirmishtool"},
        TitleCase{"NoFolder", L"Skirmish.exe", L"Skirmish"},
        // The first letter keeps its case, whichever it is.
        TitleCase{"LowerCaseFirstLetter", L"C:\\x\\skirmish.exe", L"skirmish"},
        TitleCase{"DigitFirst", L"C:\\x\\7ZIP.exe", L"7zip"},
        TitleCase{"SingleLetter", L"C:\\x\\Q.exe", L"Q"},
        TitleCase{"DotFirst", L"C:\\x\\.hidden.exe", L""},
        // Taken wide: letters of any script survive and are lower-cased too.
        TitleCase{"NonAscii", L"C:\\Spiele\\\u00c9TAPE.EXE", L"\u00c9tape"},
        TitleCase{"NonAsciiLater", L"C:\\x\\\u00dcBERM\u00c4SSIG.exe", L"\u00dcberm\u00e4ssig"},
        TitleCase{"Cyrillic", L"C:\\x\\\u041f\u0420\u0418.exe", L"\u041f\u0440\u0438"},
        TitleCase{"Exactly255", L"C:\\x\\" + kLongName.substr(0, 255), kLongTitle},
        TitleCase{"Over255WithoutDot", L"C:\\x\\" + kLongName, kLongTitle},
        TitleCase{"Over255BeforeTheDot", L"C:\\x\\" + kLongName + L".exe", kLongTitle},
        TitleCase{"ShortBeforeALateDot", L"C:\\x\\Setup." + kLongName, L"Setup"}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.label); });

struct FullStopCase {
    const char* label;
    std::string text;
    std::string shown;
};
void PrintTo(const FullStopCase& row, std::ostream* out) {
    *out << row.label;
}

class FullStop : public ::testing::TestWithParam<FullStopCase> {};

TEST_P(FullStop, IsAppendedAfterCharactersAboveTheFullStop) {
    EXPECT_EQ(WithFullStop(GetParam().text), GetParam().shown);
    EXPECT_EQ(NeedsFullStop(GetParam().text), GetParam().shown != GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, FullStop,
    ::testing::Values(
        FullStopCase{"Letter", "Failed to create key Zelvorant", "Failed to create key Zelvorant."},
        FullStopCase{"Digit", "Error 5", "Error 5."},
        FullStopCase{"Colon", "Cannot open:", "Cannot open:."},
        FullStopCase{"QuestionMark", "Why?", "Why?."}, FullStopCase{"Slash", "C:/", "C:/."},
        FullStopCase{"FullStop", "Resource TForm1 not found.", "Resource TForm1 not found."},
        FullStopCase{"ExclamationMark", "Done!", "Done!"},
        FullStopCase{"ClosingParenthesis", "Failed (5)", "Failed (5)"},
        FullStopCase{"Apostrophe", "Key 'Zelvorant'", "Key 'Zelvorant'"},
        FullStopCase{"Comma", "a,", "a,"}, FullStopCase{"Hyphen", "a-", "a-"},
        FullStopCase{"Space", "trailing ", "trailing "},
        // The comparison is of unsigned character codes: ANSI letters above
        // 127 are letters too.
        FullStopCase{"AnsiLetter", "Caf\xe9", "Caf\xe9."}, FullStopCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FullStopCase>& info) {
        return std::string(info.param.label);
    });

// The patterns are filled by the C runtime's printf, whole: every conversion
// the compiler lets through does what it says.
TEST(FormatText, FillsConversionsAsTheRuntimeDoes) {
    EXPECT_EQ(FormatText("width %5d|%-4u|", 42, 7u), "width    42|7   |");
    // A conversion the old hand-made routine did not know took a wrong argument.
    EXPECT_EQ(FormatText("%x, name %s", 0xBEEFu, "Zelvorant"), "beef, name Zelvorant");
    EXPECT_EQ(FormatText("%d%% of %s, %d", -5, "it", 0), "-5% of it, 0");
    // What a text holds is never taken for a pattern.
    EXPECT_EQ(FormatText("value %s", "100%s%d"), "value 100%s%d");
    EXPECT_EQ(FormatText("%s", ""), "");
}

TEST(FormatText, ShowsANullTextAsMsvcrtDoes) {
    const char* volatile none = nullptr; // not seen as a constant by the compiler
    EXPECT_EQ(FormatText("name %s.", none), "name (null).");
}

TEST(FormatText, KeepsALongTextWhole) {
    // Far beyond any buffer a routine might fill first.
    const std::string name(70000, 'k');
    const std::string text = FormatText("Failed to create key %s, %d", name.c_str(), 12345);
    EXPECT_EQ(text, "Failed to create key " + name + ", 12345");
    EXPECT_EQ(text.size(), std::strlen(text.c_str())) << "the terminating zero is misplaced";
}

} // namespace
