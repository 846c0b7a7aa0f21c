// Every scenario file under DOSBox's BIOS and DOS, in the standard executable and in the large
// layout's: each key script must leave the screen, attributes and cursor the file expects,
// its files and printer output, and the very run the host build gives; and the two layouts
// must give the same run. The files a scenario has on its drive before the run are put in
// the run's directory, and PRNCAP refuses the create of the name a scenario's drive refuses.
// All the runs share one DOSBox start.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/key_script.h"
#include "tests/dosbox/dosbox_viewer.h"
#include "tests/scenarios/scenario.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = MERVALO_FIXTURE_DIR;
const fs::path kScenarios = MERVALO_SCENARIO_DIR;

// Every scenario file, by name.
std::vector<Scenario> scenariosForDosbox() {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(kScenarios)) {
    if (entry.path().extension() == ".scn") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Scenario> scenarios;
  for (const fs::path& path : paths) {
    scenarios.push_back(readScenario(path.string()));
  }
  return scenarios;
}

// What a DOSBox run left on its drive, as a scenario names it: files, and printer ports.
DriveContents driveOf(const ViewerScreens& run) {
  DriveContents drive;
  for (const auto& [name, bytes] : run.written) {
    bool port = name == "LPT1" || name == "LPT2";
    (port ? drive.printed : drive.files)[name] = bytes;
  }
  return drive;
}

void expectAsTheFileSays(const Scenario& scenario, const ViewerScreens& run) {
  const CellScreen& shown = run.waiting ? *run.waiting : run.ended;
  std::string differences = compareScreen(scenario, shown);
  EXPECT_TRUE(differences.empty()) << differences;
  std::string fileDifferences = compareDrive(scenario, driveOf(run));
  EXPECT_TRUE(fileDifferences.empty()) << fileDifferences;
}

TEST(ScenarioFilesUnderDosbox, ShowWhatTheyExpectInBothLayouts) {
  std::vector<Scenario> scenarios = scenariosForDosbox();
  ASSERT_FALSE(scenarios.empty()) << "no scenario files in " << kScenarios;
  std::vector<ViewerRun> runs;
  for (const Scenario& scenario : scenarios) {
    ASSERT_LE(scenario.createRefused.size(), 1u)
        << scenario.path << ": PRNCAP refuses the create of one name, no more";
    std::string refused = scenario.createRefused.empty() ? "" : scenario.createRefused.front();
    std::vector<uint16_t> keys = parseKeyScript(scenario.keys);
    for (bool large : {false, true}) {
      runs.push_back({scenarioExecutable(scenario, kFixtures.string(), large), keys,
                      scenario.filesBefore, refused});
    }
  }
  std::vector<ViewerScreens> dosbox = runUnderDosbox(runs);
  ASSERT_EQ(dosbox.size(), runs.size());
  for (size_t k = 0; k < scenarios.size(); ++k) {
    const Scenario& scenario = scenarios[k];
    SCOPED_TRACE(fs::path(scenario.path).filename().string());
    const ViewerScreens& standard = dosbox[2 * k];
    const ViewerScreens& large = dosbox[2 * k + 1];
    {
      SCOPED_TRACE("standard layout");
      expectAsTheFileSays(scenario, standard);
      expectSameRun(hostScreens(runs[2 * k]), standard);
    }
    {
      SCOPED_TRACE("large layout");
      expectAsTheFileSays(scenario, large);
      expectSameRun(standard, large, "standard", "large");
    }
  }
}

}  // namespace
