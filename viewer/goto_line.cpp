// N: the user types a line number on the status row and that line comes to row 1.
#include "field/input_field.h"
#include "image/document.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "viewer/commands.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// CR, the prompt, then spaces up to 79 printed bytes: the status row is overwritten from
// column 0 and keeps its attribute.
constexpr uint8_t kLinePrompt[] =
    "\rEnter line number:                                                             ";
static_assert(sizeof kLinePrompt == 81);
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
  // The field holds four characters; the fourth, when a digit, ends the number too.
  for (; i < 4 && text[i] != 0 && text[i] != ' '; ++i) {
    if (!isDigit(text[i])) return -1;
    number = static_cast<int16_t>(number * 10 + (text[i] - '0'));
  }
  return number;
}

PageRefresh goToLine() {
  for (const uint8_t* p = kLinePrompt; *p != 0; ++p) teletype(*p);
  setCursor(kStatusRow, kFieldColumn);
  uint8_t* field = viewer.numberField.record;
  uint16_t key = editField(field, viewer.insertMode);
  if (characterOf(key) != kEnterChar || fieldSlots(field)[0] == 0) return PageRefresh::full;
  int16_t number = readLineNumber(field);
  if (number < 0 || number > entryCount() - 1) return PageRefresh::full;
  setTopLine(number == 0 ? 0 : static_cast<int16_t>(number - 1));
  return PageRefresh::full;
}
