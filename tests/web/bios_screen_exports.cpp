// The BIOS screen, compiled for WebAssembly as the page's viewer compiles it, with its calls
// exported under the names of the host's traces (web_cases), so that the browser tests can
// run each trace on it and compare its cells and cursor with the host's.
#include "platform/bios_screen.h"

#define MERVALO_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

BiosScreen screen;

uint8_t byte(uint32_t value) {
  return static_cast<uint8_t>(value);
}

Window window(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
  return {byte(top), byte(left), byte(bottom), byte(right)};
}

}  // namespace

MERVALO_EXPORT("clear") void exportedClear() {
  screen.clear(' ', 0x07);
}

MERVALO_EXPORT("setCursor") void exportedSetCursor(uint32_t row, uint32_t column) {
  screen.setCursor(byte(row), byte(column));
}

MERVALO_EXPORT("scrollUp")
void exportedScrollUp(uint32_t lines, uint32_t attribute, uint32_t top, uint32_t left,
                      uint32_t bottom, uint32_t right) {
  screen.scrollUp(byte(lines), byte(attribute), window(top, left, bottom, right));
}

MERVALO_EXPORT("scrollDown")
void exportedScrollDown(uint32_t lines, uint32_t attribute, uint32_t top, uint32_t left,
                        uint32_t bottom, uint32_t right) {
  screen.scrollDown(byte(lines), byte(attribute), window(top, left, bottom, right));
}

MERVALO_EXPORT("writeCharAttr")
void exportedWriteCharAttr(uint32_t character, uint32_t attribute, uint32_t count) {
  screen.writeCharAttr(byte(character), byte(attribute), static_cast<uint16_t>(count));
}

MERVALO_EXPORT("teletype") void exportedTeletype(uint32_t character) {
  screen.teletype(byte(character));
}

MERVALO_EXPORT("cells") const uint8_t* exportedCells() {
  return screen.videoMemory();
}

MERVALO_EXPORT("cursor") uint32_t exportedCursor() {
  CursorPos cursor = screen.cursor();
  return static_cast<uint32_t>(cursor.row << 8 | cursor.column);
}
