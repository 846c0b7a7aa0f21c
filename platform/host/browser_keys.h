// What a browser's key events are, as the BIOS key words a PC keyboard gives for the same
// keys: the one table the page's script looks its key events up in.
//
// An event is named by its modifiers and its `key` value, as the page's script names it:
// "Ctrl+", "Alt+" and "Shift+" in that order, then the key ("ArrowUp", "F1", "Enter"). A
// key that types a character carries its shift in the character itself, so Shift is not
// named for it, and a letter with Ctrl or Alt is named in lower case ("Ctrl+c"); a
// character typed on the numeric keypad is "Num" and the character ("Num8").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every event name with a key word, and its word. The words come from the host keyboard
// table (platform/host/keyboard.h), so a name means the same word in the page as in a key
// script and in the terminal.
std::vector<std::pair<std::string, uint16_t>> browserKeyWords();
