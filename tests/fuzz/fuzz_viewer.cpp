// The viewer core on the host, on a document and keys taken from the input (see
// viewer_input.h), run to its end in bounded steps. After every command, when the viewer
// asks for its next key, the invariants are checked: no read outside the document block and
// no write but to the view-state words, topLine and columnOffset within what the commands
// allow, and the cursor on the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "converter/builder.h"
#include "converter/executable.h"
#include "document/document.h"
#include "platform/host/machine.h"
#include "platform/key_codes.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/viewer_input.h"
#include "viewer/facts.h"
#include "viewer/viewer.h"

namespace {

constexpr int kEscapesToEnd = 16;  // after the keys: Esc ends any prompt, then the viewer

struct Limits {
  int16_t entryCount;
  int longestLine;
};

std::string hex(Pos pos) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", pos);
  return text;
}

class CheckingKeys : public KeySource {
 public:
  CheckingKeys(std::span<const uint16_t> keys, HostMachine& machine, Limits limits)
      : keys_(keys), machine_(machine), limits_(limits) {}

  uint16_t readKey() override {
    check();
    if (next_ < keys_.size()) return keys_[next_++];
    if (++escapes_ > kEscapesToEnd) fuzzFailure("the viewer reads on after Esc after Esc");
    return keyWord(kEscScan, kEscChar);
  }

  // The messages are made only when a check fails: this runs after every key.
  void check() const {
    const SegmentWatch& watch = machine_.watch;
    if (watch.strayRead) {
      fuzzFailure("a read at " + hex(*watch.strayRead) + ", outside the document block " +
                  hex(static_cast<Pos>(watch.readFrom)) + "-" +
                  hex(static_cast<Pos>(watch.readTo - 1)));
    }
    if (watch.strayWrite)
      fuzzFailure("a write beside the view-state words at " + hex(*watch.strayWrite));
    Pos title = machine_.titleField;
    auto top = static_cast<int16_t>(machine_.segment.word(title + block::topLine));
    auto column = static_cast<int16_t>(machine_.segment.word(title + block::columnOffset));
    if (top < 0 || top > std::max(0, limits_.entryCount - 2)) {
      fuzzFailure("topLine " + std::to_string(top) + " with entryCount " +
                  std::to_string(limits_.entryCount));
    }
    if (column < 0 || column > std::max<int>(kMaxColumnOffset, limits_.longestLine)) {
      fuzzFailure("columnOffset " + std::to_string(column));
    }
    CursorPos cursor = machine_.screen.cursor();
    if (cursor.row >= kScreenRows || cursor.column >= kScreenColumns) {
      fuzzFailure("the cursor off the screen at " + std::to_string(cursor.row) + " " +
                  std::to_string(cursor.column));
    }
  }

 private:
  std::span<const uint16_t> keys_;
  size_t next_ = 0;
  int escapes_ = 0;
  HostMachine& machine_;
  Limits limits_;
};

int longestLine(std::span<const uint8_t> stored) {
  int longest = 0;
  int length = 0;
  for (uint8_t byte : stored) {
    length = byte == kLF ? 0 : length + 1;
    longest = std::max(longest, length);
  }
  return longest;
}

// The block the viewer may read: title, view-state words, text and line table.
void watchTheBlock(HostMachine& machine) {
  Pos title = machine.titleField;
  auto entries = static_cast<uint16_t>(machine.segment.word(title + block::entryCount));
  machine.watch.readFrom = title;
  machine.watch.readTo = machine.segment.word(title + block::lineTablePos) + 2u * entries;
  machine.watch.writeFrom = title + block::topLine;
  machine.watch.writeTo = title + block::textLength;
}

// One machine for every run, cleared as a fresh one would be: allocating 64 KiB afresh for
// each run would cost more than most runs take.
HostMachine& freshMachine() {
  static auto machine = std::make_unique<HostMachine>();
  machine->segment.bytes.fill(0);
  machine->screen = CellScreen{};
  machine->watch = SegmentWatch{};
  return *machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ViewerInput input = decodeViewerInput(std::span(data, size));
  if (input.document.size() > documentCapacity()) return 0;  // it cannot fit: no run
  std::vector<uint8_t> stored = storedFromCp437(input.document);
  std::vector<uint8_t> exe;
  try {
    exe = buildExecutable(stored, makeTitleField("FUZZ"));
  } catch (const BuildError&) {
    return 0;  // too large for the segment
  }
  // Loaded as DOS loads it; the block is where this build's viewer ends, as the reader's own
  // fuzzer checks the reader finds it.
  HostMachine& machine = freshMachine();
  std::copy(exe.begin() + kHeaderSize, exe.end(), machine.segment.bytes.begin() + kImageBase);
  machine.titleField = viewerImage().titleField;
  watchTheBlock(machine);
  Limits limits{static_cast<int16_t>(machine.segment.word(machine.titleField + block::entryCount)),
                longestLine(stored)};
  CheckingKeys keys(input.keys, machine, limits);
  MemoryFileSink files;
  machine.keys = &keys;
  machine.files = &files;
  {
    AttachedMachine attached(machine);
    runViewer();
  }
  keys.check();
  return 0;
}
