/*
 * Checks how ReadNumber turns the start of a text into a 32-bit integer: leading white space, at
 * most one sign, then digits up to the first other byte. Each table row is one run of the single
 * test, and a row without usable digits expects 0, not an error.
 */
#include "song/NumberRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace lyrane {
namespace {

struct NumberCase {
    std::string text;
    std::int32_t expected;
};

// Prints the text quoted and escaped, so that rows made of control or non-ASCII bytes can be told
// apart in the test output.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsLikeAtol) {
    EXPECT_EQ(ReadNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Where a 5 follows a hex escape the literal is split, since the escape would otherwise take in
// the 5 as another hex digit. The row starting with a NUL gives its length, 2, or the string would
// be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTest,
    ::testing::Values(
        // Plain numbers, signs, and where the digits stop.
        NumberCase{"120", 120}, NumberCase{"0", 0}, NumberCase{"-1", -1}, NumberCase{"+7", 7},
        NumberCase{"96abc", 96}, NumberCase{"007", 7}, NumberCase{"1 2", 1}, NumberCase{"4-96", 4},
        // No digits gives 0.
        NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"-", 0}, NumberCase{"+", 0},
        NumberCase{"--1", 0}, NumberCase{"+-1", 0}, NumberCase{"- 1", 0},
        NumberCase{"\x82\xa0"
                   "5",
                   0},
        // Leading white space: the six bytes of the C locale, nothing else.
        NumberCase{" 96", 96}, NumberCase{"\t\n\v\f\r 12", 12}, NumberCase{"  -3", -3},
        NumberCase{"\xa0"
                   "5",
                   0},
        NumberCase{std::string("\0"
                               "5",
                               2),
                   0},
        // The ends of the 32-bit range, and saturation beyond them.
        NumberCase{"2147483647", kMax}, NumberCase{"2147483648", kMax},
        NumberCase{"-2147483648", kMin}, NumberCase{"-2147483649", kMin},
        NumberCase{"99999999999999999999999999", kMax},
        NumberCase{"-99999999999999999999999999", kMin},
        NumberCase{"000000000000000000000000000042", 42}));

}  // namespace
}  // namespace lyrane
