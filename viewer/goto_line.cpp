// N: the user types a line number on the status row and that line comes to row 1.
#include "document/document.h"
#include "field/input_field.h"
#include "platform/key_codes.h"
#include "viewer/commands.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

constexpr uint8_t kLinePrompt[] = "Enter line number:";
constexpr uint8_t kFieldColumn = 19;
constexpr uint8_t kMaxLeadingSpaces = 3;

bool isDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

int16_t readLineNumber(const uint8_t* field) {
  const uint8_t* text = fieldSlots(field);
  uint8_t i = 0;
  while (text[i] == ' ') {
    if (++i > kMaxLeadingSpaces) return -1;
  }
  if (!isDigit(text[i])) return -1;
  int16_t number = 0;
  // The field holds as many characters as a number has digits; the last, when a digit, ends
  // the number too.
  for (; i < kLineNumberDigits && text[i] != 0 && text[i] != ' '; ++i) {
    if (!isDigit(text[i])) return -1;
    number = static_cast<int16_t>(number * 10 + (text[i] - '0'));
  }
  return number;
}

PageRefresh goToLine() {
  uint8_t* field = promptFields.numberField.record;
  uint16_t key = promptOnStatusRow(kLinePrompt, kFieldColumn, field);
  if (characterOf(key) != kEnterChar || fieldSlots(field)[0] == 0) return PageRefresh::full;
  int16_t number = readLineNumber(field);
  if (number < 0 || number > entryCount() - 1) return PageRefresh::full;
  setTopLine(number == 0 ? 0 : static_cast<int16_t>(number - 1));
  return PageRefresh::full;
}
