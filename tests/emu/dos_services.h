// The BIOS and DOS services the viewer calls, served to the emulated PC from the very cell
// screen, key source and file sink that answer the host build: the BIOS rules live in the
// cell screen alone, so the two builds can differ only in the viewer's own code. A vector
// or function the viewer has no business calling is a failure, not something to shrug off.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/cell_screen.h"
#include "platform/host/machine.h"
#include "tests/emu/emulated_pc.h"

class DosServices {
 public:
  DosServices(EmulatedPc& pc, CellScreen& screen, KeySource& keys, FileSink& files);

  // Serves one interrupt: INT 10h functions 02h, 03h, 06h, 07h, 09h, 0Eh on page 0 and 10h
  // with AL 03h (blink or bright backgrounds); INT 16h
  // function 00h; INT 20h, which stops the emulation; INT 21h functions 09h, 3Ch, 3Dh, 3Eh,
  // 40h. Throws std::runtime_error naming the vector, AX and CS:IP for anything else.
  void serve(uint8_t vector);

  bool ended() const { return ended_; }

 private:
  void video(uint8_t function);
  void keyboard(uint8_t function);
  void terminate();
  void dos(uint8_t function);
  void displayString();
  void createFile();
  void openFile();
  void writeFile();
  void closeFile();
  void returnHandle(int16_t handle, uint16_t errorCode);

  uint16_t reg(uc_x86_reg r) const { return pc_.reg16(r); }
  uint8_t high(uc_x86_reg r) const { return static_cast<uint8_t>(reg(r) >> 8); }
  uint8_t low(uc_x86_reg r) const { return static_cast<uint8_t>(reg(r)); }
  void requirePage0();
  std::string nameAtDsDx() const;
  [[noreturn]] void unserved(const std::string& why) const;

  EmulatedPc& pc_;
  CellScreen& screen_;
  KeySource& keys_;
  FileSink& files_;
  uint8_t vector_ = 0;
  bool ended_ = false;
};
