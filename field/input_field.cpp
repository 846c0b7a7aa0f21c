#include "field/input_field.h"

#include "platform/key_codes.h"
#include "platform/services.h"

namespace {

// Closes the entry up over the slot at index; the end slot's zero fills the last text slot.
void deleteAt(uint8_t* field, uint8_t index) {
  uint8_t* slots = fieldSlots(field);
  for (uint8_t i = index; i < fieldCapacity(field); ++i) slots[i] = slots[i + 1];
}

// Opens the slot at index; the character in the last text slot is lost.
void shiftRightFrom(uint8_t* field, uint8_t index) {
  uint8_t* slots = fieldSlots(field);
  for (uint8_t i = fieldCapacity(field) - 1; i > index; --i) slots[i] = slots[i - 1];
}

void moveLeft(uint8_t* field, uint8_t& index) {
  if (index == 0) return;
  uint8_t* slots = fieldSlots(field);
  // Moving back over a trailing space drops it again.
  if (slots[index] == 0 && slots[index - 1] == ' ') slots[index - 1] = 0;
  --index;
}

bool belowCapacity(const uint8_t* field, uint8_t index) {
  return static_cast<int8_t>(index) < static_cast<int8_t>(fieldCapacity(field));
}

void moveRight(uint8_t* field, uint8_t& index) {
  if (!belowCapacity(field, index)) return;
  uint8_t* slots = fieldSlots(field);
  if (slots[index] == 0) slots[index] = ' ';  // moving right past the end pads with spaces
  ++index;
}

void typeCharacter(uint8_t* field, uint8_t& index, bool insertMode, uint8_t character) {
  if (!belowCapacity(field, index)) return;
  if (static_cast<int8_t>(character) <= static_cast<int8_t>(kEscChar)) return;
  if (insertMode) shiftRightFrom(field, index);
  fieldSlots(field)[index++] = character;
}

// Where the editor stands: the field's first cell and the slot index. One field is edited at
// a time, and static storage is shorter to reach than the stack in the real-mode build,
// where every stack access takes a 32-bit address.
struct EditPlace {
  CursorPos start;
  uint8_t index;
};
constinit EditPlace place{};

}  // namespace

bool applyFieldKey(uint8_t* field, uint8_t& index, bool& insertMode, uint16_t key) {
  uint8_t character = characterOf(key);
  uint8_t scan = scanOf(key);
  if (character == kEscChar) {
    clearField(field);
    return true;
  }
  if (character == kEnterChar) return true;
  if (scan == kDelScan) {
    deleteAt(field, index);
  } else if (scan == kLeftScan) {
    moveLeft(field, index);
  } else if (scan == kRightScan) {
    moveRight(field, index);
  } else if (scan == kInsScan) {
    insertMode = !insertMode;
  } else if (scan == kHomeScan || scan == kEndScan) {
    clearField(field);
    index = 0;
  } else if (character == kBackspaceChar) {
    if (index != 0) deleteAt(field, --index);
  } else {
    typeCharacter(field, index, insertMode, character);
  }
  return false;
}

// The screen shows the field as paintField paints it after every key: each key's change is
// drawn by painting the field again, so the cells come out as the key's own echo (a typed
// character written at the cursor, a closed-up entry repainted) would leave them.
uint16_t editField(uint8_t* field, bool& insertMode) {
  place = {readCursor(), 0};
  for (;;) {
    paintField(field);
    setCursor(place.start.row, place.start.column + place.index);
    uint16_t key = readKey();
    if (applyFieldKey(field, place.index, insertMode, key)) return key;
    setCursor(place.start.row, place.start.column);
  }
}

void paintField(const uint8_t* field) {
  CursorPos at = readCursor();
  uint8_t capacity = fieldCapacity(field);
  writeCharAttr(' ', kFieldAttribute, capacity);
  const uint8_t* slots = fieldSlots(field);
  for (uint8_t i = 0; i < capacity && slots[i] != 0 && slots[i] != 0x0D; ++i) {
    setCursor(at.row, at.column + i);
    writeCharAttr(slots[i], kFieldAttribute, 1);
  }
  setCursor(at.row, at.column);
}

void clearField(uint8_t* field) {
  uint8_t* slots = fieldSlots(field);
  for (uint8_t i = 0; i < fieldCapacity(field); ++i) slots[i] = 0;
}

void setUpField(uint8_t* field, uint8_t capacity) {
  field[0] = capacity;
  clearField(field);
  fieldSlots(field)[capacity] = 0;
}
