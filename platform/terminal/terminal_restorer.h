// The signals that end the process while the viewer has the terminal: each leaves the
// terminal as the shell had it before ending the process, by the same signal, so that the
// shell still sees how it ended.
#pragma once

#include <string>

class TerminalRestorer {
 public:
  // Keeps the line discipline's modes of the terminal on `fd` as they are now, to be put back,
  // and takes the signals over.
  explicit TerminalRestorer(int fd);
  // Gives the signals back to the handlers that were there.
  ~TerminalRestorer();
  TerminalRestorer(const TerminalRestorer&) = delete;
  TerminalRestorer& operator=(const TerminalRestorer&) = delete;

  // Puts the line discipline's modes back as they were kept.
  void putModesBack() const;

  // What is written to the terminal before its modes are put back: what undoes the
  // viewer's modes (alternate screen, keypad, scroll region, rendition, title), kept until
  // the next call. Longer output than kMaxLeaving bytes is cut.
  void setLeaving(const std::string& bytes);
  static constexpr size_t kMaxLeaving = 1024;
};
