// Every scenario file, run in the host build, in the real executable under the CPU emulator,
// in its packed form there, and in the large layout's executable there and in the host
// build: all five must show what the file expects, cell for cell, and bit 7 of a colour as
// a bright background where the document is built for that.
//
// MERVALO_UPDATE_SCENARIOS=1 rewrites each file's expectation from the host build, for a
// new scenario; read the result by eye before it is committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "converter/executable.h"
#include "converter/packing.h"
#include "platform/host/key_script.h"
#include "tests/scenarios/scenario.h"
#include "tests/support/runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScenarios = MERVALO_SCENARIO_DIR;
const fs::path kFixtures = MERVALO_FIXTURE_DIR;

enum class Build { host, realMode, packed, large, largeHost };

struct Case {
  std::string file;
  Build build;
};

std::vector<Case> allCases() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kScenarios)) {
    if (entry.path().extension() == ".scn") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  std::vector<Case> cases;
  for (const std::string& file : files) {
    cases.push_back({file, Build::host});
    cases.push_back({file, Build::realMode});
    cases.push_back({file, Build::packed});
    cases.push_back({file, Build::large});
    cases.push_back({file, Build::largeHost});
  }
  return cases;
}

// The DOS drive as the scenario has it before the run.
MemoryFileSink driveBefore(const Scenario& scenario) {
  MemoryFileSink drive;
  for (const auto& [name, bytes] : scenario.filesBefore) drive.putFile(name, bytes);
  for (const std::string& name : scenario.createRefused) drive.refuseCreate(name);
  return drive;
}

const char* buildSuffix(Build build) {
  switch (build) {
    case Build::host:
      return "_host";
    case Build::realMode:
      return "_realmode";
    case Build::packed:
      return "_packed";
    case Build::large:
      return "_large";
    case Build::largeHost:
      return "_large_host";
  }
  return "";
}

class ScenarioTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScenarioTest, ShowsTheExpectedScreenAndFiles) {
  const Case& c = GetParam();
  Scenario scenario = readScenario((kScenarios / c.file).string());
  bool large = c.build == Build::large || c.build == Build::largeHost;
  std::vector<uint8_t> executable = scenarioExecutable(scenario, kFixtures.string(), large);
  if (c.build == Build::packed) executable = packExecutable(executable);
  bool bright = std::count(scenario.build.begin(), scenario.build.end(), "--bright-backgrounds");
  if (large) {
    ASSERT_EQ(viewerKindOf(executable),
              bright ? ViewerKind::largeBrightBackgrounds : ViewerKind::large)
        << "not the large layout's viewer";
  }
  std::vector<uint16_t> keys = parseKeyScript(scenario.keys);
  bool onHost = c.build == Build::host || c.build == Build::largeHost;
  RunResult result = onHost ? runOnHost(executable, keys, driveBefore(scenario))
                            : runInEmulator(executable, keys, driveBefore(scenario));
  EXPECT_TRUE(result.ended) << "the viewer did not end";
  DriveContents drive{result.files, result.printed};
  if (c.build == Build::host && std::getenv("MERVALO_UPDATE_SCENARIOS") != nullptr) {
    std::ofstream(kScenarios / c.file) << formatScenario(scenario, result.screen(), drive);
    return;
  }
  // Under the emulator only the viewer's own BIOS call turns blinking off.
  EXPECT_EQ(result.screen().blink(), !bright) << "bit 7 of a colour blinks";
  std::string differences = compareScreen(scenario, result.screen());
  EXPECT_TRUE(differences.empty()) << c.file << "\n" << differences;
  std::string fileDifferences = compareDrive(scenario, drive);
  EXPECT_TRUE(fileDifferences.empty()) << c.file << "\n" << fileDifferences;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScenarioTest, ::testing::ValuesIn(allCases()), [](const auto& test) {
      std::string name = test.param.file.substr(0, test.param.file.size() - 4);
      std::replace_if(
          name.begin(), name.end(),
          [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name + buildSuffix(test.param.build);
    });

}  // namespace
