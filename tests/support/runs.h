// One run of the viewer on a document with a key script, in either build, and what it
// leaves for a test to look at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/cell_screen.h"
#include "platform/host/machine.h"

struct RunResult {
  // The screen when the viewer first asked for a key beyond the script; none if it never did.
  std::optional<CellScreen> waitingScreen;
  // The screen when the viewer ended.
  CellScreen endScreen;
  // What the user saw last before the script ran out: the waiting screen, else the end.
  const CellScreen& screen() const { return waitingScreen ? *waitingScreen : endScreen; }
  // The drive's files after the run, by upper-case name, and what went to each printer
  // port ("LPT1", "LPT2").
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, std::vector<uint8_t>> printed;
  // Whether the viewer ended (after the script, Esc is typed until it does).
  bool ended = false;
  // The emulator's measure of the deepest stack use below the top of the segment, in bytes.
  size_t stackDepth = 0;
};

// The host build of the viewer, on the executable's document, with `drive` as the DOS drive.
RunResult runOnHost(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys,
                    MemoryFileSink drive = {});

// The executable's own real-mode code, under the CPU emulator.
RunResult runInEmulator(std::span<const uint8_t> executable, const std::vector<uint16_t>& keys,
                        MemoryFileSink drive = {});

// `count` bytes of the program's memory from `from` on (a distance from the start of the
// program's segment) as they stand when the viewer first asks for a key, under the CPU
// emulator: for a packed executable, what its unpacker restored.
std::vector<uint8_t> memoryAtFirstKey(std::span<const uint8_t> executable, uint32_t from,
                                      size_t count);

// What the real-mode code spent between two key reads: the instructions it executed (the
// BIOS and DOS are the emulator's, so none of theirs count) and the cells it wrote with the
// BIOS's write-character service.
struct KeyStep {
  uint64_t instructions = 0;
  uint64_t cellsWritten = 0;
};

// A run under the emulator with its cost counted: step 0 runs from the start to the first key
// read, step k from the read of key k to the next read (or to the end of the program).
struct RunProfile {
  RunResult run;
  std::vector<KeyStep> steps;
};
RunProfile profileInEmulator(std::span<const uint8_t> executable,
                             const std::vector<uint16_t>& keys);

// The real-mode code under the CPU emulator up to its first INT 3 (code that runs into the
// free memory behind the image stops there too): the program's segment then, where the
// INT 3 stands, the stack pointer, and the instructions executed up to it.
struct Breakpoint {
  std::vector<uint8_t> segment;
  uint16_t ip = 0;
  uint16_t sp = 0;
  uint64_t instructions = 0;
};
Breakpoint runToBreakpoint(std::span<const uint8_t> executable);

// The executable under the CPU emulator acting as a processor older than the 386 (its flags
// register as an 8086's or a 286's): what it wrote to standard output, the instructions that
// ran before it wrote, whether the loaded image was still as DOS loaded it then (nothing
// unpacked yet), and whether it ended.
enum class OlderProcessor : uint8_t { i8086, i286 };
struct OlderProcessorRun {
  std::string output;
  uint64_t instructionsBeforeOutput = 0;
  bool imageAsLoaded = false;
  bool ended = false;
};
OlderProcessorRun runOnOlderProcessor(std::span<const uint8_t> executable,
                                      OlderProcessor processor);

// The executable the converter makes of `text` (UTF-8, any line ends).
std::vector<uint8_t> executableFor(const std::string& text, const std::string& title = "TEST");
