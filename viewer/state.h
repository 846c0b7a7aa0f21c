// The viewer's run-time state beyond the view-state words that live in the document block.
#pragma once

#include <stdint.h>

#include "field/input_field.h"

inline constexpr uint8_t kInitialTextColor = 0x07;

struct ViewerState {
  uint8_t textColor = kInitialTextColor;  // the running colour, also the window's fill
  bool insertMode = false;                // shared by every input field
  InputField<4> numberField;              // the line number of Go to line
};

// One static instance for the whole run; the host starts a fresh run by assigning
// ViewerState{} to it.
extern ViewerState viewer;
