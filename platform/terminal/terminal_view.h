// `mervalo view`: the host viewer on the terminal of standard output.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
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

struct TerminalViewOptions {
  HighBit highBit = HighBit::blink;
  // 25: every row, on a terminal of at least 25 rows. 24: rows 1-24, the title in the
  // window title. Unset: 25 where the terminal has them, else 24.
  std::optional<int> rows;
  // less's keys besides the PC's (platform/terminal/less_keys.h), where waitsForCommand says
  // that the viewer waits for a command, rather than for a key of a prompt's field.
  bool lessKeys = false;
  std::function<bool()> waitsForCommand;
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
