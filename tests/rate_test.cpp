// The rate argument as the command line reads it.

#include <gtest/gtest.h>

#include "core/run.h"

namespace tickwise {
namespace {

struct RateCase {
    const char* text;
    std::int32_t rate;
};

class ParseRate : public testing::TestWithParam<RateCase> {};

TEST_P(ParseRate, ReadsLikeTheCommandLineDefines) {
    EXPECT_EQ(parse_rate(GetParam().text), GetParam().rate) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, ParseRate, testing::Values(
    RateCase{"12", 12},
    RateCase{"12s", 12},
    RateCase{"fast", 0},
    RateCase{"", 0},
    RateCase{"+7", 7},
    RateCase{"-3", -3},
    RateCase{"+-3", 0},
    RateCase{"- 3", 0},
    RateCase{"-", 0},
    RateCase{" \t\n\v\f\r42", 42},
    RateCase{"\xC2\xA0" "5", 0},          // a no-break space is not a blank
    RateCase{"\xD9\xA3", 0},              // ARABIC-INDIC DIGIT THREE is not a digit
    RateCase{"4\xD9\xA3", 4},
    RateCase{"007", 7},
    RateCase{"2147483647", 2147483647},
    RateCase{"2147483648", INT32_MIN},    // wraps, no clamping
    RateCase{"-2147483648", INT32_MIN},
    RateCase{"4294967295", -1},
    RateCase{"4294967306", 10},
    RateCase{"-4294967306", -10}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tickwise
