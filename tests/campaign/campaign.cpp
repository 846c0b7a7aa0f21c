// The differential campaign: random documents and key scripts, each run in the host build
// and as the real executable under the CPU emulator; the two must agree. A mismatch is
// shrunk and kept as a scenario file (and its document as a fixture) in the findings
// directory, ready to be checked and moved into tests/.
//
//   campaign --seed FIRST --runs N [--findings DIR]
//
// Prints "campaign: M of N runs matched" and exits 1 when any did not.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/host/key_script.h"
#include "tests/campaign/differential.h"
#include "tests/scenarios/scenario.h"
#include "tests/support/runs.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  uint64_t seed = 1;
  uint64_t runs = 100;
  fs::path findings = "campaign-findings";
};

Options parse(int argc, char** argv) {
  Options options;
  for (int k = 1; k + 1 < argc; k += 2) {
    std::string name = argv[k];
    std::string value = argv[k + 1];
    if (name == "--seed") {
      options.seed = std::stoull(value);
    } else if (name == "--runs") {
      options.runs = std::stoull(value);
    } else if (name == "--findings") {
      options.findings = value;
    } else {
      std::cerr << "usage: campaign --seed FIRST --runs N [--findings DIR]\n";
      std::exit(2);
    }
  }
  return options;
}

// The document as a UTF-8 fixture that the converter turns back into the very same bytes:
// control bytes as themselves, the rest as their code page 437 glyphs.
std::string fixtureText(const CampaignCase& k) {
  std::string text;
  for (const std::string& line : k.lines) {
    for (char c : line) {
      auto byte = static_cast<uint8_t>(c);
      if (byte < 0x20 || byte == 0x7F) {
        text += c;
      } else {
        appendUtf8(text, cp437Glyph(byte));
      }
    }
    text += "\n";
  }
  return text;
}

// Keeps the shrunk case as tests/fixtures and tests/scenarios would hold it; the title is
// the fixture's name, as in every scenario.
void keep(CampaignCase k, const std::string& difference, const fs::path& dir) {
  fs::create_directories(dir);
  std::string name = "campaign_" + std::to_string(k.seed);
  k.title = name + ".txt";
  std::vector<uint8_t> executable = executableOf(k);
  std::string stillDiffers = runBoth(k, executable);
  std::ofstream(dir / (name + ".txt"), std::ios::binary) << fixtureText(k);
  Scenario scenario;
  scenario.comment = {"Found by the differential campaign (seed " + std::to_string(k.seed) +
                          "): the host build and the real executable",
                      "disagreed here. Check the expected screen, the host's, by eye."};
  if (stillDiffers.empty()) scenario.comment.push_back("(With this title they agree.)");
  scenario.document = name + ".txt";
  scenario.keys = k.scriptText();
  RunResult host = runOnHost(executable, parseKeyScript(scenario.keys));
  std::ofstream(dir / (name + ".scn"))
      << formatScenario(scenario, host.screen(), DriveContents{host.files, host.printed});
  std::ofstream(dir / (name + ".diff")) << difference << "\nafter shrinking:\n" << stillDiffers;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  uint64_t matched = 0;
  for (uint64_t seed = options.seed; seed < options.seed + options.runs; ++seed) {
    CampaignCase k = makeCase(seed);
    std::vector<uint8_t> executable = executableOf(k);
    std::string difference = runBoth(k, executable);
    if (difference.empty()) {
      ++matched;
      continue;
    }
    std::cout << "seed " << seed << ": the builds disagree\n" << difference;
    CampaignCase small = shrink(k);
    std::cout << "shrunk to " << small.script.size() << " script items and " << small.lines.size()
              << " lines: " << small.scriptText() << "\n";
    keep(small, difference, options.findings);
  }
  std::cout << "campaign: " << matched << " of " << options.runs << " runs matched\n";
  return matched == options.runs ? 0 : 1;
}
