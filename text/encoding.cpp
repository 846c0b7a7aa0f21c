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
  // it cannot convert (false), where `in` then starts. The output goes through a buffer of
  // its own, so that a call costs what it converts, however much input is left behind.
  bool convert(std::span<const uint8_t>& in, std::vector<uint8_t>& out) {
    for (;;) {
      char* from = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
      size_t left = in.size();
      char* to = buffer_.data();
      size_t room = buffer_.size();
      size_t done = iconv(handle_, in.empty() ? nullptr : &from, &left, &to, &room);
      int error = errno;
      out.insert(out.end(), buffer_.data(), to);
      in = in.last(left);
      if (done != static_cast<size_t>(-1)) return in.empty();
      if (error != E2BIG) return false;
    }
  }

 private:
  iconv_t handle_;
  std::array<char, 16 * 1024> buffer_{};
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

bool isAsciiLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isLetter(char32_t c) {
  return isAsciiLetter(c) || isLatinLetter(c);
}
bool isDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool isLetterOrDigit(char32_t c) {
  return isLetter(c) || isDigit(c);
}

using Reading = std::function<char32_t(uint8_t)>;

// How one reading of the text's bytes at and above 0x80 fits what stands around them: a
// reading is plausible when the bytes that make sense outweigh by far those that make none.
struct Sense {
  size_t sensible = 0;
  size_t odd = 0;

  bool plausible() const { return sensible > 4 * odd; }
};

enum class Fit { sensible, neutral, odd };

// A high byte read as `c`, with `before` and `after` the characters beside it.
struct InContext {
  char32_t before;
  char32_t c;
  char32_t after;
  bool asciiInWord;  // the word it stands in holds an ASCII letter
  bool lonely;       // the only high byte of its word
};

// A letter makes sense among ASCII letters, in a case that fits the letters beside it, and
// none right behind a digit ("20øC"). Letters with no ASCII letter beside them make none,
// unless there is only one (a word such as "à").
Fit letterFit(const InContext& at) {
  if (!at.asciiInWord) return at.lonely ? Fit::neutral : Fit::odd;
  bool caseFits = !(isUpper(at.c) && isLower(at.before)) && !(isLower(at.c) && isUpper(at.after));
  if (!caseFits) return Fit::odd;
  return isDigit(at.before) ? Fit::neutral : Fit::sensible;
}

// Quotes open before a word and close behind one (the apostrophe inside one too); a dash,
// the ellipsis and the other signs stand between words, not inside one.
Fit typographyFit(const InContext& at) {
  bool inside = isLetter(at.before) && isLetter(at.after);
  switch (at.c) {
    case U'\u2018':  // ‘
    case U'\u201A':  // ‚
    case U'\u201C':  // “
    case U'\u201E':  // „
    case U'\u00AB':  // «
      return !isLetterOrDigit(at.before) && isLetterOrDigit(at.after) ? Fit::sensible : Fit::odd;
    case U'\u2019':  // ’
      return isLetterOrDigit(at.before) ? Fit::sensible : Fit::odd;
    case U'\u201D':  // ”
    case U'\u00BB':  // »
      return !isLetterOrDigit(at.after) && at.before > ' ' ? Fit::sensible : Fit::odd;
    case U'\u2014':  // — also joins words
      return Fit::sensible;
    case U'\u2022':  // • begins an item
      return isLetterOrDigit(at.before) ? Fit::odd : Fit::sensible;
    default:
      return inside ? Fit::odd : Fit::sensible;
  }
}

// Box drawing makes sense apart from words and is no fault beside one (a frame drawn close
// around a word); any other sign, a Greek letter say, makes none inside a word.
Fit fitOf(const InContext& at) {
  if (isLatinLetter(at.c)) return letterFit(at);
  if (isTypographic(at.c)) return typographyFit(at);
  if (isBoxDrawing(at.c)) return at.asciiInWord ? Fit::neutral : Fit::sensible;
  return isLetter(at.before) || isLetter(at.after) ? Fit::odd : Fit::neutral;
}

void judgeWord(std::span<const uint8_t> text, size_t from, size_t to, const Reading& read,
               Sense& sense) {
  std::span<const uint8_t> word = text.subspan(from, to - from);
  bool ascii = std::any_of(word.begin(), word.end(), [](uint8_t b) { return b < 0x80; });
  auto high = std::count_if(word.begin(), word.end(), [](uint8_t b) { return b >= 0x80; });
  for (size_t k = from; k < to; ++k) {
    if (text[k] < 0x80) continue;
    InContext at{k > 0 ? read(text[k - 1]) : U' ', read(text[k]),
                 k + 1 < text.size() ? read(text[k + 1]) : U' ', ascii, high == 1};
    Fit fit = fitOf(at);
    if (fit == Fit::sensible) ++sense.sensible;
    if (fit == Fit::odd) ++sense.odd;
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
    judgeWord(text, at, end, read, sense);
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

std::optional<SingleByteGuess> singleByteCharset(std::span<const uint8_t> text) {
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
  if (!windows.plausible()) return std::nullopt;
  Sense pc = senseOf(text, [](uint8_t b) { return b < 0x80 ? b : cp437Glyph(b); });
  return SingleByteGuess{c1Range ? "WINDOWS-1252" : "ISO-8859-1", pc.plausible()};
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
