// The stored layout reader: the program's own layout, then a table of damaged
// ones, each of which must be refused with a text that says what is wrong.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailureText.h"
#include "framework/base/Exceptions.h"
#include "framework/base/FormProperties.h"
#include "framework/base/StoredLayout.h"

using namespace framework;

namespace {

// Feeds layout texts to ParseLayout and ReadFormProperties and compares either the values read or
// the text of the failure raised. It starts with the layout in the running program's resources,
// goes on to a small form damaged by one replacement per row, then to the limits on size, nesting
// and properties, and ends with the value helpers on single properties. FailureOf turns an
// exception into a string, so a refusal and a success ("no failure") are compared in the same way.
// The component lists pair an object's name with its class, and the first test also relies on
// their order.
const std::vector<DeclaredComponent> kTForm1Components = {
    {"Image1", "TImage"}, {"Bevel1", "TBevel"}, {"BitBtn1", "TBitBtn"}, {"BitBtn2", "TBitBtn"}};

// Runs both stages, parsing and then the check against the form's class and components, so the
// text returned may come from either. The properties read are dropped.
std::string ReadForm(const std::string& text, const std::vector<DeclaredComponent>& components) {
    return FailureOf([&] { ReadFormProperties(ParseLayout(text), "TForm1", components); });
}

// The failure of reading the text alone, before any property is looked at.
std::string ParseFailure(const std::string& text) {
    // The cast drops the result on purpose. The tree is also destroyed inside the action, so the
    // call covers its destructor as well.
    return FailureOf([&] { static_cast<void>(ParseLayout(text)); });
}

// ---- The program's own layout

TEST(StoredLayout, TheProgramsOwnLayoutReadsAsTheMainWindowIsMeantToBe) {
    // A null module name means the running executable, so the layout must be linked into the test
    // program itself. A failure raised here is not caught and fails the test.
    const LayoutObject layout = ReadLayoutResource(::GetModuleHandleW(nullptr), "TForm1");
    const FormProperties form = ReadFormProperties(layout, "TForm1", kTForm1Components);
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.caption, "Zelvorant Skirmish Installer");
    EXPECT_EQ(form.left, 428);
    EXPECT_EQ(form.top, 342);
    EXPECT_EQ(form.clientWidth, 322);
    EXPECT_EQ(form.clientHeight, 171);
    EXPECT_EQ(form.fontName, "MS Sans Serif");
    // The sign belongs to the value: to GDI a negative height measures the characters, a positive
    // one the whole cell.
    EXPECT_EQ(form.fontHeight, -11);
    // Compared as a system colour index, not as RGB, so the result does not depend on the user's
    // colour scheme.
    EXPECT_EQ(form.fontColour.systemIndex, COLOR_WINDOWTEXT);
    EXPECT_EQ(form.pixelsPerInch, 96);
    EXPECT_EQ(form.textHeight, 13);
    EXPECT_TRUE(form.scaled);
    EXPECT_TRUE(form.centerOnScreen);
    EXPECT_EQ(form.icon, "MAINICON");

    // The controls' bounds, in creation order, through the same value helpers
    // the controls use.
    ASSERT_EQ(layout.children.size(), 4u);
    // Left, top, width and height. The image ends at 8 + 305 = 313 and 8 + 121 = 129, inside the
    // bevel's 321 by 137; the second button ends at 232 + 89 = 321, within the client width of
    // 322.
    const int expected[4][4] = {
        {8, 8, 305, 121}, {0, 0, 321, 137}, {0, 144, 225, 25}, {232, 144, 89, 25}};
    // One index runs through the children, the declared components and the table, so all three
    // must keep the same order. The assertion above ends the test before a missing child could be
    // indexed.
    for (size_t i = 0; i < 4; ++i) {
        const LayoutObject& control = layout.children[i];
        EXPECT_EQ(control.name, kTForm1Components[i].first);
        EXPECT_EQ(LayoutPosition(*control.Find("Left")), expected[i][0]) << control.name;
        EXPECT_EQ(LayoutPosition(*control.Find("Top")), expected[i][1]) << control.name;
        EXPECT_EQ(LayoutSize(*control.Find("Width")), expected[i][2]) << control.name;
        EXPECT_EQ(LayoutSize(*control.Find("Height")), expected[i][3]) << control.name;
    }
    // LayoutString takes off the quotes but leaves the ampersand, which marks the key that clicks
    // the button.
    EXPECT_EQ(LayoutString(*layout.children[2].Find("Caption")), "&Install Skirmish Mode");
    EXPECT_EQ(LayoutString(*layout.children[3].Find("Caption")), "E&xit");
}

