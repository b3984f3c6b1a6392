// The key that clicks a button, from its caption.
#include <string>

#include <gtest/gtest.h>

#include "framework/base/Text.h"

namespace {

// Runs framework::AcceleratorOf over a table of captions and compares the character it returns,
// where 0 means that the caption has no key.
struct AcceleratorCase {
    const char* caption;
    char expected;
};

class AcceleratorLetter : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(AcceleratorLetter, IsTheLetterAfterTheFirstLoneAmpersandUpperCased) {
    EXPECT_EQ(framework::AcceleratorOf(GetParam().caption), GetParam().expected)
        << "caption \"" << GetParam().caption << "\"";
}

// Ampersands pair up from the left: in "&&&C" the first two are a literal one and the third marks
// C. A marker with nothing after it, as in "Trailing&", gives 0.
INSTANTIATE_TEST_SUITE_P(
    Captions, AcceleratorLetter,
    ::testing::Values(AcceleratorCase{"&Install Skirmish Mode", 'I'}, AcceleratorCase{"E&xit", 'X'},
                      AcceleratorCase{"&x lower case", 'X'}, AcceleratorCase{"No letter", 0},
                      AcceleratorCase{"", 0}, AcceleratorCase{"Trailing&", 0},
                      AcceleratorCase{"&", 0}, AcceleratorCase{"Fish &&Chips", 0},
                      AcceleratorCase{"&&", 0}, AcceleratorCase{"Fish &&&Chips", 'C'},
                      AcceleratorCase{"&&Fish &Chips", 'C'}, AcceleratorCase{"&First &Second", 'F'},
                      AcceleratorCase{"Step &2", '2'}));

} // namespace
