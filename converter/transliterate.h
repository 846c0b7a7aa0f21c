// Typography that UTF-8 texts are full of and code page 437 lacks: curly quotes, dashes,
// the ellipsis, the many spaces, invisible joiners. `build --transliterate` writes each as
// its nearest code page 437 or ASCII form.
#pragma once

#include <optional>
#include <string_view>

// The replacement for `character` (empty: the character is dropped), or nothing when the
// character is left as it is. No replacement holds a tilde, so none can start markup.
std::optional<std::string_view> transliteration(char32_t character);
