// The program's replacements of the C++ runtime's failure functions
// (app/Runtime.cpp), linked here as in the program: a misuse of a standard
// container raises the framework's failure with the library's text, its
// pattern filled in, never the raw pattern.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/Exceptions.h"

namespace std {
// The library declares it in a header of its internals.
[[noreturn]] void __throw_out_of_range_fmt(const char*,
                                           ...); // NOLINT(bugprone-reserved-identifier)
} // namespace std

namespace {

// The message of the failure the call raises, or why there is none.
std::string FailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const framework::Exception& failure) {
        return failure.Message();
    } catch (...) {
        return "<a failure of another kind>";
    }
    return "<no failure>";
}

struct OutOfRangeCase {
    const char* name;
    std::function<void()> call;
    const char* text;
};
void PrintTo(const OutOfRangeCase& c, std::ostream* out) {
    *out << c.name;
}

class OutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRange, RaisesTheFrameworkFailureWithThePatternFilled) {
    EXPECT_EQ(FailureOf(GetParam().call), GetParam().text);
}

const std::string kAbc = "abc";
std::string g_sink;

// The library's own patterns are the input here, a stray "%d" and a null text
// among them: the compiler's format check would object to exactly that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
INSTANTIATE_TEST_SUITE_P(
    Library, OutOfRange,
    ::testing::Values(
        OutOfRangeCase{"StringSubstr", [] { g_sink = kAbc.substr(5); },
                       "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
        OutOfRangeCase{"StringAt", [] { g_sink = kAbc.at(3); },
                       "basic_string::at: __n (which is 3) >= this->size() (which is 3)"},
        OutOfRangeCase{"VectorAt", [] { g_sink = std::to_string(std::vector<int>(2).at(7)); },
                       "vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)"},
        OutOfRangeCase{"Patterns",
                       [] {
                           std::__throw_out_of_range_fmt("%s at %zu of %zu, 100%% %d", "x",
                                                         std::size_t{0}, std::size_t{4294967295u});
                       },
                       "x at 0 of 4294967295, 100% %d"},
        OutOfRangeCase{"NullText",
                       [] { std::__throw_out_of_range_fmt("%s: %zu", nullptr, std::size_t{7}); },
                       "(null): 7"}),
    [](const ::testing::TestParamInfo<OutOfRangeCase>& info) { return info.param.name; });
#pragma GCC diagnostic pop

} // namespace
