// The one-line editor shared by the prompts.
//
// A field record is one capacity byte, `capacity` text slots and one end slot that always
// stays zero, so an entry that fills every slot is still zero-terminated. The entry ends at
// the first zero slot. Every function takes a pointer to the record's capacity byte, so one
// copy of the code serves fields of every capacity.
#pragma once

#include <stdint.h>

template <uint8_t Capacity>
struct InputField {
  static_assert(Capacity >= 1 && Capacity <= 127);
  uint8_t record[Capacity + 2] = {Capacity};
};

// A record with nothing in it until setUpField writes it whole: for a field that its program
// sets up when it starts, and so need not carry in its file.
template <uint8_t Capacity>
struct UnsetField {
  static_assert(Capacity >= 1 && Capacity <= 127);
  static constexpr uint8_t capacity = Capacity;
  uint8_t record[Capacity + 2];
};

inline constexpr uint8_t kFieldAttribute = 0x70;

inline uint8_t fieldCapacity(const uint8_t* field) {
  return field[0];
}
inline uint8_t* fieldSlots(uint8_t* field) {
  return field + 1;
}
inline const uint8_t* fieldSlots(const uint8_t* field) {
  return field + 1;
}

// The editing rules of one key, without any screen call: updates the slots, the index and
// the insert mode; true when the key (Enter or Esc) ends the editing.
bool applyFieldKey(uint8_t* field, uint8_t& index, bool& insertMode, uint16_t key);

// Edits the field in place from the cursor, which stands on its first cell, until Enter or
// Esc; returns that key. Esc empties the field and leaves its cells unpainted.
uint16_t editField(uint8_t* field, bool& insertMode);

// Paints the field's cells from the cursor and puts the cursor back.
void paintField(const uint8_t* field);

void clearField(uint8_t* field);

// Writes an empty record of `capacity` slots: the capacity byte, the slots and the end slot.
void setUpField(uint8_t* field, uint8_t capacity);
template <uint8_t Capacity>
void setUpField(UnsetField<Capacity>& field) {
  setUpField(field.record, Capacity);
}
