// The terminal writer's bytes over many sessions: the differential campaign's random
// documents and key scripts, each shown on an 80 x 25 terminal of each type, every update
// checked cell for cell in the emulated terminal the tests use. Prints the bytes and updates
// per type; exits with 1 if any update showed something else than the viewer's screen.
//
//   terminal_output [--seeds N] [--term NAME]...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/campaign/differential.h"
#include "tests/campaign/generator.h"
#include "tests/terminal/checked_terminal.h"

int main(int argc, char** argv) {
  uint64_t seeds = 200;
  std::vector<std::string> terms;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (arg == "--seeds" && k + 1 < argc) {
      seeds = std::strtoull(argv[++k], nullptr, 10);
    } else if (arg == "--term" && k + 1 < argc) {
      terms.emplace_back(argv[++k]);
    } else {
      std::fprintf(stderr, "usage: terminal_output [--seeds N] [--term NAME]...\n");
      return 2;
    }
  }
  if (terms.empty()) terms = {"xterm-256color", "screen-256color", "linux", "vt100"};
  std::vector<CampaignCase> cases;
  std::vector<std::vector<uint8_t>> executables;
  for (uint64_t seed = 1; seed <= seeds; ++seed) {
    cases.push_back(makeCase(seed));
    executables.push_back(executableOf(cases.back()));
  }
  std::printf("| terminal type | bytes | updates | bytes an update |\n|---|---:|---:|---:|\n");
  int status = 0;
  for (const std::string& term : terms) {
    size_t bytes = 0;
    size_t updates = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
      CheckedRun run;
      run.term = term;
      run.executable = executables[k];
      run.keys = cases[k].keys();
      CheckedResult result = runChecked(run);
      bytes += result.bytes;
      updates += result.updates;
      if (!result.failure.empty()) {
        std::fprintf(stderr, "%s, seed %zu: %s\n", term.c_str(), k + 1, result.failure.c_str());
        status = 1;
      }
    }
    std::printf("| %s | %zu | %zu | %.1f |\n", term.c_str(), bytes, updates,
                updates == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(updates));
  }
  return status;
}
