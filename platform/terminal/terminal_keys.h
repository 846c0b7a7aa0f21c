// What the terminal types, as the BIOS key words a PC keyboard gives for the same keys.
//
// The terminal's escape sequences are known by the terminfo names of the keys that send
// them; this is the one place that says which PC key each of them is. The key words
// themselves come from the host keyboard table (platform/host/keyboard.h), so a name means
// the same word here as in a key script.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One key as the terminal types it: a character, or a key it reports with an escape
// sequence, known by the terminfo name of the sequence ("kcuu1", "kf13", "kLFT5").
struct TerminalKey {
  enum class Kind : uint8_t { character, named };
  Kind kind = Kind::character;
  char32_t character = 0;
  std::string_view capability = {};

  static TerminalKey of(char32_t c) { return {Kind::character, c, {}}; }
  static TerminalKey named(std::string_view capability) { return {Kind::named, 0, capability}; }
};

// A sequence a terminal may send for a key, and the terminfo name of the key. Besides the
// keys of its terminfo entry, the front end knows these, where the entry lists nothing
// else under the same sequence:
// - what the numeric keypad sends in application mode (tmux's and screen's entries lack
//   all of it);
// - the other sequences terminals commonly send for Home and End: a terminal whose keys
//   are not those of its TERM (TERM=xterm-256color inside tmux, which sends ESC [ 1 ~ and
//   ESC [ 4 ~) would otherwise have Home and End do nothing, and End type "4~" into a
//   prompt.
struct KeySequence {
  std::string_view sequence;
  std::string_view capability;
};
std::span<const KeySequence> ownKeySequences();

// The key word for one key, or nothing for keys a PC keyboard has no word for (F11,
// Ctrl+Up, a character code page 437 cannot show). An Esc character alone
// is the Esc key. The numeric keypad gives the words of a PC keypad with NumLock on: the
// viewer sees the cursor key's scan code, a prompt the digit.
std::optional<uint16_t> biosKeyFor(const TerminalKey& key);

// The key word for an Esc character that came at once with `next`: terminals send Alt+key
// as Esc and the key. Alt+letter has its word; Esc Esc is Esc pressed twice in a hurry,
// taken as one Esc; any other pair is an Alt combination with no word, and is dropped.
std::optional<uint16_t> biosKeyForEscWith(const TerminalKey& next);
