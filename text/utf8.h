// UTF-8, the encoding of the host's text: documents, titles, messages and terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Decodes one UTF-8 sequence at `at` of `in`; returns its length, or 0 if it is not valid
// UTF-8 (a stray continuation byte, a sequence cut short, overlong forms, surrogates and
// values past U+10FFFF included), leaving `out` as it was.
size_t decodeUtf8(std::span<const uint8_t> in, size_t at, char32_t& out);
size_t decodeUtf8(std::string_view in, size_t at, char32_t& out);

void appendUtf8(std::string& out, char32_t character);
