/*
 * Wraps the Unicorn CPU emulator so that a 16-bit program runs in one mapped block of memory and
 * calls back into the host at each interrupt. run() starts at CS:IP and lends the handler to the
 * interrupt hook; the handler works on registers and memory through the accessors here and ends
 * the run with stop(). Hooks are C callbacks that get the object back through their user-data
 * pointer, so what they learn is left in members for run() to read after the emulator returns.
 * Memory, registers and hooks have to be set up before run().
 */
#include "tests/emu/emulated_pc.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

constexpr uint32_t kCarryFlag = 0x0001;

uint64_t linear(uint16_t segment, uint16_t offset) {
  // Widened before the multiplication, and not wrapped at 1 MiB: 1000:0123 gives 10123, and
  // FFFF:FFFF gives 10FFEF.
  return static_cast<uint64_t>(segment) * 16 + offset;
}

const char* accessName(uc_mem_type type) {
  switch (type) {
    case UC_MEM_READ_UNMAPPED:
      return "read";
    case UC_MEM_WRITE_UNMAPPED:
      return "write";
    case UC_MEM_FETCH_UNMAPPED:
      return "instruction fetch";
    default:
      return "access";
  }
}

}  // namespace

// Unicorn keeps a bitmap it never frees when a program writes over code it has run, as a
// packed executable's unpacker does: under LeakSanitizer that is the emulator's leak, not
// ours. (Read only by LeakSanitizer; it costs nothing elsewhere.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:tb_invalidate_phys_page_fast\n";
}

std::string hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

EmulatedPc::EmulatedPc(uint16_t segment, uint32_t bytes) : segment_(segment), bytes_(bytes) {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "opening the emulator");
  check(uc_mem_map(uc_, linear(segment, 0), bytes, UC_PROT_ALL), "mapping the segment");
  uc_hook hook;
  // The range 1 to 0, with its begin above its end, is Unicorn's way of asking for a hook on all
  // addresses. The hook handle is dropped, as the hooks stay until uc_close.
  check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&onInterrupt), this, 1, 0),
        "hooking interrupts");
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&onInvalidAccess),
                    this, 1, 0),
        "hooking invalid accesses");
}

EmulatedPc::~EmulatedPc() {
  if (uc_ != nullptr) uc_close(uc_);
}

void EmulatedPc::check(uc_err error, const char* what) const {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(error));
  }
}

void EmulatedPc::write(uint32_t offset, std::span<const uint8_t> bytes) {
  // A range that ends exactly at bytes_ passes; one byte more is a mistake of the calling test,
  // hence logic_error and not a fault of the program.
  if (offset + bytes.size() > bytes_) throw std::logic_error("write past the segment");
  check(uc_mem_write(uc_, linear(segment_, 0) + offset, bytes.data(), bytes.size()),
        "writing memory");
}

std::vector<uint8_t> EmulatedPc::read(uint32_t offset, size_t count) const {
  if (offset + count > bytes_) throw std::logic_error("read past the segment");
  std::vector<uint8_t> bytes(count);
  check(uc_mem_read(uc_, linear(segment_, 0) + offset, bytes.data(), count), "reading memory");
  return bytes;
}

uint8_t EmulatedPc::byteAt(uint16_t segment, uint16_t offset) const {
  uint8_t byte = 0;
  // Not passed to check(): a failure here comes from a pointer the program handed over, so the
  // message names that pointer and where the program stands.
  if (uc_mem_read(uc_, linear(segment, offset), &byte, 1) != UC_ERR_OK) {
    throw std::runtime_error("a service was handed " + hex16(segment) + ":" + hex16(offset) +
                             ", outside the program's segment, at " + location());
  }
  return byte;
}

uint16_t EmulatedPc::reg16(uc_x86_reg reg) const {
  uint16_t value = 0;
  check(uc_reg_read(uc_, reg, &value), "reading a register");
  return value;
}

void EmulatedPc::setReg16(uc_x86_reg reg, uint16_t value) {
  check(uc_reg_write(uc_, reg, &value), "writing a register");
}

uint32_t EmulatedPc::reg32(uc_x86_reg reg) const {
  uint32_t value = 0;
  check(uc_reg_read(uc_, reg, &value), "reading a register");
  return value;
}

void EmulatedPc::setReg32(uc_x86_reg reg, uint32_t value) {
  check(uc_reg_write(uc_, reg, &value), "writing a register");
}

void EmulatedPc::setCarry(bool carry) {
  uint32_t flags = reg32(UC_X86_REG_EFLAGS);
  // Only bit 0 changes; the other flags are written back as they were read.
  setReg32(UC_X86_REG_EFLAGS, carry ? flags | kCarryFlag : flags & ~kCarryFlag);
}

