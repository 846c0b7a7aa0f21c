// runInEmulator: the executable loaded as DOS loads it and run under the CPU emulator, its
// interrupts answered by the host's cell screen, scripted keys and file sink.
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "converter/executable.h"
#include "converter/packing.h"
#include "platform/host/machine.h"
#include "tests/emu/dos_services.h"
#include "tests/emu/emulated_pc.h"
#include "tests/support/runs.h"

namespace {

// Where DOS puts the program-segment prefix; the load segment is 16 paragraphs above it.
constexpr uint16_t kPspSegment = 0x1000;
constexpr uint16_t kPspParagraphs = 0x10;
// Far more than any scripted run takes; a hang runs into it.
constexpr uint64_t kInstructionBudget = 50'000'000;
// Fills the memory behind the image, so that the stack's reach shows. It is also INT 3:
// code that runs off into the free memory stops as an unserved interrupt.
constexpr uint8_t kFreeMemoryPattern = 0xCC;

// The header fields DOS loads by.
struct MzLayout {
  // The load module: the file behind the header, as far as the header's size fields count.
  uint32_t imageOffset;
  uint32_t imageSize;
  uint16_t cs, ip, ss, sp;
  // What the program may use from the prefix on: its segment, or its whole image where that
  // is larger, in whole 4 KiB pages for the emulator to map. Nothing more is mapped, so that
  // an access beyond faults.
  uint32_t memoryBytes;
};

constexpr uint32_t kPageBytes = 0x1000;

uint16_t headerWord(std::span<const uint8_t> file, size_t at) {
  return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

[[noreturn]] void badHeader(const std::string& why) {
  throw std::runtime_error("not an executable DOS would load into one segment: " + why);
}

uint32_t sizeByHeader(std::span<const uint8_t> file) {
  uint32_t lastPageBytes = headerWord(file, 0x02);
  uint32_t size = uint32_t{headerWord(file, 0x04)} * 512;
  if (lastPageBytes != 0) size -= 512 - lastPageBytes;
  return size;
}

MzLayout readHeader(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize || file[0] != 'M' || file[1] != 'Z') badHeader("no MZ header");
  uint32_t headerBytes = uint32_t{headerWord(file, 0x08)} * 16;
  uint32_t fileSize = sizeByHeader(file);
  if (fileSize > file.size() || fileSize < headerBytes) badHeader("size fields");
  if (headerWord(file, 0x06) != 0) badHeader("relocations");
  uint32_t imageSize = fileSize - headerBytes;
  uint16_t sp = headerWord(file, 0x10);
  // The stack starts above the image, or inside it where an image carries its own.
  if (sp == kStackTop && kImageBase + imageSize > kStackTop) {
    badHeader("the image reaches the stack top");
  }
  uint32_t paragraphs = kPspParagraphs + (imageSize + 15) / 16 + headerWord(file, 0x0A);
  if (paragraphs < kSegmentParagraphs) badHeader("it asks for less than the whole segment");
  auto loadSegment = static_cast<uint16_t>(kPspSegment + kPspParagraphs);
  uint32_t memory = std::max<uint32_t>(
      0x10000, (kImageBase + imageSize + kPageBytes - 1) / kPageBytes * kPageBytes);
  // A packed large executable asks for more than its image and its segment: its unpacker
  // restores the large image above its own and works above that.
  uint32_t asked = paragraphs * 16;
  if (asked > 0x10000 + kImageBase) {
    memory = std::max(memory, (asked + kPageBytes - 1) / kPageBytes * kPageBytes);
  }
  return {headerBytes,
          imageSize,
          static_cast<uint16_t>(loadSegment + headerWord(file, 0x16)),
          headerWord(file, 0x14),
          static_cast<uint16_t>(loadSegment + headerWord(file, 0x0E)),
          sp,
          memory};
}

// The parts of a program-segment prefix a program may look at: INT 20h at offset 0, the
// segment behind the program's memory at 2, an empty command tail at 80h.
void writePsp(EmulatedPc& pc, const MzLayout& layout) {
  const uint8_t terminate[] = {0xCD, 0x20};
  pc.write(0x00, terminate);
  auto memoryEnd = static_cast<uint16_t>(kPspSegment + layout.memoryBytes / 16);
  const uint8_t memoryEndBytes[] = {static_cast<uint8_t>(memoryEnd),
                                    static_cast<uint8_t>(memoryEnd >> 8)};
  pc.write(0x02, memoryEndBytes);
  const uint8_t commandTail[] = {0x00, 0x0D};
  pc.write(0x80, commandTail);
}

void load(EmulatedPc& pc, std::span<const uint8_t> file, const MzLayout& layout) {
  writePsp(pc, layout);
  pc.write(kImageBase, file.subspan(layout.imageOffset, layout.imageSize));
  uint32_t imageEnd = kImageBase + layout.imageSize;
  pc.write(imageEnd, std::vector<uint8_t>(layout.memoryBytes - imageEnd, kFreeMemoryPattern));
}

// DOS defines only the segment registers, IP and SP; the rest holds junk here, high halves
// and EBP above all, so that code relying on what it never set fails. FS and GS point at
// memory that is not mapped.
void setStartRegisters(EmulatedPc& pc, const MzLayout& layout) {
  pc.setReg16(UC_X86_REG_CS, layout.cs);
  pc.setReg16(UC_X86_REG_SS, layout.ss);
  for (auto reg : {UC_X86_REG_DS, UC_X86_REG_ES}) pc.setReg16(reg, kPspSegment);
  for (auto reg : {UC_X86_REG_FS, UC_X86_REG_GS}) pc.setReg16(reg, 0x0000);
  pc.setReg16(UC_X86_REG_IP, layout.ip);
  pc.setReg32(UC_X86_REG_ESP, 0xDEAD0000u | layout.sp);
  pc.setReg32(UC_X86_REG_EBP, 0xBADC0FFEu);
  pc.setReg32(UC_X86_REG_EAX, 0xA5A50000u);
  pc.setReg32(UC_X86_REG_EBX, 0xB4B40000u);
  pc.setReg32(UC_X86_REG_ECX, 0xC3C300FFu);
  pc.setReg32(UC_X86_REG_EDX, 0xD2D20000u | kPspSegment);
  pc.setReg32(UC_X86_REG_ESI, 0xE1E10100u);
  pc.setReg32(UC_X86_REG_EDI, 0xF0F0FFFEu);
  pc.setReg32(UC_X86_REG_EFLAGS, 0x0602);  // interrupts on, and direction down to be cleared
}

// Bytes below the stack top that no longer hold the pattern; for a stack inside the image,
// the bytes of its reserve, stored as zeros, that no longer do.
size_t stackDepth(const EmulatedPc& pc, size_t imageEnd, uint16_t sp) {
  if (sp < imageEnd) {
    std::vector<uint8_t> reserve = pc.read(sp - kLargeStackReserve, kLargeStackReserve);
    auto used = std::find_if(reserve.begin(), reserve.end(), [](uint8_t b) { return b != 0; });
    return static_cast<size_t>(reserve.end() - used);
  }
  std::vector<uint8_t> free = pc.read(static_cast<uint16_t>(imageEnd), kStackTop - imageEnd);
  for (size_t k = 0; k < free.size(); ++k) {
    if (free[k] != kFreeMemoryPattern) return free.size() - k;
  }
  return 0;
}

// Where the stack's reach is measured from: the end of the image; for a packed executable,
// the end of what its unpacker left behind the restored image (its stream's last bytes and
// its decoder), which the viewer's stack never reaches. The stack top is the header's, or,
// for a packed large executable, the title field its unpacker starts the viewer's stack at.
struct StackPlace {
  size_t floor;
  uint16_t sp;
};
StackPlace stackPlace(std::span<const uint8_t> executable, const MzLayout& layout) {
  if (auto packed = unpackExecutable(executable)) {
    uint16_t sp = headerWord(packed->standard, 0x10);
    if (sp != kStackTop) return {kImageBase + packed->layout.imageSize, sp};
    return {packed->layout.unpackerEnd, sp};
  }
  return {kImageBase + layout.imageSize, layout.sp};
}

// Runs the executable; with `profile`, counts each step between key reads into it.
RunResult run(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys,
              MemoryFileSink& drive, std::vector<KeyStep>* profile) {
  MzLayout layout = readHeader(executable);
  EmulatedPc pc(kPspSegment, layout.memoryBytes);
  load(pc, executable, layout);
  setStartRegisters(pc, layout);
  if (profile != nullptr) pc.countInstructions();

  RunResult result;
  CellScreen screen;
  ScriptedKeys source(keys, [&] { result.waitingScreen = screen; });
  DosServices services(pc, screen, source, drive);
  KeyStep step;
  uint64_t stepStart = 0;
  auto count = [&](uint8_t vector) {
    uint16_t ax = pc.reg16(UC_X86_REG_AX);
    if (vector == 0x10 && ax >> 8 == 0x09) step.cellsWritten += pc.reg16(UC_X86_REG_CX);
    if (vector == 0x16 || vector == 0x20) {
      step.instructions = pc.instructionsExecuted() - stepStart;
      profile->push_back(step);
      step = {};
      stepStart = pc.instructionsExecuted();
    }
  };
  pc.run(kInstructionBudget, [&](uint8_t vector) {
    if (profile != nullptr) count(vector);
    services.serve(vector);
  });

  result.endScreen = screen;
  result.files = drive.files();
  result.printed = drive.printed();
  result.ended = services.ended();
  StackPlace stack = stackPlace(executable, layout);
  result.stackDepth = stackDepth(pc, stack.floor, stack.sp);
  return result;
}

}  // namespace

