// The large layout's costs under the CPU emulator the tests use: the large images' sizes (as
// they are and with bright backgrounds) beside the standard ones', and the instructions the
// viewer's own code executes on a document of about 400 KB for End, PgDn, a search that runs
// through the whole text without a hit (for a text whose first two bytes are rare and for one
// whose first two are the commonest pair), a search whose one hit is in the last line, a
// search again that goes round the whole text to the first line, one before any search, and
// Go to line 9999, with what they would take on a 386SX-16 at 4.5 cycles an instruction (the
// BIOS and DOS are the emulator's, so none of theirs count); a search through a document of
// ruled lines for a text that begins as the rules do; then the packed executable's
// size against the large one's and gzip -9's, and the instructions its unpacker takes to
// restore the image, as the first key read comes that much later.
//
//   large_profile [DOCUMENT]      default: 10,000 generated lines of words, about 400 KB
//   large_profile --write-document PATH
//                                 writes the generated document to PATH instead, for the
//                                 other benchmarks of a 400 KB document (bench/page --large)
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/document_input.h"
#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/packing.h"
#include "converter/packing_large.h"
#include "converter/text_conversion.h"
#include "platform/host/key_script.h"
#include "tests/support/runs.h"

namespace {

constexpr double kCyclesPerInstruction = 4.5;
constexpr double kClockHz = 16e6;

const char* const kWords[] = {
    "the",  "of",   "and", "to",   "a",   "in",   "is",    "that",  "for",   "it",  "as",   "was",
    "with", "be",   "by",  "on",   "not", "he",   "this",  "are",   "or",    "his", "from", "which",
    "but",  "have", "an",  "they", "you", "were", "there", "would", "their", "we",  "been"};

// Lines of random words (a fixed seed), 30 to 50 bytes each with the LF.
std::string generatedDocument() {
  std::mt19937 random(5);
  std::string text;
  for (int line = 0; line < 10'000; ++line) {
    std::string words;
    size_t length = 29 + random() % 21;
    while (words.size() < length) {
      if (!words.empty()) words += ' ';
      words += kWords[random() % (sizeof kWords / sizeof *kWords)];
    }
    text += words + "\n";
  }
  return text;
}

// Ruled lines: 10,000 lines, each of 40 '=' but every 50th, which names a section, so that
// a text beginning with "==" fits the start of almost every position of the document.
std::string ruledDocument() {
  std::string text;
  for (int line = 0; line < 10'000; ++line) {
    text += line % 50 == 0 ? "section " + std::to_string(line / 50) : std::string(40, '=');
    text += '\n';
  }
  return text;
}

struct Measure {
  std::string what;
  std::string keys;
};

// The first `length` bytes of line `index` (its LF not among them), checked to stand only
// once in the document, so that a search for them finds that line alone.
std::string uniqueLineText(const std::vector<uint8_t>& input, size_t index, size_t length) {
  std::string text(input.begin(), input.end());
  size_t start = 0;
  for (size_t k = 0; k < index; ++k) start = text.find('\n', start) + 1;
  std::string line = text.substr(start, std::min(length, text.find('\n', start) - start));
  if (text.find(line) != start || text.find(line, start + 1) != std::string::npos) {
    throw std::runtime_error("\"" + line + "\" stands more than once in the document");
  }
  return line;
}

// `text` itself, checked to stand nowhere in the document in either case.
std::string absentText(const std::vector<uint8_t>& input, std::string text) {
  auto same = [](uint8_t a, char b) { return std::tolower(a) == std::tolower(b); };
  if (std::search(input.begin(), input.end(), text.begin(), text.end(), same) != input.end()) {
    throw std::runtime_error("\"" + text + "\" stands in the document");
  }
  return text;
}

size_t lineCount(const std::vector<uint8_t>& input) {
  return static_cast<size_t>(std::count(input.begin(), input.end(), '\n'));
}

void printMeasure(const std::vector<uint8_t>& executable, const Measure& m) {
  std::vector<uint16_t> keys = parseKeyScript(m.keys);
  RunProfile profile = profileInEmulator(executable, keys);
  // The step from the read of the script's last key to the next read: the command's work.
  uint64_t instructions = profile.steps.at(keys.size()).instructions;
  double seconds = static_cast<double>(instructions) * kCyclesPerInstruction / kClockHz;
  std::printf("%-34s %10llu instructions, %6.2f s on a 386SX-16\n", m.what.c_str(),
              static_cast<unsigned long long>(instructions), seconds);
}

// A search through the ruled document for a text that begins as its rules do and stands
// nowhere in it: each position fits the text's first two bytes.
void printRuled() {
  std::string ruled = ruledDocument();
  std::vector<uint8_t> input(ruled.begin(), ruled.end());
  std::vector<uint8_t> text = convertDocument(input, {InputEncoding::utf8});
  std::vector<uint8_t> executable =
      buildExecutable(text, makeTitleField("RULED"), ViewerKind::large);
  std::printf("%-34s %10zu bytes of text, %zu bytes the executable\n", "ruled document",
              text.size(), executable.size());
  printMeasure(executable,
               {"search in ruled lines, no hit", "F \"" + absentText(input, "==x") + "\" Enter"});
}

// What gzip -9 makes of `bytes`, in bytes.
size_t gzipSize(const std::vector<uint8_t>& bytes) {
  char path[] = "/tmp/large_profile_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write a temporary file");
  }
  close(fd);
  std::string command = std::string("gzip -9 -c ") + path + " | wc -c";
  FILE* pipe = popen(command.c_str(), "r");
  size_t size = 0;
  if (pipe == nullptr || std::fscanf(pipe, "%zu", &size) != 1) size = 0;
  if (pipe != nullptr) pclose(pipe);
  std::remove(path);
  return size;
}

