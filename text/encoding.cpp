#include "text/encoding.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

#include "text/cp437.h"
#include "text/utf8.h"

namespace {

// Whether `charset` is spelt as the names iconv lists are: a letter or digit first, then
// letters, digits and "_-.:,()/" only. These are the characters glibc keeps of a name, so
// that what it looks up is the name as given.
bool spelledAsListed(const std::string& charset) {
  auto alnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  if (charset.empty() || !alnum(charset.front())) return false;
  return std::all_of(charset.begin(), charset.end(), [&](char c) {
    return alnum(c) || std::string_view("_-.:,()/").find(c) != std::string_view::npos;
  });
}

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from the start of `in`, appending to `out`, up to its end (true) or up to bytes
  // it cannot convert (false), where `in` then starts.
  bool convert(std::span<const uint8_t>& in, std::vector<uint8_t>& out) {
    for (;;) {
      char* from = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
      size_t left = in.size();
      size_t start = out.size();
      out.resize(start + 4 * left + 16);
      char* to = reinterpret_cast<char*>(out.data() + start);
      size_t room = out.size() - start;
      size_t done = iconv(handle_, in.empty() ? nullptr : &from, &left, &to, &room);
      int error = errno;
      out.resize(out.size() - room);
      in = in.last(left);
      if (done != static_cast<size_t>(-1)) return in.empty();
      if (error != E2BIG) return false;
    }
  }

 private:
  iconv_t handle_;
};

// How many bytes one more character takes in `charset`: 2 for UTF-16, 4 for UTF-32, 1 for
// the character sets that are read a byte at a time. Past bytes it cannot read, conversion
// goes on that many bytes further, so that it keeps in step with the text.
size_t unitSize(const std::string& charset) {
  auto size = [&](std::string_view text) -> size_t {
    Converter back(charset.c_str(), "UTF-8");
    std::vector<uint8_t> out;
    std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return back.ok() && back.convert(in, out) ? out.size() : 0;
  };
  size_t one = size("A");
  size_t two = size("AA");
  return two > one ? two - one : 1;
}

// The characters of code page 437 and Windows-1252 read as what they are: letters and
// their case, box drawing, typography.
locale_t unicodeLocale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  return locale;
}

bool isLatinLetter(char32_t c) {
  return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}
bool isUpper(char32_t c) {
  return unicodeLocale() != nullptr && iswupper_l(static_cast<wint_t>(c), unicodeLocale());
}
bool isLower(char32_t c) {
  return unicodeLocale() != nullptr && iswlower_l(static_cast<wint_t>(c), unicodeLocale());
}
bool isBoxDrawing(char32_t c) {
  return c >= 0x2500 && c <= 0x259F;
}
// No-break space to the inverted question mark, general punctuation (quotes, dashes, the
// ellipsis, the bullet), the euro sign and the trade mark sign.
bool isTypographic(char32_t c) {
  return (c >= 0xA0 && c <= 0xBF) || (c >= 0x2010 && c <= 0x2044) || c == 0x20AC || c == 0x2122;
}

bool inWord(uint8_t byte) {
  return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

using Reading = std::function<char32_t(uint8_t)>;

// How sensible a text's bytes at and above 0x80 are, read one way.
struct Sense {
  size_t sensible = 0;
  bool absurd = false;
};

// A letter makes sense among ASCII letters, in a case that fits the letter before it;
// letters with no ASCII letter beside them make none, unless there is only one (a word
// such as "à"). Box drawing makes sense apart from words, typography anywhere.
void judgeWord(std::span<const uint8_t> word, const Reading& read, Sense& sense) {
  bool ascii = std::any_of(word.begin(), word.end(), [](uint8_t b) { return b < 0x80; });
  auto high = std::count_if(word.begin(), word.end(), [](uint8_t b) { return b >= 0x80; });
  for (size_t k = 0; k < word.size(); ++k) {
    if (word[k] < 0x80) continue;
    char32_t c = read(word[k]);
    if (isLatinLetter(c)) {
      bool caseFits = k == 0 || !isUpper(c) || !isLower(read(word[k - 1]));
      if (ascii && caseFits) ++sense.sensible;
      if (!ascii && high > 1) sense.absurd = true;
    } else if (isBoxDrawing(c)) {
      if (!ascii) ++sense.sensible;
    } else if (isTypographic(c)) {
      ++sense.sensible;
    }
  }
}

Sense senseOf(std::span<const uint8_t> text, const Reading& read) {
  Sense sense;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && inWord(text[end])) ++end;
    if (end == at) {
      ++at;
      continue;
    }
    judgeWord(text.subspan(at, end - at), read, sense);
    at = end;
  }
  return sense;
}