RunResult runInEmulator(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys,
                        MemoryFileSink drive) {
  return run(executable, keys, drive, nullptr);
}

RunProfile profileInEmulator(std::span<const uint8_t> executable,
                             const std::vector<uint16_t>& keys) {
  RunProfile profile;
  MemoryFileSink drive;
  profile.run = run(executable, keys, drive, &profile.steps);
  return profile;
}

std::vector<uint8_t> memoryAtFirstKey(std::span<const uint8_t> executable, uint32_t from,
                                      size_t count) {
  MzLayout layout = readHeader(executable);
  EmulatedPc pc(kPspSegment, layout.memoryBytes);
  load(pc, executable, layout);
  setStartRegisters(pc, layout);
  CellScreen screen;
  ScriptedKeys keys({});
  MemoryFileSink drive;
  DosServices services(pc, screen, keys, drive);
  std::vector<uint8_t> memory;
  pc.run(kInstructionBudget, [&](uint8_t vector) {
    if (vector == 0x16) {
      memory = pc.read(from, count);
      pc.stop();
      return;
    }
    services.serve(vector);
  });
  if (memory.empty() && count > 0) throw std::runtime_error("the viewer never asked for a key");
  return memory;
}

OlderProcessorRun runOnOlderProcessor(std::span<const uint8_t> executable,
                                      OlderProcessor processor) {
  MzLayout layout = readHeader(executable);
  EmulatedPc pc(kPspSegment, layout.memoryBytes);
  load(pc, executable, layout);
  setStartRegisters(pc, layout);
  pc.countInstructions();
  pc.pushFlagsWithTopBits(processor == OlderProcessor::i8086 ? 0xF000 : 0x0000);
  std::span<const uint8_t> loaded = executable.subspan(layout.imageOffset, layout.imageSize);
  OlderProcessorRun result;
  pc.run(kInstructionBudget, [&](uint8_t vector) {
    uint16_t ax = pc.reg16(UC_X86_REG_AX);
    if (vector == 0x21 && ax >> 8 == 0x40 && pc.reg16(UC_X86_REG_BX) == 1) {
      if (result.output.empty()) {
        result.instructionsBeforeOutput = pc.instructionsExecuted();
        std::vector<uint8_t> image = pc.read(kImageBase, loaded.size());
        result.imageAsLoaded = std::equal(image.begin(), image.end(), loaded.begin());
      }
      for (uint16_t k = 0; k < pc.reg16(UC_X86_REG_CX); ++k) {
        result.output.push_back(static_cast<char>(pc.byteAt(
            pc.reg16(UC_X86_REG_DS), static_cast<uint16_t>(pc.reg16(UC_X86_REG_DX) + k))));
      }
      pc.setCarry(false);
    } else if (vector == 0x20) {
      result.ended = true;
      pc.stop();
    } else {
      throw std::runtime_error("INT " + hex16(vector) + " AX " + hex16(ax) +
                               " on a processor older than the 386, at " + pc.location());
    }
  });
  return result;
}

Breakpoint runToBreakpoint(std::span<const uint8_t> executable) {
  MzLayout layout = readHeader(executable);
  EmulatedPc pc(kPspSegment, layout.memoryBytes);
  load(pc, executable, layout);
  setStartRegisters(pc, layout);
  pc.countInstructions();
  Breakpoint reached;
  pc.run(kInstructionBudget, [&](uint8_t vector) {
    if (vector != 3)
      throw std::runtime_error("INT " + hex16(vector) + " before INT 3, at " + pc.location());
    reached.segment = pc.read(0, 0x10000);
    reached.ip = static_cast<uint16_t>(pc.reg16(UC_X86_REG_IP) - 1);
    reached.sp = pc.reg16(UC_X86_REG_SP);
    reached.instructions = pc.instructionsExecuted();
    pc.stop();
  });
  return reached;
}
