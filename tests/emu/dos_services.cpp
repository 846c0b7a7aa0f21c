#include "tests/emu/dos_services.h"

#include <stdexcept>
#include <vector>

namespace {

constexpr uint8_t kIntOpcode = 0xCD;
// What function 03h reports in CX: the underline cursor of a colour text mode.
constexpr uint16_t kCursorShape = 0x0607;
// DOS error codes in AX, with the carry flag set.
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
// Longer names are no DOS path; the viewer's come from a short input field.
constexpr size_t kMaxNameLength = 128;

}  // namespace

DosServices::DosServices(EmulatedPc& pc, CellScreen& screen, KeySource& keys, FileSink& files)
    : pc_(pc), screen_(screen), keys_(keys), files_(files) {}

void DosServices::serve(uint8_t vector) {
  vector_ = vector;
  uint8_t function = high(UC_X86_REG_AX);
  switch (vector) {
    case 0x10:
      return video(function);
    case 0x16:
      return keyboard(function);
    case 0x20:
      return terminate();
    case 0x21:
      return dos(function);
    default:
      unserved("");
  }
}

void DosServices::unserved(const std::string& why) const {
  // Point at the `int` itself when IP is behind one; a processor exception leaves IP at the
  // faulting instruction.
  uint16_t cs = reg(UC_X86_REG_CS);
  uint16_t ip = reg(UC_X86_REG_IP);
  auto at = static_cast<uint16_t>(ip - 2);
  if (pc_.byteAt(cs, at) == kIntOpcode && pc_.byteAt(cs, at + 1) == vector_) ip = at;
  std::string message = "unserved INT " + hex16(vector_).substr(2) +
                        "h AX=" + hex16(reg(UC_X86_REG_AX)) + "h at " + hex16(cs) + ":" + hex16(ip);
  throw std::runtime_error(why.empty() ? message : message + ": " + why);
}

void DosServices::requirePage0() {
  if (high(UC_X86_REG_BX) != 0)
    unserved("video page " + hex16(high(UC_X86_REG_BX)).substr(2) + "h");
}

void DosServices::video(uint8_t function) {
  Window window{high(UC_X86_REG_CX), low(UC_X86_REG_CX), high(UC_X86_REG_DX), low(UC_X86_REG_DX)};
  switch (function) {
    case 0x02:
      requirePage0();
      return screen_.setCursor(high(UC_X86_REG_DX), low(UC_X86_REG_DX));
    case 0x03: {
      requirePage0();
      CursorPos cursor = screen_.cursor();
      pc_.setReg16(UC_X86_REG_DX, static_cast<uint16_t>(cursor.row << 8 | cursor.column));
      return pc_.setReg16(UC_X86_REG_CX, kCursorShape);
    }
    case 0x06:
      return screen_.scrollUp(low(UC_X86_REG_AX), high(UC_X86_REG_BX), window);
    case 0x07:
      return screen_.scrollDown(low(UC_X86_REG_AX), high(UC_X86_REG_BX), window);
    case 0x09:
      requirePage0();
      return screen_.writeCharAttr(low(UC_X86_REG_AX), low(UC_X86_REG_BX), reg(UC_X86_REG_CX));
    case 0x0E:
      requirePage0();
      return screen_.teletype(low(UC_X86_REG_AX));
    case 0x10:
      if (low(UC_X86_REG_AX) != 0x03) unserved("");
      return screen_.setBlink(low(UC_X86_REG_BX) != 0);
    default:
      unserved("");
  }
}

void DosServices::keyboard(uint8_t function) {
  if (function != 0x00) unserved("");
  pc_.setReg16(UC_X86_REG_AX, keys_.readKey());
}

void DosServices::terminate() {
  ended_ = true;
  pc_.stop();
}

void DosServices::dos(uint8_t function) {
  switch (function) {
    case 0x09:
      return displayString();
    case 0x3C:
      return createFile();
    case 0x3D:
      return openFile();
    case 0x3E:
      return closeFile();
    case 0x40:
      return writeFile();
    default:
      unserved("");
  }
}

// Each byte goes through the teletype, as the host build's displayString does; DOS leaves
// "$" in AL.
void DosServices::displayString() {
  uint16_t ds = reg(UC_X86_REG_DS);
  uint16_t dx = reg(UC_X86_REG_DX);
  for (uint32_t k = 0;; ++k) {
    if (k > 0xFFFF) unserved("no \"$\" ends the string");
    uint8_t byte = pc_.byteAt(ds, static_cast<uint16_t>(dx + k));
    if (byte == '$') break;
    screen_.teletype(byte);
  }
  pc_.setReg16(UC_X86_REG_AX, static_cast<uint16_t>((reg(UC_X86_REG_AX) & 0xFF00) | '$'));
}

std::string DosServices::nameAtDsDx() const {
  uint16_t ds = reg(UC_X86_REG_DS);
  uint16_t dx = reg(UC_X86_REG_DX);
  std::string name;
  for (uint16_t k = 0; k < kMaxNameLength; ++k) {
    uint8_t byte = pc_.byteAt(ds, static_cast<uint16_t>(dx + k));
    if (byte == 0) return name;
    name.push_back(static_cast<char>(byte));
  }
  unserved("no zero byte ends the file name");
}

void DosServices::returnHandle(int16_t handle, uint16_t errorCode) {
  pc_.setCarry(handle < 0);
  pc_.setReg16(UC_X86_REG_AX, handle < 0 ? errorCode : static_cast<uint16_t>(handle));
}

// Any attribute but 0 would make a read-only, hidden or system file, or a volume label.
void DosServices::createFile() {
  if (reg(UC_X86_REG_CX) != 0) unserved("file attribute " + hex16(reg(UC_X86_REG_CX)) + "h");
  returnHandle(files_.create(nameAtDsDx()), kPathNotFound);
}

// The sink's handles can always be written, so only the modes that allow writing are served.
void DosServices::openFile() {
  uint8_t mode = low(UC_X86_REG_AX) & 0x07;
  if (mode != 1 && mode != 2) unserved("access mode " + hex16(mode).substr(2) + "h");
  returnHandle(files_.open(nameAtDsDx()), kFileNotFound);
}

// A count of 0 writes nothing and ends the file at the handle's position; the sink does both.
void DosServices::writeFile() {
  uint16_t ds = reg(UC_X86_REG_DS);
  uint16_t dx = reg(UC_X86_REG_DX);
  uint16_t count = reg(UC_X86_REG_CX);
  std::vector<uint8_t> bytes(count);
  for (uint16_t k = 0; k < count; ++k) bytes[k] = pc_.byteAt(ds, static_cast<uint16_t>(dx + k));
  files_.write(static_cast<int16_t>(reg(UC_X86_REG_BX)), bytes);
  pc_.setCarry(false);
  pc_.setReg16(UC_X86_REG_AX, count);
}

void DosServices::closeFile() {
  files_.close(static_cast<int16_t>(reg(UC_X86_REG_BX)));
  pc_.setCarry(false);
}
