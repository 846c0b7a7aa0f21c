// Scenario files: a document, a key script and the screen the user must see afterwards.
//
//   # What the scenario shows, in a sentence or two.
//   document: lines32.txt           (in tests/fixtures; the title is the file's name)
//   keys: Down Down N "12" Enter    (a key script, as `mervalo screen --keys` reads it)
//   screen:
//   |...80 glyphs...|               (25 rows, code page 437 shown as UTF-8)
//   attributes:
//   |...80 legend letters...|       (25 rows)
//   legend: .=07 W=0F b=1F          (what each letter stands for)
//   cursor: 24 79
//
// The screen is the one when the viewer first asks for a key beyond the script, or when
// it ends, whichever comes first.
#pragma once

#include <string>
#include <vector>

#include "platform/host/cell_screen.h"

struct Scenario {
  std::string path;
  std::vector<std::string> comment;  // the leading "#" lines, without "# "
  std::string document;
  std::string keys;
  std::vector<std::string> screen;      // 25 rows of 80 glyphs, UTF-8
  std::vector<std::string> attributes;  // 25 rows of 80 legend letters
  std::vector<std::pair<char, uint8_t>> legend;
  int cursorRow = -1;
  int cursorColumn = -1;
};

// Throws std::runtime_error naming the file and line when the file is not well formed.
Scenario readScenario(const std::string& path);

// The scenario's expectation replaced by what `screen` shows; the comment, document and
// keys are kept.
std::string formatScenario(const Scenario& scenario, const CellScreen& screen);

// An empty string when `screen` is what the scenario expects; otherwise a report of the
// differing rows, cells and cursor.
std::string compareScreen(const Scenario& scenario, const CellScreen& screen);
