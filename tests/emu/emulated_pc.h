// A real-mode PC under the CPU emulator with nothing mapped but the program's memory (one
// 64 KiB segment, or more for an image that is larger), so that every access outside it (a stray
// segment register, a 32-bit offset above 0xFFFF, a dirty high word of ESP used as an address)
// faults instead of touching memory that a real PC would hold something unknown in.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

class EmulatedPc {
 public:
  // Maps `bytes` (a multiple of 4 KiB) from `segment`:0000 on, filled with zeros.
  explicit EmulatedPc(uint16_t segment, uint32_t bytes = 0x10000);
  ~EmulatedPc();
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  uint16_t segment() const { return segment_; }

  // The program's memory, by offset from its start; a range may not run past its end.
  void write(uint32_t offset, std::span<const uint8_t> bytes);
  std::vector<uint8_t> read(uint32_t offset, size_t count) const;
  // A byte at segment:offset as the program addresses it; throws outside the program segment.
  uint8_t byteAt(uint16_t segment, uint16_t offset) const;

  // Unicorn reads and writes AX, IP and the segment registers as 2 bytes, E registers and
  // EFLAGS as 4: each register goes through a buffer of its own width.
  uint16_t reg16(uc_x86_reg reg) const;
  void setReg16(uc_x86_reg reg, uint16_t value);
  uint32_t reg32(uc_x86_reg reg) const;
  void setReg32(uc_x86_reg reg, uint32_t value);
  // Sets or clears the carry flag; the value sticks when an interrupt returns.
  void setCarry(bool carry);

  // CS:IP as "1000:0123".
  std::string location() const;

  // Called with the vector of every interrupt, with IP already behind the `int` (or at the
  // faulting instruction for a processor exception); returning resumes there.
  using InterruptHandler = std::function<void(uint8_t vector)>;

  // Runs from CS:IP until the handler calls stop(). Throws std::runtime_error on a fault
  // (unmapped access, invalid instruction), when the handler throws (its exception is
  // passed on), and when `budget` instructions go by without a stop.
  void run(uint64_t budget, const InterruptHandler& handler);
  void stop();

  // From now on, every PUSHF stores flags bits 12-15 as `topBits` has them, as a processor
  // older than the 386 does in real mode: all set on an 8086 or 80186, all clear on a 286.
  void pushFlagsWithTopBits(uint16_t topBits);

  // Counts every instruction executed from now on, for measuring the program's cost (each
  // instruction then calls back into the host, so runs are slower).
  void countInstructions();
  uint64_t instructionsExecuted() const { return instructions_; }

 private:
  static void onInterrupt(uc_engine* uc, uint32_t vector, void* self);
  static void onInstruction(uc_engine* uc, uint64_t address, uint32_t size, void* self);
  static void onOlderInstruction(uc_engine* uc, uint64_t address, uint32_t size, void* self);
  static bool onInvalidAccess(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                              int64_t value, void* self);
  void check(uc_err error, const char* what) const;
  std::string faultMessage(uc_err error) const;

  uc_engine* uc_ = nullptr;
  uint16_t segment_;
  uint32_t bytes_;
  const InterruptHandler* handler_ = nullptr;
  std::exception_ptr handlerFailure_;
  bool stopped_ = false;
  std::string invalidAccess_;
  uint64_t instructions_ = 0;
  uint16_t flagsTopBits_ = 0;
  bool flagsPushed_ = false;  // the instruction that ran last was a PUSHF
};

// A 16-bit value as "0123h"-style hex digits, without the "h".
std::string hex16(uint16_t value);
