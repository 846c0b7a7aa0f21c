// The real executable's costs on one document, measured under the CPU emulator the tests
// use: the viewer's overhead in the file, the instructions the viewer's own code executes for
// the first page, a Down and a PgDn (the BIOS and DOS are the emulator's, so none of theirs
// count), and the deepest stack use over runs that take every command down its deepest path.
//
//   size_profile DOCUMENT
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/document_input.h"
#include "converter/executable.h"
#include "converter/open_document.h"
#include "converter/packing.h"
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

size_t deepestStackUse(const std::vector<uint8_t>& executable, bool print) {
  size_t deepest = 0;
  for (const char* script : kDeepScripts) {
    size_t depth = runInEmulator(executable, parseKeyScript(script)).stackDepth;
    if (print) std::printf("stack %4zu bytes: %s\n", depth, script);
    deepest = std::max(deepest, depth);
  }
  return deepest;
}

void printStackDepth(const std::vector<uint8_t>& executable) {
  std::printf("%-28s %8zu bytes of a %u-byte reserve\n", "deepest stack use",
              deepestStackUse(executable, true), kStackReserve);
}

// The median time of building the packed executable of `text`, in milliseconds.
double packMilliseconds(const std::vector<uint8_t>& text, const char* name) {
  std::vector<double> times;
  for (int run = 0; run < 9; ++run) {
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> packed =
        packExecutable(openDocument(text, name, {}, Opening::build).executable);
    auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The instructions from the start to the first key read, beyond those of the standard
// executable: what unpacking costs, before the same first page.
uint64_t unpackingInstructions(const std::vector<uint8_t>& standard,
                               const std::vector<uint8_t>& packed) {
  uint64_t plain = profileInEmulator(standard, {}).steps.at(0).instructions;
  return profileInEmulator(packed, {}).steps.at(0).instructions - plain;
}

// The bytes `gzip -9` makes of `bytes`, without a file name in its header.
size_t gzipSize(std::span<const uint8_t> bytes) {
  char path[] = "/tmp/size_profile-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("no temporary file for gzip");
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  std::string command = std::string("gzip -9nc < ") + path + " | wc -c";
  FILE* pipe = written ? popen(command.c_str(), "r") : nullptr;
  size_t size = 0;
  bool read = pipe != nullptr && std::fscanf(pipe, "%zu", &size) == 1;
  if (pipe != nullptr) pclose(pipe);
  unlink(path);
  if (!read) throw std::runtime_error("gzip did not run");
  return size;
}

void printPacking(const char* path) {
  std::vector<uint8_t> text = readDocumentFile(path);
  std::vector<uint8_t> standard = openDocument(text, path, {}, Opening::build).executable;
  std::vector<uint8_t> packed = packExecutable(standard);
  PackedLayout layout = unpackExecutable(packed)->layout;
  size_t restored = layout.imageSize - (layout.start - kImageBase);
  uint64_t instructions = unpackingInstructions(standard, packed);
  std::printf("%s\n", path);
  std::printf("  %-34s %8zu bytes\n", "standard executable", standard.size());
  std::printf("  %-34s %8zu bytes (%.1f%%), stream %zu bytes\n", "packed executable", packed.size(),
              100.0 * static_cast<double>(packed.size()) / static_cast<double>(standard.size()),
              layout.streamSize);
  // gzip against the stream: the same image behind the banner, and the same bytes around it
  // (header, stub, banner, unpacker).
  size_t around = packed.size() - layout.streamSize;
  size_t gzip = gzipSize(std::span(standard).subspan(kHeaderSize + (layout.start - kImageBase)));
  std::printf("  %-34s %8zu bytes (%zu + %zu around it): packed is %.1f%% of it\n",
              "gzip -9 of the same image", gzip + around, gzip, around,
              100.0 * static_cast<double>(packed.size()) / static_cast<double>(gzip + around));
  std::printf("  %-34s %8.1f ms (median of 9)\n", "build and pack", packMilliseconds(text, path));
  std::printf("  %-34s %8llu instructions for %zu bytes: %.2f a byte\n", "unpacking",
              static_cast<unsigned long long>(instructions), restored,
              static_cast<double>(instructions) / static_cast<double>(restored));
  std::printf("  %-34s %8llu instructions standard, %llu packed\n",
              "until an 8086 hears of the 386",
              static_cast<unsigned long long>(
                  runOnOlderProcessor(standard, OlderProcessor::i8086).instructionsBeforeOutput),
              static_cast<unsigned long long>(
                  runOnOlderProcessor(packed, OlderProcessor::i8086).instructionsBeforeOutput));
  std::printf("  %-34s %8zu bytes standard, %zu packed\n", "deepest stack use",
              deepestStackUse(standard, false), deepestStackUse(packed, false));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--packing") == 0) {
    try {
      for (int k = 2; k < argc; ++k) printPacking(argv[k]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "size_profile: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: size_profile DOCUMENT | --packing DOCUMENT...\n");
    return 2;
  }
  try {
    std::vector<uint8_t> executable =
        openDocument(readDocumentFile(argv[1]), argv[1], {}, Opening::build).executable;
    printCosts(executable);
    printStackDepth(executable);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "size_profile: %s\n", e.what());
    return 1;
  }
  return 0;
}
