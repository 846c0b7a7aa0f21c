// The keyboard of a terminal as keys: the bytes it sends, read from its descriptor and
// decoded into characters (UTF-8), the keys its escape sequences stand for, and turns of
// the mouse wheel.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/terminal_keys.h"

// One thing the terminal sent.
struct TerminalInput {
  enum class Kind : uint8_t {
    key,    // a key: `key`
    wheel,  // a turn of the mouse wheel: `wheel` is -1 up, 1 down
    other,  // a sequence that stands for no key the viewer knows (a click, F13 of a
            // terminal that has no entry for it, pasted text's markers): read and dropped
  };
  Kind kind = Kind::other;
  TerminalKey key;
  int wheel = 0;
};

class KeyDecoder {
 public:
  // `sequences`: what the terminal sends for its keys, each beginning with ESC. A sequence
  // begun is waited for `escDelayMs` at the most before what came is taken as it stands (a
  // lone ESC is the Esc key).
  KeyDecoder(int fd, std::vector<KeySequence> sequences, int escDelayMs);

  enum class Status : uint8_t {
    read,         // `input` holds what came
    timedOut,     // nothing came in time
    interrupted,  // a signal came first
    ended,        // the terminal is gone
  };
  // Waits up to `waitMs` (< 0: as long as it takes) for the next input.
  Status read(int waitMs, TerminalInput& input);

 private:
  enum class Decoded : uint8_t { done, needMore };
  Decoded decode(bool complete, TerminalInput& input);
  Decoded decodeEscape(bool complete, TerminalInput& input);
  Decoded decodeMouse(bool complete, TerminalInput& input);
  Decoded decodeUtf8(bool complete, TerminalInput& input);
  Status fill(int waitMs);

  int fd_;
  std::vector<KeySequence> sequences_;
  int escDelayMs_;
  std::string buffer_;  // bytes read and not decoded yet
};
