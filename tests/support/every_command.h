// Every command of the viewer run on a loaded executable, and what a reader sees of it: for
// the tests that change a file's bytes and walk whatever layout the loader still accepts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/host/host_segment.h"
#include "platform/host/key_script.h"
#include "tests/support/cells.h"
#include "tests/support/runs.h"

// Each of the viewer's fourteen commands, as a reader presses them: the four arrows, PgDn and
// PgUp, End and Home, F with a text and C to find it again, N with a line number, the ten
// bookmark keys, T writing the text to a file, and Esc, which ends the viewer.
inline const std::vector<uint16_t>& everyCommandKeys() {
  static const std::vector<uint16_t> keys =
      parseKeyScript(R"(Down Right Left Up PgDn PgUp End Home F "b" Enter C N "2" Enter )"
                     R"(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 T "WALK.TXT" Enter Esc)");
  return keys;
}

// Runs every command on `file` in the host build, where the loader took it into `loaded`
// with its title field at `title`: Esc ends the viewer with the title on the top row, and T
// has written the text as the file stores it.
inline void expectEveryCommandWalks(std::span<const uint8_t> file, const Segment& loaded,
                                    Pos title) {
  RunResult run = runOnHost(file, everyCommandKeys());
  EXPECT_FALSE(run.waitingScreen) << "the viewer was still waiting for a key after Esc";
  std::string titleField;
  std::string shown;
  std::vector<uint8_t> attributes;
  for (uint8_t column = 0; column < kScreenColumns; ++column) {
    titleField += static_cast<char>(loaded.byte(static_cast<Pos>(title + column)));
    shown += static_cast<char>(run.endScreen.cell(0, column).character);
    attributes.push_back(run.endScreen.cell(0, column).attribute);
  }
  EXPECT_EQ(escaped(shown), escaped(titleField)) << "the title row";
  EXPECT_EQ(attributes, attributeRuns("0F*80")) << "the title row's colours";
  Pos text = static_cast<Pos>(title + block::text);
  std::string stored;
  for (uint16_t k = 0; k < loaded.word(static_cast<Pos>(title + block::textLength)); ++k) {
    stored += static_cast<char>(loaded.byte(static_cast<Pos>(text + k)));
  }
  ASSERT_EQ(run.files.count("WALK.TXT"), 1u) << "T wrote no file";
  const std::vector<uint8_t>& written = run.files.at("WALK.TXT");
  EXPECT_EQ(escaped(std::string(written.begin(), written.end())), escaped(stored));
}
