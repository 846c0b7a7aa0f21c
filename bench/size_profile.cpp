// The real executable's costs on one document, measured under the CPU emulator the tests
// use: the viewer's overhead in the file, the instructions the viewer's own code executes for
// the first page, a Down and a PgDn (the BIOS and DOS are the emulator's, so none of theirs
// count), and the deepest stack use over runs that take every command down its deepest path.
//
//   size_profile DOCUMENT
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "converter/document_file.h"
#include "converter/executable.h"
#include "document/document.h"
#include "platform/host/key_script.h"
#include "tests/support/runs.h"

namespace {

// Key scripts that go down the deepest paths: every prompt with its editor, every command
// that scans or writes, and the scrolls that draw an entering line. A command this build
// does not offer yet is read and ignored, so the list may name every command.
const char* const kDeepScripts[] = {
    R"(N Ins "12345" Home Del Backspace Right Left End Backspace Ins "6" Enter)",
    R"(N Ins "7")",
    R"(F Ins "shows" Home "what" Left Right Del Backspace Enter C C F Esc)",
    R"(F "no such text anywhere" Enter C F1 F2 F3 F10 F1)",
    R"(T Ins "OUT.TXT" Home "COPY.TXT" Left Right Del Backspace Enter T Esc)",
    R"(Right Down Down Up Up PgDn PgUp End Down Up Home Left)",
};

struct Overhead {
  size_t file;
  uint16_t text;
  uint16_t table;
};

// The file's bytes beyond the text and the line table, read from its document block.
Overhead overheadOf(const std::vector<uint8_t>& executable) {
  size_t block = kHeaderSize + (viewerImage().titleField - kImageBase);
  uint16_t text = fileWord(executable, block + block::textLength);
  auto table = static_cast<uint16_t>(2 * fileWord(executable, block + block::entryCount));
  return {executable.size(), text, table};
}

void printStep(const char* what, const KeyStep& step) {
  std::printf("%-28s %8llu instructions, %5llu cells", what,
              static_cast<unsigned long long>(step.instructions),
              static_cast<unsigned long long>(step.cellsWritten));
  if (step.cellsWritten != 0) {
    std::printf(", %.1f per cell",
                static_cast<double>(step.instructions) / static_cast<double>(step.cellsWritten));
  }
  std::printf("\n");
}

void printCosts(const std::vector<uint8_t>& executable) {
  Overhead o = overheadOf(executable);
  std::printf("%-28s %8zu bytes (file %zu - text %u - line table %u)\n", "overhead",
              o.file - o.text - o.table, o.file, o.text, o.table);
  RunProfile profile = profileInEmulator(executable, parseKeyScript("Down PgDn"));
  if (profile.steps.size() < 3) throw std::runtime_error("the viewer read fewer than 3 keys");
  printStep("first page", profile.steps[0]);
  printStep("Down", profile.steps[1]);
  printStep("PgDn", profile.steps[2]);
}

void printStackDepth(const std::vector<uint8_t>& executable) {
  size_t deepest = 0;
  for (const char* script : kDeepScripts) {
    size_t depth = runInEmulator(executable, parseKeyScript(script)).stackDepth;
    std::printf("stack %4zu bytes: %s\n", depth, script);
    if (depth > deepest) deepest = depth;
  }
  std::printf("%-28s %8zu bytes of a %u-byte reserve\n", "deepest stack use", deepest,
              kStackReserve);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: size_profile DOCUMENT\n");
    return 2;
  }
  try {
    std::vector<uint8_t> executable = buildFromText(readWholeFile(argv[1]), argv[1], {});
    printCosts(executable);
    printStackDepth(executable);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "size_profile: %s\n", e.what());
    return 1;
  }
  return 0;
}