// Caught by its own type instead of through FailureOf, which would accept any framework exception.
// Another type escapes and fails the test; no exception at all leaves the message empty, which
// fails the comparison.
TEST(StoredLayout, AMissingLayoutIsResourceNotFound) {
    std::string message;
    try {
        ReadLayoutResource(::GetModuleHandleW(nullptr), "TForm2");
    } catch (const EResNotFound& failure) {
        message = failure.Message();
    }
    EXPECT_EQ(message, "Resource TForm2 not found");
}

// ---- Damaged layouts

// A small form with the shape of the real one: its own values, one windowed
// and one graphic control. Line numbers are on the right.
const char kSmallForm[] = "object Form1: TForm1\n"          // 1
                          "  Caption = 'Test'\n"            // 2
                          "  ClientWidth = 322\n"           // 3
                          "  ClientHeight = 171\n"          // 4
                          "  Font.Height = -11\n"           // 5
                          "  Font.Name = 'MS Sans Serif'\n" // 6
                          "  PixelsPerInch = 96\n"          // 7
                          "  TextHeight = 13\n"             // 8
                          "  object Button1: TBitBtn\n"     // 9
                          "    Left = 0\n"                  // 10
                          "  end\n"                         // 11
                          "  object Bevel1: TBevel\n"       // 12
                          "  end\n"                         // 13
                          "end\n";                          // 14

// The small form must hold both of these, under these classes. The rows that rename, retype,
// repeat or remove an object are refused against this list.
const std::vector<DeclaredComponent> kSmallFormComponents = {{"Button1", "TBitBtn"},
                                                             {"Bevel1", "TBevel"}};

// One row of the table. The two texts are std::string because one row puts a NUL inside its
// replacement, where a plain C string would end.
struct DamagedLayout {
    const char* what;
    std::string from; // replaced once in kSmallForm
    std::string to;
    const char* message; // after "Invalid stored layout at line "
};

// GoogleTest prints a failing row through this operator, found because it stands in the row type's
// own namespace. Without it the report would not show the row's description.
std::ostream& operator<<(std::ostream& out, const DamagedLayout& row) {
    return out << row.what;
}

class DamagedLayouts : public ::testing::TestWithParam<DamagedLayout> {};

// The baseline for the table: since the undamaged form reads, a refusal there comes from the row's
// one replacement.
TEST(StoredLayout, TheSmallFormReadsWhenUndamaged) {
    EXPECT_EQ(ReadForm(kSmallForm, kSmallFormComponents), "no failure");
}

