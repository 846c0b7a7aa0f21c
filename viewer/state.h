// The viewer's run-time state beyond the view-state words that live in the document block.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "field/input_field.h"
#include "platform/services.h"
#include "viewer/facts.h"

// The status row as a byte row, its digits updated in place before each draw:
// "(Esc) to Exit     (T) to Print     <- -> up down PgUp PgDn Home End    Row 0000 Col 000 "
struct StatusRow {
  uint8_t cells[kScreenColumns];
};
inline constexpr StatusRow kStatusTemplate = {{
    '(', 'E', 's', 'c',  ')',  ' ', 't',  'o',  ' ', 'E', 'x', 'i', 't', ' ', ' ', ' ',
    ' ', ' ', '(', 'T',  ')',  ' ', 't',  'o',  ' ', 'P', 'r', 'i', 'n', 't', ' ', ' ',
    ' ', ' ', ' ', 0x1B, 0x1A, ' ', 0x18, 0x19, ' ', 'P', 'g', 'U', 'p', ' ', 'P', 'g',
    'D', 'n', ' ', 'H',  'o',  'm', 'e',  ' ',  'E', 'n', 'd', ' ', ' ', ' ', ' ', 'R',
    'o', 'w', ' ', '0',  '0',  '0', '0',  ' ',  'C', 'o', 'l', ' ', '0', '0', '0', ' ',
}};

struct ViewerState {
  uint8_t textColor = kInitialTextColor;  // the running colour, also the window's fill
  bool insertMode = false;                // shared by every input field
  // The command that runs, or kOnPage between commands (see ViewerMode): a host reads it to
  // know whether a key it is asked for goes to a prompt's field, and to which.
  uint8_t mode = kOnPage;
  uint16_t searchLength = 0;  // the search text's length when F last accepted it
  StatusRow statusRow = kStatusTemplate;
};

static_assert(offsetof(ViewerState, mode) == kModeOffset, "the mode byte where hosts read it");

// One static instance for the whole run.
extern ViewerState viewer;

// The prompts' fields, all zeros but their capacity bytes: resetViewer writes them whole, so
// the executable need not carry them. The real-mode build keeps them in the part of the
// program-segment prefix that DOS fills for programs this viewer is not (its FCBs and
// command tail), as platform/bios/realmode.ld lays out.
struct PromptFields {
  UnsetField<kLineNumberDigits> numberField;  // the line number of Go to line
  UnsetField<63> searchField;                 // the text of F, upper case once searched for
  UnsetField<64> nameField;                   // the file or printer T writes to
};
extern PromptFields promptFields;

// Puts the state back as the executable stores it, so that a run starts afresh; the viewer
// does so when it starts, and a host that calls the viewer's parts directly does so too.
void resetViewer();
