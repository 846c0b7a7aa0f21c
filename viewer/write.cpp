// T: the document text goes to a file, or to a printer port, under the name the user types.
#include "document/document.h"
#include "field/input_field.h"
#include "platform/key_codes.h"
#include "platform/services.h"
#include "viewer/commands.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Printed by DOS up to the "$"; it leaves the cursor on row 5, column 9, where the field
// starts.
constexpr uint8_t kWritePrompt[] =
    "  If you want to write to a file enter the file name.\r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n\n"
    "  ENTER: $";
constexpr uint8_t kPromptRow = 2;

#if defined(MERVALO_LARGE_TEXT) || defined(MERVALO_EITHER_LAYOUT)
// DOS writes at most 64 KiB less one byte at a time, from one segment: a larger text goes in
// parts. A length of zero is still one write, the one that ends an overwritten file there.
constexpr uint16_t kWritePart = 0x8000;
void writeText(int16_t handle, TextPos from, TextPos length) {
  do {
    uint16_t part = length > kWritePart ? kWritePart : static_cast<uint16_t>(length);
    writeFile(handle, from, part);
    from += part;
    length -= part;
  } while (length != 0);
}
#else
void writeText(int16_t handle, TextPos from, uint16_t length) {
  writeFile(handle, from, length);
}
#endif

}  // namespace

PageRefresh writeDocument() {
  drawTitle();
  setCursor(kPromptRow, 0);
  displayString(kWritePrompt);
  uint8_t* field = promptFields.nameField.record;
  if (characterOf(editField(field, viewer.insertMode)) != kEnterChar) return PageRefresh::full;
  const uint8_t* name = fieldSlots(field);
  TextPos text = textStart();
  auto length = textLength();
  int16_t handle = createFile(name);
  if (handle < 0) {
    // An existing file opened to be overwritten keeps its length, so a longer one would
    // keep the tail of its old contents behind the text: the write of no bytes that
    // follows this one ends the file there.
    handle = openFile(name);
    if (handle < 0) return PageRefresh::full;
    writeText(handle, text, length);
    length = 0;
  }
  writeText(handle, text, length);
  closeFile(handle);
  return PageRefresh::full;
}
