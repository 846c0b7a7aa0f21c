// The services over the PC BIOS (INT 10h, INT 16h) and DOS (INT 21h).
//
// BIOS and DOS code may change the high halves of the 32-bit registers, SI, DI and BP. The
// video services that return nothing save all eight 32-bit registers around the interrupt,
// so they change no register of the compiled code, and each call loads just its own
// registers, with no wrapper to pack and unpack them: this is the path of every drawn cell.
// The services that return a register declare the rest changed instead: each register passed
// is an in-out operand, ESI and EDI are clobbers, and EBP is saved around the interrupt.
#include "platform/services.h"

namespace {

uint16_t word(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}

uint16_t offsetOf(const uint8_t* text) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
}

// INT 21h function 3Ch or 3Dh (AX = kFunction, CX = 0: a new file's attributes), which
// open a handle to the file `name`: returns it, or -1 when DOS reports failure with the
// carry flag.
template <uint16_t kFunction>
int16_t openHandle(const uint8_t* name) {
  uint16_t ax;
  uint16_t dx = offsetOf(name);
  bool failed;
  asm volatile(
      "push %%ebp\n\tmovw %[function], %%ax\n\txorw %%cx, %%cx\n\tint $0x21\n\t"
      "pop %%ebp"
      : "=a"(ax), "+d"(dx), "=@ccc"(failed)
      : [function] "i"(kFunction)
      : "ebx", "ecx", "esi", "edi", "memory");
  return failed ? -1 : static_cast<int16_t>(ax);
}

// The video services that return nothing save every register around the interrupt and
// read or write none of the program's memory, so their call sites clobber nothing but the
// flags, and each loads only the registers its function takes. Where the function number and
// the page are constants of the call site they go into AH and BH inside it, as byte
// immediates: loaded by the compiler, a constant takes a 32-bit move.

// INT 10h function 06h or 07h.
template <uint8_t kFunction>
void scrollWindow(uint8_t lines, uint8_t attribute, Window w) {
  asm volatile("pushal\n\tmovb %[function], %%ah\n\tint $0x10\n\tpopal"
               :
               : [function] "i"(kFunction), "a"(lines), "b"(word(attribute, 0)),
                 "c"(word(w.top, w.left)), "d"(word(w.bottom, w.right))
               : "cc");
}

}  // namespace

// BH is the video page in the services below: always page 0.
void setCursor(uint8_t row, uint8_t column) {
  asm volatile("pushal\n\tmovb $0x02, %%ah\n\txorb %%bh, %%bh\n\tint $0x10\n\tpopal"
               :
               : "d"(word(row, column))
               : "cc");
}

CursorPos readCursor() {
  uint16_t ax = 0x0300;
  uint16_t bx = 0;  // page 0
  uint16_t dx;
  asm volatile("push %%ebp\n\tint $0x10\n\tpop %%ebp"
               : "+a"(ax), "+b"(bx), "=d"(dx)
               :
               : "ecx", "esi", "edi", "cc");
  return {static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx)};
}

void scrollWindowUp(uint8_t lines, uint8_t attribute, Window window) {
  scrollWindow<0x06>(lines, attribute, window);
}

void scrollWindowDown(uint8_t lines, uint8_t attribute, Window window) {
  scrollWindow<0x07>(lines, attribute, window);
}

void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  asm volatile("pushal\n\tint $0x10\n\tpopal"
               :
               : "a"(word(0x09, character)), "b"(uint16_t{attribute}), "c"(count)
               : "cc");
}

void teletype(uint8_t character) {
  asm volatile("pushal\n\tmovb $0x0E, %%ah\n\txorw %%bx, %%bx\n\tint $0x10\n\tpopal"
               :
               : "a"(character)
               : "cc");
}

uint16_t readKey() {
  uint16_t ax = 0x0000;
  asm volatile("push %%ebp\n\tint $0x16\n\tpop %%ebp"
               : "+a"(ax)
               :
               : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return ax;
}

// The DOS services whose results the viewer does not look at save every register around
// INT 21h, as the video services do around INT 10h, and set the function number in AH inside
// the call site. DOS reads the program's memory here (the
// text to print, the name, the bytes to write), so these call sites clobber memory.
void displayString(const uint8_t* text) {
  asm volatile("pushal\n\tmovb $0x09, %%ah\n\tint $0x21\n\tpopal"
               :
               : "d"(offsetOf(text))
               : "cc", "memory");
}

int16_t createFile(const uint8_t* name) {
  return openHandle<0x3C00>(name);
}

int16_t openFile(const uint8_t* name) {
  return openHandle<0x3D02>(name);  // AL: for reading and writing
}

#ifdef MERVALO_LARGE_TEXT
// DS:DX for DOS is the paragraph that holds `from`, above the program's segment, and the
// offset left in it; DS is the program's again when DOS is done.
void writeFile(int16_t handle, TextPos from, uint16_t count) {
  asm volatile(
      "pushal\n\tpushw %%ds\n\tmovw %%ds, %%ax\n\taddw %%si, %%ax\n\tmovw %%ax, %%ds\n\t"
      "movb $0x40, %%ah\n\tint $0x21\n\tpopw %%ds\n\tpopal"
      :
      : "b"(handle), "c"(count), "d"(static_cast<uint16_t>(from & 15)),
        "S"(static_cast<uint16_t>(from >> 4))
      : "cc", "memory");
}
#else
void writeFile(int16_t handle, Pos from, uint16_t count) {
  asm volatile("pushal\n\tmovb $0x40, %%ah\n\tint $0x21\n\tpopal"
               :
               : "b"(handle), "c"(count), "d"(from)
               : "cc", "memory");
}
#endif

void closeFile(int16_t handle) {
  asm volatile("pushal\n\tmovb $0x3E, %%ah\n\tint $0x21\n\tpopal" : : "b"(handle) : "cc", "memory");
}