// The packed executable's sizes, and its unpacker's instructions: the difference of the runs
// up to the first key read, in which everything else is the same.
void printPacked(const std::vector<uint8_t>& executable) {
  std::vector<uint8_t> packed = packExecutable(executable);
  std::printf("%-34s %10zu bytes\n", "large executable", executable.size());
  std::printf("%-34s %10zu bytes\n", "packed", packed.size());
  std::printf("%-34s %10zu bytes\n", "gzip -9 of the large executable", gzipSize(executable));
  std::printf("%-34s %10zu bytes, packed %zu\n", "memory DOS must have free",
              kImageBase + executable.size() - kHeaderSize, memoryAskedFor(packed));
  uint64_t unpacked = profileInEmulator(executable, {}).steps.at(0).instructions;
  uint64_t withUnpacking = profileInEmulator(packed, {}).steps.at(0).instructions;
  uint64_t instructions = withUnpacking - unpacked;
  size_t restored = executable.size() - kHeaderSize -
                    (unpackExecutable(packed)->layout.restoredFrom - kImageBase);
  double seconds = static_cast<double>(instructions) * kCyclesPerInstruction / kClockHz;
  std::printf("%-34s %10llu instructions, %.2f a byte of %zu restored, %6.2f s on a 386SX-16\n",
              "unpacking", static_cast<unsigned long long>(instructions),
              static_cast<double>(instructions) / static_cast<double>(restored), restored, seconds);
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc == 3 && std::string(argv[1]) == "--write-document") {
    std::ofstream(argv[2], std::ios::binary) << generatedDocument();
    return 0;
  }
  std::vector<uint8_t> input;
  if (argc > 1) {
    input = readDocumentFile(argv[1]);
  } else {
    std::string text = generatedDocument();
    input.assign(text.begin(), text.end());
  }
  std::vector<uint8_t> text = convertDocument(input, {InputEncoding::utf8});
  std::vector<uint8_t> executable =
      buildExecutable(text, makeTitleField("LARGE"), ViewerKind::large);
  std::printf("%-34s %10zu bytes\n", "standard image", viewerImage().bytes.size());
  std::printf("%-34s %10zu bytes\n", "standard image, bright backgrounds",
              brightBackgroundsViewerImage().bytes.size());
  std::printf("%-34s %10zu bytes (of which %u of stack)\n", "large image",
              largeViewerImage().bytes.size(), unsigned{kLargeStackReserve});
  std::printf("%-34s %10zu bytes (of which %u of stack)\n", "large image, bright backgrounds",
              largeBrightBackgroundsViewerImage().bytes.size(), unsigned{kLargeStackReserve});
  std::printf("%-34s %10zu bytes of text, %zu bytes the executable\n", "document", text.size(),
              executable.size());
  // Search texts of 30 bytes at most: the field takes 63, and no hyphen or quote needs care.
  std::string firstLine = uniqueLineText(input, 0, 30);
  std::string lastLine = uniqueLineText(input, lineCount(input) - 1, 30);
  std::printf("%-34s \"%s\", \"%s\"\n", "first and last line searched for", firstLine.c_str(),
              lastLine.c_str());
  const Measure measures[] = {
      {"End", "End"},
      {"PgDn", "PgDn"},
      {"PgDn at the end", "End PgUp PgDn"},
      {"search without a hit", "F \"" + absentText(input, "no such text anywhere") + "\" Enter"},
      // "th", as in "the", "that", "there" and "this", begins more words of the document
      // than any other pair: the loop stops at each.
      {"the same, the text's start common",
       "F \"" + absentText(input, "there were none") + "\" Enter"},
      {"search, the one hit the last line", "F \"" + lastLine + "\" Enter"},
      {"search again round to the 1st line", "F \"" + firstLine + "\" Enter C"},
      // With no text searched for yet, the empty field looks for a zero byte.
      {"search again before any search", "C"},
      {"Go to line 9999", R"(N "9999" Enter)"},
  };
  for (const Measure& m : measures) printMeasure(executable, m);
  printRuled();
  printPacked(executable);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "large_profile: %s\n", error.what());
  return 1;
}
