// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/is_numeric.h"

#include <gtest/gtest.h>
#include <string>

using tarvelin::IsNumeric;

// Runs IsNumeric over two lists of texts, one it has to accept and one it has to refuse. Each text
// becomes its own test case, and a failure prints it in quotes so that blanks and the empty text
// show.
class IsNumericAccepts : public ::testing::TestWithParam<std::string> {};

TEST_P(IsNumericAccepts, Integer) {
    EXPECT_TRUE(IsNumeric(GetParam())) << '"' << GetParam() << '"';
}

// Hexadecimal may fill all 32 bits even after a minus, while decimal stops at the signed range.
// The last value is 250 zeros and then 77777, 255 characters in all.
INSTANTIATE_TEST_SUITE_P(Forms, IsNumericAccepts,
                         ::testing::Values("20120315", "0930", "0", "+12", "-12", "$1F", "x1F",
                                           "X1f", "0x1F", "0XaB", "%101", "&17", "2147483647",
                                           "-2147483648", "$FFFFFFFF", "-$FFFFFFFF", " \t 42",
                                           "000000000000000000000000000001",
                                           std::string(255, '7').replace(0, 250, 250, '0')));

class IsNumericRefuses : public ::testing::TestWithParam<std::string> {};

TEST_P(IsNumericRefuses, NonInteger) {
    EXPECT_FALSE(IsNumeric(GetParam())) << '"' << GetParam() << '"';
}

// 256 zeros fail on length alone, since their value would fit.
INSTANTIATE_TEST_SUITE_P(Forms, IsNumericRefuses,
                         ::testing::Values("", "12a", "12 ", "12:30", "2012-03-15", "2147483648",
                                           "-2147483649", "$100000000", "0x", "$", "+", "-", " ",
                                           "%102", "&8", "1 2", "++1", "\n1", "1.0", "0b1",
                                           "99999999999999999999", std::string(256, '1'),
                                           std::string(256, '0')));
