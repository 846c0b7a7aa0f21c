// What the terminal types, as the BIOS key words a PC keyboard gives for the same keys.
//
// Curses turns the terminal's escape sequences into key codes; this is the one place that
// says which PC key each of them is. The key words themselves come from the host keyboard
// table (platform/host/keyboard.h), so a name means the same word here as in a key script.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One read from curses (wget_wch): a character, or a key code for a key the terminal
// reports with an escape sequence.
struct CursesKey {
  enum class Kind : uint8_t { character, keyCode };
  Kind kind = Kind::character;
  uint32_t value = 0;  // the Unicode character, or the key code (KEY_UP, KEY_F(1), ...)
  // For key codes: the name curses gives the code (keyname()). Keys that terminfo lists
  // only as extended capabilities, such as Ctrl+Left, get codes curses picks at run time
  // and are known by this name alone ("kLFT5").
  std::string_view capability = {};

  static CursesKey character(char32_t c) { return {Kind::character, c, {}}; }
  static CursesKey keyCode(int code, std::string_view capability = {}) {
    return {Kind::keyCode, static_cast<uint32_t>(code), capability};
  }
};

// A sequence a terminal may send for a key that its terminfo entry does not list, and the
// terminfo name of the key. The front end teaches curses those the entry lacks, under codes
// of its own, and names the codes so:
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

// The key word for one read, or nothing for keys a PC keyboard has no word for (F11,
// Ctrl+Up, a mouse event, a character code page 437 cannot show). An Esc character alone
// is the Esc key. The numeric keypad gives the words of a PC keypad with NumLock on: the
// viewer sees the cursor key's scan code, a prompt the digit.
std::optional<uint16_t> biosKeyFor(const CursesKey& key);

// The key word for an Esc character that came at once with `next`: terminals send Alt+key
// as Esc and the key. Alt+letter has its word; Esc Esc is Esc pressed twice in a hurry,
// taken as one Esc; any other pair is an Alt combination with no word, and is dropped.
std::optional<uint16_t> biosKeyForEscWith(const CursesKey& next);
