// Writes the seed corpus of the fuzz targets from the test fixtures and the scenario files:
// the executables the converter makes of the fixtures, standard, packed and, of the short
// ones, large and large packed, and a packed large one whose text runs past 64 KiB (reader), the
// fixtures with options and the converter's worst inputs (converter), the fixtures compressed
// (ZX0 decoder), the scenarios' key scripts (key-script parser), and each scenario's document
// with its keys (viewer).
//
//   make_corpus FIXTURE_DIR SCENARIO_DIR CORPUS_DIR
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/open_document.h"
#include "converter/packing.h"
#include "converter/zx0.h"
#include "platform/host/file_reading.h"
#include "platform/host/key_script.h"
#include "tests/fuzz/viewer_input.h"
#include "tests/support/worst_inputs.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, std::span<const uint8_t> bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<fs::path> filesIn(const fs::path& dir, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (extension.empty() || entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The "document:" and "keys:" lines of a scenario file.
std::pair<std::string, std::string> scenarioOf(const fs::path& file) {
  std::ifstream in(file);
  std::string document;
  std::string keys;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("document: ", 0) == 0) document = line.substr(10);
    if (line.rfind("keys:", 0) == 0) keys = line.size() > 6 ? line.substr(6) : "";
  }
  return {document, keys};
}

// The converter's input: its options byte (bit 6 --ansi, bits 4 and 5 the character set),
// no title, then the case.
std::vector<uint8_t> converterInput(const WorstInput& input) {
  uint8_t flags = fs::path(input.fileName).extension() == ".ans" ? 0x40 : 0;
  if (input.characterSet == "WINDOWS-1252") flags |= 0x20;
  if (input.characterSet == "UTF-16") flags |= 0x30;
  std::vector<uint8_t> bytes{flags, 0};
  bytes.insert(bytes.end(), input.bytes.begin(), input.bytes.end());
  return bytes;
}

std::string seedName(const std::string& name) {
  std::string seed = "worst-";
  for (char c : name) seed += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_corpus FIXTURE_DIR SCENARIO_DIR CORPUS_DIR\n", stderr);
    return 2;
  }
  fs::path fixtures = argv[1];
  fs::path scenarios = argv[2];
  fs::path corpus = argv[3];
  for (const fs::path& fixture : filesIn(fixtures, ".txt")) {
    std::string name = fixture.stem().string();
    std::vector<uint8_t> text =
        readFileLimited(fixture.string(), documentInputLimit(), documentInputWhat());
    std::vector<uint8_t> executable =
        openDocument(text, fixture.filename().string(), {}, Opening::build).executable;
    put(corpus / "reader" / name, executable);
    put(corpus / "reader" / (name + "-packed"), packExecutable(executable));
    // The large layout's reader, kept to short texts so that a seed stays small.
    if (text.size() <= 4096) {
      DocumentOptions large;
      large.large = true;
      std::vector<uint8_t> largeExecutable =
          openDocument(text, fixture.filename().string(), large, Opening::build).executable;
      put(corpus / "reader" / (name + "-large"), largeExecutable);
      put(corpus / "reader" / (name + "-large-packed"), packExecutable(largeExecutable));
    }
    if (!text.empty()) {
      put(corpus / "zx0" / name, zx0Compress(text));
      put(corpus / "zx0" / (name + "-paired"), zx0CompressPaired(text));
    }
    for (uint8_t flags : {0, 1, 2, 8, 0x80}) {
      std::vector<uint8_t> input{flags, 5, 'T', 'i', 't', 'l', 'e'};
      input.insert(input.end(), text.begin(), text.end());
      put(corpus / "converter" / (name + "-" + std::to_string(flags)), input);
    }
  }
  for (const fs::path& fixture : filesIn(fixtures, ".ans")) {
    std::vector<uint8_t> art =
        readFileLimited(fixture.string(), documentInputLimit(), "a document");
    art.insert(art.begin(), {0x40, 0});
    put(corpus / "converter" / (fixture.stem().string() + "-ansi"), art);
  }
  // Packed, a text past the segment's first 64 KiB is a few KiB: its unpacker's far moves and
  // 32-bit line table in one seed.
  std::string pastSegment;
  for (int n = 1; n <= 2000; ++n)
    pastSegment += "line " + std::to_string(n) + " of 2000, of a text that runs past 64 KiB\n";
  put(corpus / "reader" / "past_segment-large-packed",
      packExecutable(
          openDocument(bytesOf(pastSegment), "past.txt", {}, Opening::build).executable));
  for (const WorstInput& input : worstInputs(documentInputLimit())) {
    put(corpus / "converter" / seedName(input.name), converterInput(input));
  }
  for (const fs::path& file : filesIn(scenarios, ".scn")) {
    auto [document, keys] = scenarioOf(file);
    std::string name = file.stem().string();
    put(corpus / "key_script" / name, bytesOf(keys));
    std::vector<uint8_t> text =
        readFileLimited((fixtures / document).string(), documentInputLimit(), documentInputWhat());
    if (text.size() > 0xFFFF) continue;
    put(corpus / "viewer" / name, encodeViewerInput(text, 1, parseKeyScript(keys)));
  }
  return 0;
}
