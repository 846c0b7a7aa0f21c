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

FieldEcho moveLeft(uint8_t* field, uint8_t& index) {
  if (index == 0) return FieldEcho::none;
  uint8_t* slots = fieldSlots(field);
  // Moving back over a trailing space drops it again.
  if (slots[index] == 0 && slots[index - 1] == ' ') slots[index - 1] = 0;
  --index;
  return FieldEcho::moveCursor;
}

FieldEcho moveRight(uint8_t* field, uint8_t& index) {
  if (static_cast<int8_t>(index) >= static_cast<int8_t>(fieldCapacity(field))) {
    return FieldEcho::none;
  }
  uint8_t* slots = fieldSlots(field);
  if (slots[index] == 0) slots[index] = ' ';  // moving right past the end pads with spaces
  ++index;
  return FieldEcho::moveCursor;
}

FieldEcho typeCharacter(uint8_t* field, uint8_t& index, bool insertMode, uint8_t character) {
  if (static_cast<int8_t>(index) >= static_cast<int8_t>(fieldCapacity(field))) {
    return FieldEcho::none;
  }
  if (static_cast<int8_t>(character) <= static_cast<int8_t>(kEscChar)) return FieldEcho::none;
  if (insertMode) shiftRightFrom(field, index);
  fieldSlots(field)[index++] = character;
  return insertMode ? FieldEcho::shiftedAndTyped : FieldEcho::typed;
}

// Paints the field from its start and puts the cursor on the index's cell.
void repaint(const uint8_t* field, CursorPos start, uint8_t index) {
  setCursor(start.row, start.column);
  paintField(field);
  setCursor(start.row, start.column + index);
}

}  // namespace

FieldEcho applyFieldKey(uint8_t* field, uint8_t& index, bool& insertMode, uint16_t key) {
  uint8_t character = characterOf(key);
  uint8_t scan = scanOf(key);
  if (character == kEscChar) {
    clearField(field);
    return FieldEcho::finished;
  }
  if (character == kEnterChar) return FieldEcho::finished;
  if (scan == kDelScan) {
    deleteAt(field, index);
    return FieldEcho::repaint;
  }
  if (scan == kLeftScan) return moveLeft(field, index);
  if (scan == kRightScan) return moveRight(field, index);
  if (scan == kInsScan) {
    insertMode = !insertMode;
    return FieldEcho::none;
  }
  if (scan == kHomeScan || scan == kEndScan) {
    clearField(field);
    index = 0;
    return FieldEcho::repaint;
  }
  if (character == kBackspaceChar) {
    if (index == 0) return FieldEcho::none;
    deleteAt(field, --index);
    return FieldEcho::repaint;
  }
  return typeCharacter(field, index, insertMode, character);
}

uint16_t editField(uint8_t* field, bool& insertMode) {
  CursorPos start = readCursor();
  paintField(field);
  uint8_t index = 0;
  for (;;) {
    uint16_t key = readKey();
    switch (applyFieldKey(field, index, insertMode, key)) {
      case FieldEcho::finished:
        return key;
      case FieldEcho::none:
        break;
      case FieldEcho::moveCursor:
        setCursor(start.row, start.column + index);
        break;
      case FieldEcho::repaint:
        repaint(field, start, index);
        break;
      case FieldEcho::shiftedAndTyped:
        repaint(field, start, index - 1);
        [[fallthrough]];
      case FieldEcho::typed:
        writeCharAttr(fieldSlots(field)[index - 1], kFieldAttribute, 1);
        setCursor(start.row, start.column + index);
        break;
    }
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