// Windows-1252's characters for the bytes 0x80 to 0xFF, as iconv has them; 0 where it has
// none.
const std::array<char32_t, 128>& windows1252() {
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> characters{};
    for (size_t k = 0; k < characters.size(); ++k) {
      uint8_t byte = static_cast<uint8_t>(0x80 + k);
      std::optional<DecodedText> decoded = decodeToUtf8({&byte, 1}, "WINDOWS-1252");
      char32_t c = 0;
      if (decoded && decoded->undecodable.empty() && !decoded->utf8.empty() &&
          decodeUtf8(decoded->utf8, 0, c) == decoded->utf8.size()) {
        characters[k] = c;
      }
    }
    return characters;
  }();
  return table;
}

bool holdsUtf8Beyond7Bits(std::span<const uint8_t> text) {
  char32_t c = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] >= 0x80 && decodeUtf8(text, at, c) > 1) return true;
  }
  return false;
}

bool holdsControlCodes(std::span<const uint8_t> text) {
  return std::any_of(text.begin(), text.end(), [](uint8_t b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f';
  });
}

}  // namespace

std::optional<std::string_view> byteOrderMarkCharset(std::span<const uint8_t> text) {
  auto begins = [&](std::initializer_list<uint8_t> mark) {
    return text.size() >= mark.size() && std::equal(mark.begin(), mark.end(), text.begin());
  };
  if (begins({0xFF, 0xFE, 0x00, 0x00})) return "UTF-32LE";
  if (begins({0x00, 0x00, 0xFE, 0xFF})) return "UTF-32BE";
  if (begins({0xFF, 0xFE})) return "UTF-16LE";
  if (begins({0xFE, 0xFF})) return "UTF-16BE";
  return std::nullopt;
}

std::optional<std::string_view> singleByteCharset(std::span<const uint8_t> text) {
  // Valid UTF-8 in among it is a text of mixed encodings: not plain.
  if (holdsControlCodes(text) || holdsUtf8Beyond7Bits(text)) return std::nullopt;
  const std::array<char32_t, 128>& table = windows1252();
  bool c1Range = false;
  for (uint8_t byte : text) {
    if (byte < 0x80) continue;
    if (table[byte - 0x80] == 0) return std::nullopt;
    c1Range = c1Range || byte < 0xA0;
  }
  Sense windows = senseOf(text, [&](uint8_t b) { return b < 0x80 ? b : table[b - 0x80]; });
  Sense pc = senseOf(text, [](uint8_t b) { return cp437Glyph(b); });
  if (windows.absurd || windows.sensible <= pc.sensible) return std::nullopt;
  return c1Range ? "WINDOWS-1252" : "ISO-8859-1";
}

bool knownCharset(const std::string& charset) {
  return spelledAsListed(charset) && Converter("UTF-8", charset.c_str()).ok();
}

std::optional<DecodedText> decodeToUtf8(std::span<const uint8_t> text, const std::string& charset) {
  if (!spelledAsListed(charset)) return std::nullopt;
  Converter converter("UTF-8", charset.c_str());
  if (!converter.ok()) return std::nullopt;
  size_t unit = unitSize(charset);
  DecodedText decoded;
  std::span<const uint8_t> rest = text;
  while (!converter.convert(rest, decoded.utf8) && !rest.empty()) {
    std::span<const uint8_t> bad = rest.first(std::min(unit, rest.size()));
    std::vector<Undecodable>& runs = decoded.undecodable;
    if (runs.empty() || runs.back().at + runs.back().length != decoded.utf8.size()) {
      runs.push_back({decoded.utf8.size(), 0, {}});
    }
    runs.back().bytes.insert(runs.back().bytes.end(), bad.begin(), bad.end());
    ++runs.back().length;
    decoded.utf8.push_back('?');
    rest = rest.subspan(bad.size());
  }
  converter.convert(rest, decoded.utf8);  // the end of any shift state
  return decoded;
}
