// The terminal writer against an emulated terminal of each type: after every key of random
// documents and key scripts (with resizes and outside writes between keys), the terminal
// shows the viewer's cells, its cursor and, on 24 rows, its title. The types cover scroll
// regions or none, insert and delete character or none, erasing in colour (bce) or not,
// 16, 8 or no colours, and wrapping at once or at the next character.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/campaign/differential.h"
#include "tests/campaign/generator.h"
#include "tests/terminal/checked_terminal.h"

namespace {

const std::vector<TerminalGeometry> kGeometries = {
    {25, 80, {0, 25}},   // the PC screen whole
    {24, 80, {1, 24}},   // rows 1-24, the title in the window title
    {30, 100, {0, 25}},  // a larger terminal: the rest stays blank
    {25, 80, {1, 24}},   // rows 1-24 asked for on 25 rows
    {26, 80, {0, 25}},   // one row more than the screen
};

constexpr uint64_t kSeeds = 40;

class TerminalWriter : public ::testing::TestWithParam<std::string> {};

TEST_P(TerminalWriter, ShowsTheViewersCellsAfterEveryKey) {
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    CampaignCase k = makeCase(seed);
    CheckedRun run;
    run.term = GetParam();
    run.highBit = seed % 2 == 0 ? HighBit::blink : HighBit::brightBackground;
    run.executable = executableOf(k);
    run.keys = k.keys();
    run.geometries = kGeometries;
    std::rotate(run.geometries.begin(), run.geometries.begin() + seed % kGeometries.size(),
                run.geometries.end());
    run.eventPercent = 5;
    run.eventSeed = seed;
    CheckedResult result = runChecked(run);
    ASSERT_EQ(result.failure, "") << "seed " << seed << ", keys: " << k.scriptText();
  }
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalWriter,
                         ::testing::Values("xterm-256color", "screen-256color",
                                           "screen-256color-bce", "tmux-256color", "linux",
                                           "rxvt-unicode-256color", "xterm-color", "vt100", "vt220",
                                           "ansi", "pcansi"),
                         [](const auto& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
