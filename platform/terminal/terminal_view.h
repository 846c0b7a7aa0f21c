// `mervalo view`: the host viewer on the terminal of standard output.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/machine.h"
#include "platform/terminal/terminal_colors.h"

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file descriptor to watch beside the keyboard while the viewer waits for a key: when it
// becomes readable, `ready` runs, and the key word it gives, if any, is read as if typed.
struct TerminalWake {
  int fd = -1;
  std::function<std::optional<uint16_t>()> ready;
};

// Where the page stands in the document, for less's = key.
struct LessPlace {
  int firstLine = 0;  // the lines on the page, from 1
  int lastLine = 0;
  int lines = 0;   // the document's
  long byte = 0;   // the bytes up to the end of the page's last line
  long bytes = 0;  // the document's
};

// What less's keys ask of the document, which only the viewer's core knows; the front end
// calls these while the viewer waits for a command.
struct LessDocument {
  std::function<std::string()> name;  // the file shown, as the = line gives it
  std::function<std::string()> path;  // the file v edits; empty for standard input
  std::function<int()> topLine;       // the line on the page's first row, from 0
  std::function<int()> lines;         // how many lines the document has
  std::function<LessPlace()> place;   // where the page stands
  // Makes `text` the viewer's search text (as F does once it is accepted), then gives the
  // first line from `from` on, stepping by `step` (1 or -1), that holds it, if one does.
  std::function<std::optional<int>(const std::string& text, int from, int step)> find;
  // Readies the FILE `step` away from the one shown (less's :n and :p), which the viewer is
  // to show once it has ended: true when there is one and it reads; `message` says what
  // came of it either way. Unset with one FILE.
  std::function<bool(int step, std::string& message)> switchFile;
};

struct TerminalViewOptions {
  HighBit highBit = HighBit::blink;
  // 25: every row, on a terminal of at least 25 rows. 24: rows 1-24, the title in the
  // window title. Unset: 25 where the terminal has them, else 24.
  std::optional<int> rows;
  // less's keys besides the PC's (platform/terminal/less_keys.h), where waitsForCommand says
  // that the viewer waits for a command, rather than for a key of a prompt's field.
  bool lessKeys = false;
  std::function<bool()> waitsForCommand;
  LessDocument lessDocument;
  // The text the opening keys search for, if they do: less's n and N find it again, and its
  // hits stand out.
  std::string lessPattern;
  // Under less's keys, the line numbers in a margin on the left (-N toggles it).
  bool lineNumbers = false;
  // The mouse wheel through the terminal's full mouse reporting (selecting text then takes
  // Shift), rather than through its alternate scroll mode, which leaves the mouse to the
  // terminal and has it send Up and Down for the wheel.
  bool mouse = false;
  // Key words the viewer reads before it waits for the user, as if typed, and before the
  // terminal shows anything: how view opens at a line, with the viewer's own Go to line.
  std::vector<uint16_t> openingKeys;
};

// Runs `program`, the viewer, on `machine` (its document loaded, its file sink set) with the
// terminal as screen and keyboard, until Esc ends it. The terminal is restored afterwards, and the
// rows up to the text window's last, as last shown, are printed to its normal screen, so the
// document stays readable above the shell's prompt; when the user quits because the
// terminal is too small, nothing is. Throws TerminalError when the terminal cannot be used.
void viewInTerminal(HostMachine& machine, const TerminalViewOptions& options,
                    const std::function<void()>& program, const TerminalWake& wake = {});
