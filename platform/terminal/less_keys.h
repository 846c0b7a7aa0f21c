// less's keys as the viewer's commands, for readers whose fingers know less: while the viewer
// waits for a command (never inside a prompt),
//   q          Esc: end              Space  PgDn        b  PgUp
//   j          Down                  k      Up          g  Home      G  End
//   /          F: find a text        n, N   C: find the same text again (the viewer only
//                                           searches forward)
// and, as in less, a number typed before g or G goes to that line (the viewer's N, the
// number, Enter), and one before j or k moves that many lines. Every other key is the PC's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/terminal/terminal_keys.h"
#include "viewer/facts.h"

class LessKeys {
 public:
  // The key words `key` stands for, typed while the viewer waits for a command: nothing
  // when it is no key of less's (then it is the PC's key, and a number being typed is
  // dropped); no words while a number is being typed.
  std::optional<std::vector<uint16_t>> translate(const TerminalKey& key);

  // The largest number taken: the last line Go to line reaches.
  static constexpr int kMaxCount = kLastTypedLine;

 private:
  std::optional<int> count_;
};

// The words the viewer's Go to line takes for `line`: N, its digits, Enter.
std::vector<uint16_t> goToLineWords(int line);
