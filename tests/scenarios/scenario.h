// Scenario files: a document, a key script, and the screen and files the user must see
// afterwards.
//
//   # What the scenario shows, in a sentence or two.
//   document: lines32.txt           (in tests/fixtures; the title is the file's name)
//   build: --steady-colours         (how the document is built: --steady-colours, --plain,
//                                    --ansi, --bright-backgrounds; none by default)
//   file before: OLD.TXT "x\r\n"    (a file on the DOS drive before the run; any number)
//   create refused: OLD.TXT         (create fails for this name, open still works)
//   keys: Down Down N "12" Enter    (a key script, as `mervalo screen --keys` reads it)
//   screen:
//   |...80 glyphs...|               (25 rows, code page 437 shown as UTF-8)
//   attributes:
//   |...80 legend letters...|       (25 rows)
//   legend: .=07 W=0F b=1F          (what each letter stands for)
//   cursor: 24 79
//   file after: OUT.TXT "..."       (every file on the drive when the viewer has ended)
//   printed: LPT1 "..."             (everything a printer port received)
//
// The screen is the one when the viewer first asks for a key beyond the script, or when
// it ends, whichever comes first. The files are compared byte for byte: a file or printer
// that no line names must not be there. Bytes stand between double quotes, printable ASCII
// as itself and the rest as \r, \n, \t, \\, \" or \xHH.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/cell_screen.h"

struct Scenario {
  std::string path;
  std::vector<std::string> comment;  // the leading "#" lines, without "# "
  std::string document;
  std::vector<std::string> build;  // the build options
  std::string keys;
  std::vector<std::string> screen;      // 25 rows of 80 glyphs, UTF-8
  std::vector<std::string> attributes;  // 25 rows of 80 legend letters
  std::vector<std::pair<char, uint8_t>> legend;
  int cursorRow = -1;
  int cursorColumn = -1;
  std::map<std::string, std::vector<uint8_t>> filesBefore;
  std::vector<std::string> createRefused;
  std::map<std::string, std::vector<uint8_t>> filesAfter;
  std::map<std::string, std::vector<uint8_t>> printed;
};

// What a run leaves on the DOS drive: its files, and what each printer port received.
struct DriveContents {
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, std::vector<uint8_t>> printed;
};

// Throws std::runtime_error naming the file and line when the file is not well formed.
Scenario readScenario(const std::string& path);

// The executable the converter makes of the scenario's document in the directory `fixtures`,
// built with the scenario's options, in the large layout when `large` says so. Throws
// std::runtime_error for an option it does not know.
std::vector<uint8_t> scenarioExecutable(const Scenario& scenario, const std::string& fixtures,
                                        bool large = false);

// The scenario's expectation replaced by what `screen` shows and `drive` holds; the comment,
// document, the drive before the run and keys are kept.
std::string formatScenario(const Scenario& scenario, const CellScreen& screen,
                           const DriveContents& drive);

// An empty string when `screen` is what the scenario expects; otherwise a report of the
// differing rows, cells and cursor.
std::string compareScreen(const Scenario& scenario, const CellScreen& screen);

// An empty string when `drive` holds exactly the files and printer output the scenario
// expects; otherwise a report of what differs.
std::string compareDrive(const Scenario& scenario, const DriveContents& drive);