TEST_P(DamagedLayouts, AreRefusedWithTheLineAndWhatIsWrong) {
    const DamagedLayout& row = GetParam();
    std::string text = kSmallForm;
    const auto at = text.find(row.from);
    // A row whose text is no longer in kSmallForm must stop here: replace would throw at npos.
    // Changes to the small form therefore have to be carried over to the rows.
    ASSERT_NE(at, std::string::npos) << row.from;
    text.replace(at, row.from.size(), row.to);
    EXPECT_EQ(ReadForm(text, kSmallFormComponents),
              std::string("Invalid stored layout at line ") + row.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedLayouts,
    ::testing::Values(
        // Numbers, each for what it is.
        DamagedLayout{"a width beyond 32 bits", "ClientWidth = 322", "ClientWidth = 99999999999",
                      "3: ClientWidth = 99999999999 is out of range: it must be from 1 to 32767"},
        DamagedLayout{"a width that wraps to 322 in 32 bits", "ClientWidth = 322",
                      "ClientWidth = 4294967618",
                      "3: ClientWidth = 4294967618 is out of range: it must be from 1 to 32767"},
        DamagedLayout{"a negative width", "ClientWidth = 322", "ClientWidth = -322",
                      "3: ClientWidth = -322 is out of range: it must be from 1 to 32767"},
        DamagedLayout{"a zero height", "ClientHeight = 171", "ClientHeight = 0",
                      "4: ClientHeight = 0 is out of range: it must be from 1 to 32767"},
        DamagedLayout{"a number with trailing text", "ClientHeight = 171", "ClientHeight = 171px",
                      "4: ClientHeight = 171px is not a whole number"},
        DamagedLayout{"a quoted number", "ClientHeight = 171", "ClientHeight = '171'",
                      "4: ClientHeight = '171' is not a whole number"},
        DamagedLayout{"zero pixels per inch", "PixelsPerInch = 96", "PixelsPerInch = 0",
                      "7: PixelsPerInch = 0 is out of range: it must be from 24 to 1200"},
        DamagedLayout{"negative pixels per inch", "PixelsPerInch = 96", "PixelsPerInch = -96",
                      "7: PixelsPerInch = -96 is out of range: it must be from 24 to 1200"},
        DamagedLayout{"a negative text height", "TextHeight = 13", "TextHeight = -13",
                      "8: TextHeight = -13 is out of range: it must be from 1 to 1000"},
        DamagedLayout{"the largest font height", "Font.Height = -11", "Font.Height = 2147483647",
                      "5: Font.Height = 2147483647 is out of range: it must be from -1000 to 1000"},
        DamagedLayout{"the smallest font height", "Font.Height = -11", "Font.Height = -2147483647",
                      "5: Font.Height = -2147483647 is out of range: it must be from -1000 to "
                      "1000"},
        DamagedLayout{"a minus sign alone", "Font.Height = -11", "Font.Height = -",
                      "5: Font.Height = - is not a whole number"},
        // Texts and names.
        DamagedLayout{"a lone quote inside a text", "'Test'", "'Te'st'",
                      "2: Caption = 'Te'st' is not a quoted text"},
        DamagedLayout{"an unclosed text", "'Test'", "'Test",
                      "2: Caption = 'Test is not a quoted text"},
        DamagedLayout{"a font name too long for a font", "'MS Sans Serif'",
                      "'A font name of more than thirty-one'",
                      "6: Font.Name = 'A font name of more than thirty-one' is not a font name "
                      "of 1 to 31 characters"},
        DamagedLayout{"an unknown colour", "  TextHeight = 13\n",
                      "  TextHeight = 13\n  Font.Color = clPurple\n",
                      "9: Font.Color = clPurple is not a colour this framework knows"},
        DamagedLayout{"a border the form cannot have", "  TextHeight = 13\n",
                      "  TextHeight = 13\n  BorderStyle = bsSizeable\n",
                      "9: BorderStyle = bsSizeable is not supported: the form knows only "
                      "bsSingle"},
        DamagedLayout{"border icons the form cannot have", "  TextHeight = 13\n",
                      "  TextHeight = 13\n  BorderIcons = [biSystemMenu, biMinimize]\n",
                      "9: BorderIcons = [biSystemMenu, biMinimize] is not supported: the form "
                      "knows only [biSystemMenu]"},
        DamagedLayout{"border icons that are no set", "  TextHeight = 13\n",
                      "  TextHeight = 13\n  BorderIcons = biSystemMenu\n",
                      "9: BorderIcons = biSystemMenu is not a [set]"},
        DamagedLayout{"a boolean that is neither", "  TextHeight = 13\n",
                      "  TextHeight = 13\n  Scaled = Yes\n",
                      "9: Scaled = Yes is neither True nor False"},
        // Property lines.
        DamagedLayout{"a line of just =", "  Caption = 'Test'", "  =",
                      "2: a property without a name"},
        DamagedLayout{"a property without a value", "  Caption = 'Test'",
                      "  Caption =", "2: the property Caption has no value"},
        DamagedLayout{"a property name that is not a name", "Font.Height", "Font..Height",
                      "5: the property name Font..Height is not a name"},
        DamagedLayout{"an unknown form property", "Caption", "Captoin",
                      "2: the form has no property Captoin"},
        DamagedLayout{"a property given twice", "  ClientWidth = 322\n",
                      "  ClientWidth = 322\n  ClientWidth = 300\n",
                      "4: the property ClientWidth of Form1 is given twice"},
        DamagedLayout{"a required size left out", "  ClientWidth = 322\n", "",
                      "1: the form Form1 has no ClientWidth"},
        DamagedLayout{"a line that is no property", "  TextHeight = 13", "  TextHeight 13",
                      "8: expected 'Name = Value'"},
        // Characters a text layout never holds.
        DamagedLayout{"text after a NUL", "'Test'", std::string("'Te\0st'", 7),
                      "2: a NUL character inside the text"},
        DamagedLayout{"a control character", "'Test'", "'Te\x07st'",
                      "2: a control character (code 7)"},
        // Objects.
        DamagedLayout{"an object line with more after the class", "object Button1: TBitBtn",
                      "object Button1: TBitBtn extra", "9: expected 'object Name: Class'"},
        DamagedLayout{"an object line without a class", "object Button1: TBitBtn", "object Button1",
                      "9: expected 'object Name: Class'"},
        DamagedLayout{"another form class", "Form1: TForm1", "Form1: TForm2",
                      "1: the form is of class TForm2, not TForm1"},
        DamagedLayout{"an unknown component", "Button1: TBitBtn", "Button2: TBitBtn",
                      "9: the form has no component Button2"},
        DamagedLayout{"a component of the wrong class", "Button1: TBitBtn", "Button1: TImage",
                      "9: the component Button1 is a TBitBtn, not a TImage"},
        DamagedLayout{"a component given twice", "Bevel1: TBevel", "Button1: TBitBtn",
                      "12: the component Button1 is given twice"},
        DamagedLayout{"a component left out", "  object Bevel1: TBevel\n  end\n", "",
                      "1: the form Form1 has no object for its component Bevel1"},
        DamagedLayout{"a component holding another", "    Left = 0\n",
                      "    Left = 0\n    object Inner: TBevel\n    end\n",
                      "11: the component Button1 cannot hold other components"},
        DamagedLayout{"an object left open", "  end\nend\n", "  end\n",
                      "13: the object Form1 has no end"},
        DamagedLayout{"an end too many", "  end\nend\n", "  end\nend\nend\n",
                      "15: text after the end of the root object"},
        DamagedLayout{"trailing garbage", "  end\nend\n", "  end\nend\nx = 1\n",
                      "15: text after the end of the root object"},
        DamagedLayout{"a second root object", "  end\nend\n",
                      "  end\nend\nobject Form2: TForm1\nend\n",
                      "15: text after the end of the root object"},
        DamagedLayout{"a property before any object", "object Form1: TForm1\n",
                      "Caption = 'x'\nobject Form1: TForm1\n", "1: a property outside any object"},
        DamagedLayout{"an end before any object", "object Form1: TForm1\n",
                      "end\nobject Form1: TForm1\n", "1: end without object"}));

TEST(StoredLayout, AnEmptyLayoutHasNoObject) {
    EXPECT_EQ(ReadForm("", kSmallFormComponents), "Invalid stored layout at line 1: no object");
    EXPECT_EQ(ReadForm("; only a comment\n\n", kSmallFormComponents),
              "Invalid stored layout at line 2: no object");
}

// The counterpart of the table's NUL row: a NUL with more text after it is refused, while a run of
// them at the very end is accepted.
TEST(StoredLayout, NulPaddingAfterTheTextIsNoDamage) {
    std::string padded = kSmallForm;
    // Appended by count, since a string literal of NULs would be taken as empty.
    padded.append(4, '\0');
    EXPECT_EQ(ReadForm(padded, kSmallFormComponents), "no failure");
}

TEST(StoredLayout, SixtyThousandNestedObjectsStopAtTheNestingLimit) {
    // Reading these once overflowed the stack in the tree's destructor.
    std::string text;
    // One object opens on each line, with nothing between, so nesting depth and line number are
    // the same here.
    for (int i = 0; i < 60000; ++i)
        text += "object Bevel" + std::to_string(i) + ": TBevel\n";
    for (int i = 0; i < 60000; ++i)
        text += "end\n";
    // The first object beyond the limit is on line kMaxLayoutNesting + 1, and reading ends there,
    // long before the first end. The next-but-two test shows that the limit itself is still
    // allowed.
    EXPECT_EQ(ParseFailure(text),
              "Invalid stored layout at line " + std::to_string(kMaxLayoutNesting + 1) +
                  ": objects nested more than " + std::to_string(kMaxLayoutNesting) + " deep");
}

TEST(StoredLayout, ALayoutBeyondItsSizeIsRefusedBeforeItIsRead) {
    std::string text = kSmallForm;
    // Fills the form up with spaces to exactly the limit. Blanks after the root object are no
    // damage, so size is the one thing tested. The form must be shorter than the limit, or resize
    // would cut it.
    text.resize(kMaxLayoutBytes, ' ');
    EXPECT_EQ(ReadForm(text, kSmallFormComponents), "no failure") << "at the limit";
    // One byte more is refused. The message names no line, since the size is checked for the text
    // as a whole.
    text += ' ';
    EXPECT_EQ(ParseFailure(text), "Invalid stored layout: it holds " +
                                      std::to_string(kMaxLayoutBytes + 1) + " bytes, more than " +
                                      std::to_string(kMaxLayoutBytes));
}

TEST(StoredLayout, AnObjectHoldsOnlySoManyProperties) {
    // Each property is checked against those before it, which grows with the
    // square of their number: 100,000 would be five billion comparisons.
    std::string text = "object Form1: TForm1\n";
    // The names all differ, so the check for a property given twice cannot refuse the text first.
    for (size_t i = 0; i < 100000; ++i)
        text += "  P" + std::to_string(i) + " = 1\n";
    text += "end\n";
    EXPECT_EQ(ParseFailure(text), "Invalid stored layout at line " +
                                      std::to_string(kMaxLayoutProperties + 2) +
                                      ": the object Form1 has more than " +
                                      std::to_string(kMaxLayoutProperties) + " properties");
}

// The other side of the nesting limit: exactly kMaxLayoutNesting objects must still be read.
TEST(StoredLayout, NestingUpToTheLimitIsRead) {
    std::string text;
    for (int i = 0; i < kMaxLayoutNesting; ++i)
        text += "object Bevel" + std::to_string(i) + ": TBevel\n";
    for (int i = 0; i < kMaxLayoutNesting; ++i)
        text += "end\n";
    // Called without FailureOf, so a refusal escapes as an exception and fails the test. The tree
    // must outlive the loop below, which walks it by pointer.
    const LayoutObject root = ParseLayout(text);
    // Starts at 1 for the root and adds one for each step to a first child: three nested objects
    // take two steps and give 3.
    int depth = 1;
    for (const LayoutObject* at = &root; !at->children.empty(); at = &at->children.front())
        ++depth;
    EXPECT_EQ(depth, kMaxLayoutNesting);
}

TEST(StoredLayout, TwentyThousandDuplicateControlsAreRefusedAtTheSecond) {
    std::string text = kSmallForm;
    std::string copies;
    for (int i = 0; i < 20000; ++i)
        copies += "  object Button1: TBitBtn\n  end\n";
    text.insert(text.rfind("end\n"), copies);
    EXPECT_EQ(ReadForm(text, kSmallFormComponents),
              "Invalid stored layout at line 14: the component Button1 is given twice");
}

// Protects the error text from growing with the damaged value.
TEST(StoredLayout, ALongValueIsCutShortInTheErrorText) {
    std::string text = kSmallForm;
    const std::string digits(5000, '9');
    // The first "322" in the small form is the value of ClientWidth.
    text.replace(text.find("322"), 3, digits);
    // The value is shown as 37 digits and three dots, 40 characters in all. It is refused for its
    // range and not as a malformed number, although 5,000 digits fit no integer type.
    EXPECT_EQ(ReadForm(text, kSmallFormComponents),
              "Invalid stored layout at line 3: ClientWidth = " + digits.substr(0, 37) +
                  "... is out of range: it must be from 1 to 32767");
}

// ---- The value helpers one by one

LayoutProperty Value(const std::string& value) {
    return LayoutProperty{"Left", value, 7};
}

// The result is compared only for accepted values; refused rows carry a 0 that is not looked at.
struct NumberCase {
    const char* value;
    bool accepted;
    int result;
};

std::ostream& operator<<(std::ostream& out, const NumberCase& row) {
    return out << "\"" << row.value << "\"";
}

class Positions : public ::testing::TestWithParam<NumberCase> {};

// Accepted values are compared as numbers, refused ones by the start of the failure text.
TEST_P(Positions, AreWholeNumbersWithinTheWindowCoordinates) {
    const NumberCase& row = GetParam();
    if (row.accepted) {
        EXPECT_EQ(LayoutPosition(Value(row.value)), row.result);
        return;
    }
    const std::string failure = FailureOf([&] { LayoutPosition(Value(row.value)); });
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins so. The end is left open because the reason differs: out of range or not a whole
    // number. "no failure" does not match and fails the row.
    EXPECT_EQ(failure.rfind(
                  std::string("Invalid stored layout at line 7: Left = ") + row.value + " is ", 0),
              0u)
        << failure;
}

// The range is the same on both sides, so -32768 is refused although 16 bits could hold it.
// 2147483648 and 4294967296 are 2^31 and 2^32, which would turn negative or 0 if cut to 32 bits.
// Leading zeros do not mean octal: 007 is 7. A minus sign is accepted, a plus sign is not.
INSTANTIATE_TEST_SUITE_P(
    Table, Positions,
    ::testing::Values(
        NumberCase{"0", true, 0}, NumberCase{"-0", true, 0}, NumberCase{"32767", true, 32767},
        NumberCase{"-32767", true, -32767}, NumberCase{"007", true, 7},
        NumberCase{"32768", false, 0}, NumberCase{"-32768", false, 0},
        NumberCase{"2147483648", false, 0}, NumberCase{"4294967296", false, 0},
        NumberCase{"99999999999999999999999999", false, 0}, NumberCase{"+5", false, 0},
        NumberCase{"--5", false, 0}, NumberCase{"5-", false, 0}, NumberCase{"0x10", false, 0},
        NumberCase{"1 2", false, 0}, NumberCase{"1.5", false, 0}, NumberCase{"True", false, 0}));

// The optional second argument raises the smallest size allowed from 0 to 1, and the message then
// states the new range.
TEST(LayoutValues, SizesAreNeverNegative) {
    EXPECT_EQ(LayoutSize(Value("0")), 0);
    EXPECT_EQ(LayoutSize(Value("32767")), 32767);
    EXPECT_EQ(FailureOf([] { LayoutSize(Value("-1")); }),
              "Invalid stored layout at line 7: Left = -1 is out of range: it must be from 0 to "
              "32767");
    EXPECT_EQ(FailureOf([] { LayoutSize(Value("0"), 1); }),
              "Invalid stored layout at line 7: Left = 0 is out of range: it must be from 1 to "
              "32767");
}

// Inside the outer quotes, two quotes stand for one, so four in a row are a text holding a single
// quote. Three in a row are refused, since the one in the middle has no partner, and a lone quote
// cannot both open and close a text.
TEST(LayoutValues, QuotedTextsDoubleTheirQuotes) {
    EXPECT_EQ(LayoutString(Value("''")), "");
    EXPECT_EQ(LayoutString(Value("'It''s'")), "It's");
    EXPECT_EQ(LayoutString(Value("''''")), "'");
    EXPECT_EQ(LayoutString(Value("'a = b'")), "a = b");
    for (const char* bad : {"'", "'abc", "abc'", "abc", "'a'b'", "'''"})
        EXPECT_EQ(FailureOf([&] { LayoutString(Value(bad)); }),
                  std::string("Invalid stored layout at line 7: Left = ") + bad +
                      " is not a quoted text")
            << bad;
}

TEST(LayoutValues, SetsAreNamesInBrackets) {
    EXPECT_EQ(LayoutSet(Value("[]")), std::vector<std::string>{});
    EXPECT_EQ(LayoutSet(Value("[biSystemMenu]")), std::vector<std::string>{"biSystemMenu"});
    // Blanks around a name are dropped. The extra parentheses keep the preprocessor from splitting
    // the macro's arguments at the commas between the braces.
    EXPECT_EQ(LayoutSet(Value("[a, b ,c]")), (std::vector<std::string>{"a", "b", "c"}));
    // These need only fail; the wording is left open. An empty place beside a comma, a missing
    // bracket, a number and two names without a comma are all refused.
    for (const char* bad : {"[a,]", "[,a]", "[a", "a]", "[1]", "[a b]"})
        EXPECT_NE(FailureOf([&] { LayoutSet(Value(bad)); }), "no failure") << bad;
}

// Case counts: "true" is refused where "True" is read. A name comes back as it stands, without
// quotes, and may not begin with a digit.
TEST(LayoutValues, BooleansAndNamesAreSpelledExactly) {
    EXPECT_TRUE(LayoutBool(Value("True")));
    EXPECT_FALSE(LayoutBool(Value("False")));
    EXPECT_EQ(FailureOf([] { LayoutBool(Value("true")); }),
              "Invalid stored layout at line 7: Left = true is neither True nor False");
    EXPECT_EQ(LayoutIdentifier(Value("poScreenCenter")), "poScreenCenter");
    EXPECT_EQ(FailureOf([] { LayoutIdentifier(Value("1abc")); }),
              "Invalid stored layout at line 7: Left = 1abc is not a name");
}

TEST(LayoutValues, ColoursAreSystemColoursOrFixedOnes) {
    const LayoutColour text = LayoutColourValue(Value("clWindowText"));
    EXPECT_EQ(text.systemIndex, COLOR_WINDOWTEXT);
    EXPECT_EQ(LayoutColourValue(Value("clBtnText")).systemIndex, COLOR_BTNTEXT);
    const LayoutColour red = LayoutColourValue(Value("clRed"));
    // -1 marks a fixed colour. 0 could not serve, because it is itself a valid system colour
    // index.
    EXPECT_EQ(red.systemIndex, -1);
    EXPECT_EQ(red.fixed, RGB(255, 0, 0));
}

// The value is multiplied by the second argument and divided by the third, and the rounded result
// must stay from -32767 to 32767, the same range as for positions. 322 * 16 / 13 is about 396 and
// fits.
TEST(LayoutValues, ScalingForTheDisplayKeepsEveryEdgeAWindowCoordinate) {
    EXPECT_TRUE(FitsWhenScaled(322, 16, 13)); // 120 pixels per inch
    EXPECT_TRUE(FitsWhenScaled(-32767, 13, 13));
    EXPECT_TRUE(FitsWhenScaled(26000, 16, 13));  // 32000
    EXPECT_FALSE(FitsWhenScaled(27000, 16, 13)); // 33230
    EXPECT_FALSE(FitsWhenScaled(-27000, 16, 13));
    // A product beyond 32 bits, as a huge font over a tiny text height makes.
    EXPECT_FALSE(FitsWhenScaled(32767, 1000000, 1));
    // A large multiplier is not needed for a valid call: here the value shrinks to about 33.
    EXPECT_TRUE(FitsWhenScaled(32767, 1, 1000));
    // Rounded as MulDiv scales: 30427 * 14 / 13 is 32767.54, which becomes 32768.
    EXPECT_FALSE(FitsWhenScaled(30427, 14, 13));
    // Negative values round away from zero as well: -32767.54 becomes -32768, one beyond the
    // range.
    EXPECT_FALSE(FitsWhenScaled(-30427, 14, 13));
    EXPECT_TRUE(FitsWhenScaled(30426, 14, 13)); // 32766.46 rounds to 32766
}

} // namespace
