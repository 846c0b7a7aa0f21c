// Reading the line number from its four-slot field.
#include <gtest/gtest.h>

#include <string>

#include "field/input_field.h"
#include "tests/support/fields.h"
#include "viewer/commands.h"

namespace {

// Checks how readLineNumber turns the four slots of a number field into a line number, with -1 for
// an entry that holds none.
struct NumberCase {
  std::string entry;
  int number;  // -1: not a number
  friend std::ostream& operator<<(std::ostream& out, const NumberCase& c) {
    return out << '"' << c.entry << '"';
  }
};

class LineNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LineNumberTest, ReadsAtMostThreeSpacesThenDigits) {
  const NumberCase& c = GetParam();
  InputField<4> field = fieldHolding<4>(c.entry);
  EXPECT_EQ(readLineNumber(field.record), c.number);
}

// A blank ends the number, so "1 x" is 1 and the x does not matter, while "1x" is refused. Three
// blanks may precede a digit; four leave no room for one. 0 is a valid number, which is why
// failure needs a value of its own.
INSTANTIATE_TEST_SUITE_P(Entries, LineNumberTest,
                         ::testing::Values(NumberCase{"12", 12}, NumberCase{"  7", 7},
                                           NumberCase{"1 x", 1}, NumberCase{"1x", -1},
                                           NumberCase{"   ", -1}, NumberCase{"    ", -1},
                                           NumberCase{"   5", 5}, NumberCase{"0", 0},
                                           NumberCase{"0032", 32}, NumberCase{"9999", 9999},
                                           NumberCase{" 12 ", 12}, NumberCase{"12 3", 12},
                                           NumberCase{"x", -1}, NumberCase{" -1", -1},
                                           NumberCase{"", -1}, NumberCase{"7 ", 7}));

}  // namespace
