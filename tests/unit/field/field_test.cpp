// The input field's editing rules as (text, keys) -> (text, index), and its painting.
#include <gtest/gtest.h>

#include <string>

#include "field/input_field.h"
#include "platform/host/key_script.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "tests/support/fields.h"

namespace {

// Takes the first word of a key script, so it suits names of a single key. With a script that
// yields no word, at() throws instead of reading past the end.
uint16_t key(const std::string& name) {
  return parseKeyScript(name).at(0);
}

// One run of the editor without a screen. The index starts at 0 even when `text` is already filled
// in, so typing 3 over "12" gives "32" and not "123".
struct EditCase {
  std::string name;
  std::string text;  // the field's entry before the keys, capacity 4
  bool insertMode;
  std::string keys;  // a key script
  std::string textAfter;
  int indexAfter;
  bool finished;  // the last key ended the editor
  friend std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.name; }
};

class FieldEditTest : public ::testing::TestWithParam<EditCase> {};

// Feeds the key words one by one to applyFieldKey, which changes the record, the index and the
// insert mode in place; each key therefore starts from what the one before left behind.
TEST_P(FieldEditTest, AppliesTheKeysInOrder) {
  const EditCase& c = GetParam();
  InputField<4> field = fieldHolding<4>(c.text);
  uint8_t index = 0;
  bool insertMode = c.insertMode;
  bool finished = false;
  for (uint16_t word : parseKeyScript(c.keys)) {
    // Overwritten at every key, so only the last key's answer is compared. A case that expects
    // true has to put its ending key last.
    finished = applyFieldKey(field.record, index, insertMode, word);
  }

  // The text starts behind the capacity byte and is read up to its first 0. A full field uses
  // slots 1 to 4, so only the 0 in slot 5 ends this read.
  std::string entry(reinterpret_cast<const char*>(field.record + 1));
  EXPECT_EQ(entry, c.textAfter);
  EXPECT_EQ(index, c.indexAfter);
  EXPECT_EQ(finished, c.finished);
  EXPECT_EQ(field.record[0], 4) << "the capacity byte";
  EXPECT_EQ(field.record[5], 0) << "the end slot";
}

// The index may reach the capacity itself: after "a b c d" it is 4, one behind the last cell, and
// the e finds no room. 0x1C is the first code above Esc (0x1B), and 0x7F the last one still typed.
INSTANTIATE_TEST_SUITE_P(
    Typing, FieldEditTest,
    ::testing::Values(
        EditCase{"overwrite replaces", "12", false, "3", "32", 1, false},
        EditCase{"insert shifts right", "12", true, "3", "312", 1, false},
        EditCase{"insert into a full field drops the last", "abcd", true, "x", "xabc", 1, false},
        EditCase{"typing stops at the capacity", "", false, "a b c d e", "abcd", 4, false},
        EditCase{"Ins toggles the mode", "12", false, "Ins 3", "312", 1, false},
        EditCase{"Ins twice is overwrite again", "12", false, "Ins Ins 3", "32", 1, false},
        EditCase{"codes above 0x7F are ignored", "", false, "0x0082 0x00E1 x", "x", 1, false},
        EditCase{"keys without a character are ignored", "", false, "F1 Alt+X Up x", "x", 1, false},
        EditCase{"control codes up to Esc are ignored", "", false, "Tab Ctrl+A x", "x", 1, false},
        EditCase{"0x1C and 0x7F are typed", "", false, "Ctrl+\\ Ctrl+Backspace", "\x1C\x7F", 2,
                 false},
        EditCase{"keypad digits that are not editing keys type", "", false, "Num2 Num3 Num5 Num8",
                 "2358", 4, false}),
    [](const auto& test) { return caseName(test.param.name); });

// Left takes away a space it steps back over at the end of the text: Right Right gives two spaces
// at index 2, then Left leaves one at index 1. Behind "   x" it steps over the x, so all four
// characters stay and only the index drops to 3.
INSTANTIATE_TEST_SUITE_P(
    Moving, FieldEditTest,
    ::testing::Values(
        EditCase{"right past the end pads with spaces", "", false, "Right Right Right x", "   x", 4,
                 false},
        EditCase{"left from behind the x keeps the spaces", "", false, "Right Right Right x Left",
                 "   x", 3, false},
        EditCase{"left drops a trailing space", "", false, "Right Right Left", " ", 1, false},
        EditCase{"left at the start does nothing", "ab", false, "Left", "ab", 0, false},
        EditCase{"right stops at the capacity", "", false, "Right*5 x Del", "    ", 4, false},
        EditCase{"backspace from behind the last cell", "", false, "Right*4 Backspace", "   ", 3,
                 false},
        EditCase{"home empties the field", "abc", false, "Right Right Home z", "z", 1, false},
        EditCase{"end empties the field", "abc", false, "Right End", "", 0, false},
        EditCase{"keypad 7, 1, 4, 6 are home, end, left, right", "abc", false,
                 "Num6 Num6 Num4 Num1", "", 0, false},
        EditCase{"keypad 0 is Ins", "12", false, "Num0 3", "312", 1, false}),
    [](const auto& test) { return caseName(test.param.name); });

