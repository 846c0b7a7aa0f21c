// The prompts that take the status row's place while the user types into a field.
#include "document/document.h"
#include "field/input_field.h"
#include "platform/services.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

uint16_t promptOnStatusRow(const uint8_t* prompt, uint8_t fieldColumn, uint8_t* field) {
  // The status row left the cursor on its last cell: a CR brings it back to column 0, and the
  // prompt and the spaces behind it cover the other 79 cells, keeping the row's attribute.
  // The last cell is not printed, so that teletype output never scrolls the screen.
  teletype(kCR);
  for (uint8_t printed = 0; printed < kScreenColumns - 1; ++printed) {
    teletype(*prompt != 0 ? *prompt++ : ' ');
  }
  setCursor(kStatusRow, fieldColumn);
  return editField(field, viewer.insertMode);
}
