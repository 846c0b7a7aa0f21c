// The PC keyboard as the BIOS reports it (INT 16h function 00h): every key the host can
// produce, by name and by character, as a key word (scan code << 8 | character code).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The key word a US keyboard gives for a printable ASCII character (0x20-0x7E), shifted or
// not; nothing for other characters.
std::optional<uint16_t> keyForCharacter(char character);

// The key word for a key name: Up Down Left Right Home End PgUp PgDn Ins Del Enter Esc
// Backspace Tab Space F1-F10, the modifiers Shift+, Ctrl+ and Alt+ with F1-F10, Ctrl+ and
// Alt+ with letters, Ctrl+[, Ctrl+Left and the like, and keypad keys with NumLock on as
// Num0-Num9 and Num. ; and the names these keys commonly go by besides: Escape, Return,
// Insert, Delete, PageUp, PageDown, ArrowUp and the like. Letter case in names does not
// matter.
std::optional<uint16_t> keyForName(std::string_view name);