// Del removes the character at the index and leaves the index alone: in "abcd" at 1 the b goes and
// "cd" closes up to "acd". Backspace removes the one before and moves the index back with it, from
// 3 to 2 in "abc".
INSTANTIATE_TEST_SUITE_P(
    Deleting, FieldEditTest,
    ::testing::Values(
        EditCase{"backspace at the end", "", false, "a b c Backspace", "ab", 2, false},
        EditCase{"backspace at the start does nothing", "abc", false, "Backspace", "abc", 0, false},
        EditCase{"del at the start", "abc", false, "Del", "bc", 0, false},
        EditCase{"del in the middle", "abcd", false, "Right Del", "acd", 1, false},
        EditCase{"keypad point is Del", "abc", false, "Num.", "bc", 0, false},
        EditCase{"Ctrl+H is backspace", "", false, "a b Ctrl+H", "a", 1, false}),
    [](const auto& test) { return caseName(test.param.name); });

// Enter leaves text and index as they are, while Esc clears the text and still counts as an end.
// Ctrl+M and Ctrl+[ carry the same character codes as those two keys, 0x0D and 0x1B.
INSTANTIATE_TEST_SUITE_P(
    Ending, FieldEditTest,
    ::testing::Values(EditCase{"enter keeps the text", "12", false, "Enter", "12", 0, true},
                      EditCase{"enter keeps spaces typed by right", "", false, "Right Right Enter",
                               "  ", 2, true},
                      EditCase{"esc empties the field", "12", false, "Esc", "", 0, true},
                      EditCase{"Ctrl+M is enter", "12", false, "Ctrl+M", "12", 0, true},
                      EditCase{"Ctrl+[ is esc", "12", false, "Ctrl+[", "", 0, true}),
    [](const auto& test) { return caseName(test.param.name); });

// Only two of the four slots are filled, and the other two must come out as spaces in the field's
// colour. Painting starts at the cursor, so the field covers columns 19 to 22.
TEST(FieldPaint, PaintsTheCapacityInBlackOnGreyAndPutsTheCursorBack) {
  DocumentMachine doc("x\n");
  InputField<4> field;
  field.record[1] = '1';
  field.record[2] = '2';
  doc.machine().screen.setCursor(24, 19);
  paintField(field.record);
  const std::string expected = "12  ";
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(doc.screen().cell(24, 19 + k), (Cell{static_cast<uint8_t>(expected[k]), 0x70})) << k;
  }
  EXPECT_EQ(doc.screen().cell(24, 23), Cell{}) << "only the capacity is painted";
  EXPECT_EQ(doc.screen().cursor().row, 24);
  EXPECT_EQ(doc.screen().cursor().column, 19);
}

// The b behind the carriage return must not reach the screen, although it lies within the
// capacity.
TEST(FieldPaint, StopsAtACarriageReturnInTheSlots) {
  DocumentMachine doc("x\n");
  InputField<4> field;
  field.record[1] = 'a';
  field.record[2] = '\r';
  field.record[3] = 'b';
  doc.machine().screen.setCursor(3, 0);
  paintField(field.record);
  EXPECT_EQ(doc.rowText(3), "a");
}

// The keys are queued before the editor starts, and Enter must come last to end it. Traced: 1 and
// 2 give "12" at index 2, Left goes to 1, Ins turns inserting on, and 9 pushes the 2 right for
// "192" at index 2. The cursor then stands at column 19 + 2 = 21.
TEST(FieldEditor, TypesOnTheScreenAndKeepsTheCursorInStep) {
  DocumentMachine doc("x\n", {key("1"), key("2"), key("Left"), key("Ins"), key("9"), key("Enter")});
  InputField<4> field;
  bool insertMode = false;
  doc.machine().screen.setCursor(24, 19);
  uint16_t last = editField(field.record, insertMode);
  EXPECT_EQ(last, key("Enter"));
  EXPECT_TRUE(insertMode) << "the mode is kept for the next prompt";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.record + 1)), "192");
  std::string cells;
  // Reads the whole capacity, so the blank fourth cell is checked along with the text.
  for (int k = 0; k < 4; ++k) cells += static_cast<char>(doc.screen().cell(24, 19 + k).character);
  EXPECT_EQ(cells, "192 ");
  EXPECT_EQ(doc.screen().cursor().column, 21);
}

}  // namespace
