// The services in the WebAssembly build: the screen is a BiosScreen in linear memory, which
// the page reads to show it; the key read and the files are imports that the page's script
// answers over its keyboard and downloads.
//
// Imports take plain 32-bit numbers. The page reads names straight out of linear memory and
// the text to write out of the segment, so no bytes are copied here; a name is taken as DOS
// takes it before the page sees it.
#include "platform/services.h"
#include "platform/bios_screen.h"
#include "platform/dos_names.h"

#define MERVALO_IMPORT(name) __attribute__((import_module("services"), import_name(name)))

extern "C" {
// The one import that may wait: the page suspends the viewer here until a key comes.
MERVALO_IMPORT("readKey") uint32_t pageReadKey();
// `what` is 0 for a file, 1 for a printer port, 2 for NUL.
MERVALO_IMPORT("createFile")
int32_t pageCreateFile(const uint8_t* name, uint32_t length, uint32_t what);
MERVALO_IMPORT("openFile") int32_t pageOpenFile(const uint8_t* name);
MERVALO_IMPORT("writeFile") void pageWriteFile(int32_t handle, uint32_t from, uint32_t count);
MERVALO_IMPORT("closeFile") void pageCloseFile(int32_t handle);
}

namespace {

BiosScreen screen;

}  // namespace

void setCursor(uint8_t row, uint8_t column) {
  screen.setCursor(row, column);
}

CursorPos readCursor() {
  return screen.cursor();
}

void scrollWindowUp(uint8_t lines, uint8_t attribute, Window w) {
  screen.scrollUp(lines, attribute, w);
}

void scrollWindowDown(uint8_t lines, uint8_t attribute, Window w) {
  screen.scrollDown(lines, attribute, w);
}

void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  screen.writeCharAttr(character, attribute, count);
}

void teletype(uint8_t character) {
  screen.teletype(character);
}

uint16_t readKey() {
  return static_cast<uint16_t>(pageReadKey());
}

// DOS prints the string through the console, byte by byte, as teletype does.
void displayString(const uint8_t* text) {
  for (; *text != '$'; ++text) screen.teletype(*text);
}

// The name as DOS takes it: what DOS refuses fails here, and the page is told what is left.
int16_t createFile(const uint8_t* name) {
  size_t length = 0;
  while (name[length] != 0) ++length;
  DosName taken = takeDosName(name, length);
  uint32_t what = 0;
  switch (taken.kind) {
    case DosNameKind::file:
      break;
    case DosNameKind::printer:
      what = 1;
      break;
    case DosNameKind::discard:
      what = 2;
      break;
    default:
      return -1;
  }
  return static_cast<int16_t>(pageCreateFile(name, static_cast<uint32_t>(taken.length), what));
}

int16_t openFile(const uint8_t* name) {
  return static_cast<int16_t>(pageOpenFile(name));
}

void writeFile(int16_t handle, TextPos from, uint16_t count) {
  pageWriteFile(handle, from, count);
}

void closeFile(int16_t handle) {
  pageCloseFile(handle);
}

namespace {

// Where the key read keeps the viewer's suspended calls while the page waits for a key:
// asyncify's record of the next free byte and the end, then the bytes. The calls unwind
// into it and rewind out of it, so the record is back at the start after every key. The
// deepest wait, in a prompt, keeps under a hundred bytes; should it ever need more than
// there is, asyncify traps rather than write past the end.
struct KeyWaitArea {
  uint8_t* next;
  uint8_t* end;
  uint8_t bytes[1024];
};

KeyWaitArea keyWait{keyWait.bytes, keyWait.bytes + sizeof keyWait.bytes, {}};

}  // namespace

extern "C" {

__attribute__((export_name("keyWaitArea"))) KeyWaitArea* pageKeyWaitArea() {
  return &keyWait;
}

// What the page shows: the cells, a character and an attribute byte each as the PC's video
// memory holds them, and the cursor as row << 8 | column. The page clears the screen before
// it starts the viewer, as a DOS screen is when the program starts.
__attribute__((export_name("clearScreen"))) void pageClearScreen() {
  screen.clear(' ', 0x07);
}

__attribute__((export_name("screenCells"))) const uint8_t* pageScreenCells() {
  return screen.videoMemory();
}

__attribute__((export_name("screenCursor"))) uint32_t pageScreenCursor() {
  CursorPos cursor = screen.cursor();
  return static_cast<uint32_t>(cursor.row << 8 | cursor.column);
}
}