std::string EmulatedPc::location() const {
  return hex16(reg16(UC_X86_REG_CS)) + ":" + hex16(reg16(UC_X86_REG_IP));
}

void EmulatedPc::stop() {
  // Unicorn reports no error both after a requested stop and when the budget runs out, so this
  // flag is what lets run() tell them apart.
  stopped_ = true;
  uc_emu_stop(uc_);
}

// An exception may not unwind through the emulator's C frames: it is kept, the emulation
// stopped, and run() throws it again.
void EmulatedPc::onInterrupt(uc_engine*, uint32_t vector, void* self) {
  auto& pc = *static_cast<EmulatedPc*>(self);
  try {
    (*pc.handler_)(static_cast<uint8_t>(vector));
  } catch (...) {
    pc.handlerFailure_ = std::current_exception();
    pc.stop();
  }
}

void EmulatedPc::countInstructions() {
  uc_hook hook;
  // Each call adds a hook of its own, so a second call would count every instruction twice.
  check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&onInstruction), this, 1, 0),
        "hooking instructions");
}

void EmulatedPc::onInstruction(uc_engine*, uint64_t, uint32_t, void* self) {
  ++static_cast<EmulatedPc*>(self)->instructions_;
}

void EmulatedPc::pushFlagsWithTopBits(uint16_t topBits) {
  // Cut to bits 12-15, so that the OR in the hook can't touch the flags below them.
  flagsTopBits_ = topBits & 0xF000;
  uc_hook hook;
  check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&onOlderInstruction), this, 1,
                    0),
        "hooking instructions");
}

// Called before each instruction: the word a PUSHF just stored is changed once it has run.
void EmulatedPc::onOlderInstruction(uc_engine* uc, uint64_t address, uint32_t, void* self) {
  auto& pc = *static_cast<EmulatedPc*>(self);
  if (pc.flagsPushed_) {
    // PUSHF has already lowered SP, so SS:SP is the stored word itself. With top bits F000, a
    // stored 0202 becomes F202 before the next instruction can pop it.
    uint64_t top = linear(pc.reg16(UC_X86_REG_SS), pc.reg16(UC_X86_REG_SP));
    uint16_t flags = 0;
    uc_mem_read(uc, top, &flags, 2);
    flags = static_cast<uint16_t>((flags & 0x0FFF) | pc.flagsTopBits_);
    uc_mem_write(uc, top, &flags, 2);
  }
  uint8_t opcode = 0;
  uc_mem_read(uc, address, &opcode, 1);
  // Set afresh at every instruction, after the earlier PUSHF was dealt with, so that two in a row
  // are both changed.
  pc.flagsPushed_ = opcode == 0x9C;
}

bool EmulatedPc::onInvalidAccess(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                                 void* self) {
  auto& pc = *static_cast<EmulatedPc*>(self);
  char text[96];
  std::snprintf(text, sizeof text, "%d-byte %s at linear address %05llX", size, accessName(type),
                static_cast<unsigned long long>(address));
  // Kept for faultMessage(), since Unicorn's error code tells the kind of fault but not the
  // address or size.
  pc.invalidAccess_ = text;
  return false;  // a fault: the emulation ends with an error
}

std::string EmulatedPc::faultMessage(uc_err error) const {
  std::string message = std::string("the program faulted: ") + uc_strerror(error);
  if (!invalidAccess_.empty()) {
    message += ", " + invalidAccess_ + ", outside the program's segment " + hex16(segment_);
  }
  return message + ", near " + location();
}

void EmulatedPc::run(uint64_t budget, const InterruptHandler& handler) {
  // Borrowed for this run only: the caller's handler has to outlive the call, and the pointer is
  // cleared once the emulator returns.
  handler_ = &handler;
  stopped_ = false;
  uint64_t start = linear(reg16(UC_X86_REG_CS), reg16(UC_X86_REG_IP));
  // Nothing runs at linear 0, which is not mapped: the run ends only by stop(), a fault or
  // the budget.
  uc_err error = uc_emu_start(uc_, start, 0, 0, budget);
  handler_ = nullptr;
  // Looked at first: a handler that threw also called stop(), so the two checks below would take
  // the run for a normal end. The exchange empties the member, so a later run doesn't throw the
  // same exception again.
  if (handlerFailure_) std::rethrow_exception(std::exchange(handlerFailure_, nullptr));
  if (error != UC_ERR_OK) throw std::runtime_error(faultMessage(error));
  if (!stopped_) {
    throw std::runtime_error("the program did not end within " + std::to_string(budget) +
                             " instructions (a hang, or HLT), last at " + location());
  }
}
