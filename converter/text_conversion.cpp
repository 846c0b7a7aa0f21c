#include "converter/text_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "converter/document_info.h"
#include "converter/transliterate.h"
#include "document/document.h"
#include "document/markup.h"
#include "text/cp437.h"
#include "text/encoding.h"
#include "text/utf8.h"

namespace {

std::string codePoint(char32_t c) {
  char text[16];
  snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  std::string out = text;
  out += " \"";
  appendUtf8(out, c);
  return out + "\"";
}

// Why `c` cannot stand inside a line of the document, or nothing when it can: code page 437
// has no glyph for it, or its glyph's byte is CR or LF, which end a line in the stored text.
// "... cannot be shown in code page 437"; with `hint`, what --transliterate would write for it.
std::string cannotBeShown(char32_t c, bool hint = true) {
  std::string message = codePoint(c) + " cannot be shown in code page 437";
  std::optional<std::string_view> replacement = transliteration(c);
  if (!hint || !replacement) return message;
  return message + (replacement->empty() ? "; --transliterate drops it"
                    : *replacement == " "
                        ? "; --transliterate writes a space instead"
                        : "; --transliterate writes " + std::string(*replacement) + " instead");
}

// In a text, where such characters come by the hundred, what --transliterate would do is
// said once for all of them.
std::optional<std::string> unstorable(char32_t c, std::optional<uint8_t> byte) {
  if (!byte) return cannotBeShown(c, false);
  if (*byte == kCR || *byte == kLF) {
    return codePoint(c) + " is the glyph of the line-end byte " + (*byte == kCR ? "CR" : "LF") +
           " in code page 437 and cannot stand inside a line";
  }
  return std::nullopt;
}

// "FF FE"
std::string hexDigits(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t byte : bytes) {
    char text[4];
    snprintf(text, sizeof text, "%s%02X", out.empty() ? "" : " ", byte);
    out += text;
  }
  return out;
}

// "byte E9" or "bytes E2 82"; of a long run, its first bytes and how many there are.
std::string hexBytes(std::span<const uint8_t> bytes) {
  constexpr size_t kShownBytes = 8;
  if (bytes.size() > kShownBytes) {
    return "bytes " + hexDigits(bytes.first(kShownBytes)) + " ... (" + withCommas(bytes.size()) +
           " bytes)";
  }
  return (bytes.size() == 1 ? "byte " : "bytes ") + hexDigits(bytes);
}

// The input's characters, one at a time, into the stored text: line ends become CR LF, every
// other character its code page 437 byte (or, transliterating, bytes), and each problem a
// record with the line and column where it stands.
class TextConverter {
 public:
  TextConverter(std::span<const uint8_t> input, const ConversionOptions& options,
                TextConversion& conversion, std::vector<Diagnostic>& errors,
                const DecodedInput& decoded)
      : input_(input),
        utf8_(options.encoding == InputEncoding::utf8),
        transliterate_(options.transliterate),
        plain_(options.plain),
        conversion_(conversion),
        errors_(errors),
        decoded_(decoded) {}

  std::vector<uint8_t> run() {
    if (utf8_ && input_.size() >= 3 && input_[0] == 0xEF && input_[1] == 0xBB &&
        input_[2] == 0xBF) {
      at_ = 3;
    }
    if (utf8_ && refusedAsUnicode()) return {};
    startLine();
    text_.reserve(input_.size() + input_.size() / 16);  // line ends may grow to CR LF
    while (at_ < input_.size()) {
      if (undecodable_ < decoded_.undecodable.size() &&
          decoded_.undecodable[undecodable_].at == at_) {
        storeUndecodable(decoded_.undecodable[undecodable_++]);
        continue;
      }
      char32_t c = input_[at_];
      if (storesAsItIs(c)) {
        storeRunAsItIs();
        continue;
      }
      size_t length = utf8_ ? decodeUtf8(input_, at_, c) : 1;
      if (length == 0) {
        storeInvalidRun();
        continue;
      }
      at_ += length;
      if (c == kCR || c == kLF) {
        if (c == kCR && at_ < input_.size() && input_[at_] == kLF) ++at_;
        endLine();
      } else {
        storeCharacter(c);
      }
    }
    if (lineOpen_) endLine();
    // Every line ended with the line start behind it; the last such start begins no line.
    if (tracksColumns()) conversion_.sourceColumns.pop_back();
    return std::move(text_);
  }

 private:
  // Whether stored bytes and input columns can part, so that each byte's column is kept.
  bool tracksColumns() const { return transliterate_ || plain_; }

  void startLine() {
    if (tracksColumns()) conversion_.sourceColumns.emplace_back();
  }

  void endLine() {
    text_.push_back(kCR);
    text_.push_back(kLF);
    ++line_;
    column_ = 1;
    lineOpen_ = false;
    startLine();
  }

  // Printable ASCII is one byte in UTF-8 and the same byte in code page 437, and none of it is
  // transliterated: most of a document, stored without a look at the tables. A tilde stays
  // out where it is to be stored literally.
  bool storesAsItIs(char32_t c) const { return c >= 0x20 && c < 0x7F && !(c == kTilde && plain_); }

  // Where the printable ASCII from `from` on ends, before `limit`: eight bytes at a time
  // while all eight are printable, then byte by byte.
  size_t printableRunEnd(size_t from, size_t limit) const {
    constexpr uint64_t kOnes = ~uint64_t{0} / 255;
    constexpr uint64_t kHighBits = kOnes * 0x80;
    const bool tildeStops = plain_;
    size_t end = from;
    while (end + 8 <= limit) {
      uint64_t word;
      std::memcpy(&word, input_.data() + end, sizeof word);
      uint64_t below = (word - kOnes * 0x20) & ~word;          // a byte under 0x20
      uint64_t above = (word + kOnes * (0x7F - 0x7E)) | word;  // a byte over 0x7E
      uint64_t tilde = (word ^ (kOnes * kTilde)) - kOnes;      // with the next: a tilde
      uint64_t stops = (below | above) & kHighBits;
      if (tildeStops) stops |= tilde & ~(word ^ (kOnes * kTilde)) & kHighBits;
      if (stops != 0) break;
      end += 8;
    }
    while (end < limit && storesAsItIs(input_[end])) ++end;
    return end;
  }

  // The printable ASCII from the current byte on, stored in one go, up to the next bytes the
  // input's character set had no character for.
  void storeRunAsItIs() {
    size_t limit = input_.size();
    if (undecodable_ < decoded_.undecodable.size()) {
      limit = std::min(limit, decoded_.undecodable[undecodable_].at);
    }
    size_t end = printableRunEnd(at_, limit);
    text_.insert(text_.end(), input_.begin() + static_cast<ptrdiff_t>(at_),
                 input_.begin() + static_cast<ptrdiff_t>(end));
    int count = static_cast<int>(end - at_);
    if (tracksColumns()) {
      std::vector<int>& columns = conversion_.sourceColumns.back();
      for (int k = 0; k < count; ++k) columns.push_back(column_ + k);
    }
    column_ += count;
    lineOpen_ = true;
    at_ = end;
  }

  void storeByte(uint8_t byte) {
    text_.push_back(byte);
    if (tracksColumns()) conversion_.sourceColumns.back().push_back(column_);
    ++column_;
    lineOpen_ = true;
  }

  // Bytes for the character at the current column, which they all stand for.
  void store(std::span<const uint8_t> bytes) {
    text_.insert(text_.end(), bytes.begin(), bytes.end());
    if (tracksColumns()) {
      conversion_.sourceColumns.back().insert(conversion_.sourceColumns.back().end(), bytes.size(),
                                              column_);
    }
    ++column_;
    lineOpen_ = true;
  }

  void storeCharacter(char32_t c) {
    std::optional<std::string_view> replacement;
    if (utf8_ && transliterate_) replacement = transliteration(c);
    if (replacement) {
      store({reinterpret_cast<const uint8_t*>(replacement->data()), replacement->size()});
      ++conversion_.transliterated;
      return;
    }
    std::optional<uint8_t> byte = utf8_ ? cp437FromUnicode(c) : static_cast<uint8_t>(c);
    if (auto why = unstorable(c, byte)) {
      errors_.push_back({line_, column_, Severity::error, std::move(*why), kUnshowable});
      if (utf8_ && transliteration(c)) noteTransliterable(c);
      byte = '?';
    } else if (c == kTab) {
      conversion_.tabs.push_back(text_.size());
    }
    if (*byte == kTilde && plain_) {
      store(kLiteralTilde);
      return;
    }
    storeByte(*byte);
  }

  void noteTransliterable(char32_t c) {
    constexpr size_t kKindsKept = 6;
    ++conversion_.transliterable;
    std::vector<char32_t>& kinds = conversion_.transliterableKinds;
    if (std::find(kinds.begin(), kinds.end(), c) != kinds.end()) return;
    if (kinds.size() < kKindsKept) {
      kinds.push_back(c);
    } else {
      conversion_.moreTransliterableKinds = true;
    }
  }

  // A text in UTF-16 or UTF-32 is no UTF-8 from its first byte: one error says which it is.
  bool refusedAsUnicode() {
    std::optional<std::string_view> charset = byteOrderMarkCharset(input_);
    if (!charset) return false;
    std::string_view family = charset->substr(0, 6);
    errors_.push_back({1, 1, Severity::error,
                       "the text is " + std::string(family) + ", " +
                           (charset->ends_with("LE") ? "little" : "big") +
                           "-endian (it begins with the byte-order mark " +
                           hexDigits(input_.first(family == "UTF-16" ? 2 : 4)) +
                           "), not UTF-8: convert it (iconv -f " + std::string(family) +
                           " -t UTF-8), or give --encoding " + std::string(family)});
    return true;
  }

  // Bytes that are no UTF-8 up to the next that is: one error, and a "?" and a column for
  // each byte, as an editor shows them. The first says what the text may be instead.
  void storeInvalidRun() {
    size_t from = at_;
    char32_t c = 0;
    while (at_ < input_.size() && decodeUtf8(input_, at_, c) == 0) ++at_;
    std::span<const uint8_t> run = input_.subspan(from, at_ - from);
    std::string message = "not valid UTF-8 (" + hexBytes(run) + ")";
    if (!invalidSeen_) message += otherCharset(run);
    invalidSeen_ = true;
    errors_.push_back(
        {line_, column_, Severity::error, std::move(message), "bytes that are no UTF-8"});
    storeUnknown(run.size());
  }

  std::string otherCharset(std::span<const uint8_t> run) const {
    std::optional<SingleByteGuess> guess = singleByteCharset(input_);
    if (!guess) {
      return "; for text in code page 437, use --cp437; for another character set, --encoding "
             "NAME";
    }
    std::string name(guess->charset);
    constexpr size_t kShownBytes = 8;  // as hexBytes shows them
    std::span<const uint8_t> shownRun = run.first(std::min(run.size(), kShownBytes));
    std::optional<DecodedText> here = decodeToUtf8(shownRun, name);
    std::string shown = here ? std::string(here->utf8.begin(), here->utf8.end()) : "";
    std::string set = name == "WINDOWS-1252" ? "Windows-1252" : "Latin-1 (ISO-8859-1)";
    std::string wayOut = "convert it (iconv -f " + name + " -t UTF-8), or give --encoding " + name;
    if (!guess->alsoCp437)
      return "; the text reads as " + set + ", where this is \"" + shown + "\": " + wayOut;
    std::string glyphs;
    for (uint8_t byte : shownRun) glyphs += cp437GlyphText(byte);
    return "; the text may be " + set + ", where this is \"" + shown +
           "\", or code page 437, where it is \"" + glyphs + "\": for the one, " + wayOut +
           "; for the other, use --cp437";
  }

  // Bytes of the input that its character set has no character for.
  void storeUndecodable(const Undecodable& bytes) {
    errors_.push_back(
        {line_, column_, Severity::error,
         "not valid " + std::string(decoded_.charset) + " (" + hexBytes(bytes.bytes) + ")",
         "bytes that are no character of the text's set"});
    at_ += bytes.length;
    storeUnknown(bytes.length);
  }

  void storeUnknown(size_t count) {
    for (size_t k = 0; k < count; ++k) store(std::span<const uint8_t>(&kUnstorable, 1));
  }

  static constexpr const char* kUnshowable = "a character that cannot stand in code page 437";
  static constexpr uint8_t kUnstorable = '?';
  static constexpr uint8_t kLiteralTilde[] = {kTilde, kTilde};

  std::span<const uint8_t> input_;
  bool utf8_;
  bool transliterate_;
  bool plain_;
  TextConversion& conversion_;
  std::vector<Diagnostic>& errors_;
  const DecodedInput& decoded_;
  size_t undecodable_ = 0;  // the next of decoded_.undecodable
  std::vector<uint8_t> text_;
  size_t at_ = 0;
  int line_ = 1;
  int column_ = 1;
  bool lineOpen_ = false;
  bool invalidSeen_ = false;
};

}  // namespace

int TextConversion::sourceColumn(size_t line, size_t byte) const {
  if (line < sourceColumns.size() && byte < sourceColumns[line].size()) {
    return sourceColumns[line][byte];
  }
  return static_cast<int>(byte) + 1;
}

std::vector<uint8_t> convertDocumentListingErrors(std::span<const uint8_t> input,
                                                  const ConversionOptions& options,
                                                  TextConversion& told,
                                                  std::vector<Diagnostic>& errors,
                                                  const DecodedInput& decoded) {
  told = TextConversion();
  return TextConverter(input, options, told, errors, decoded).run();
}

std::vector<uint8_t> convertDocument(std::span<const uint8_t> input,
                                     const ConversionOptions& options, TextConversion* told) {
  TextConversion unasked;
  std::vector<Diagnostic> errors;
  std::vector<uint8_t> text =
      convertDocumentListingErrors(input, options, told != nullptr ? *told : unasked, errors);
  if (!errors.empty()) throw BuildError(std::move(errors));
  return text;
}

namespace {

// Reads decoded UTF-8 a character at a time into code page 437, counting lines by LF as the
// ANSI driver does.
class ArtDecoder {
 public:
  ArtDecoder(std::span<const uint8_t> utf8, const DecodedInput& decoded, bool transliterate,
             std::vector<Diagnostic>& errors)
      : in_(utf8), decoded_(decoded), transliterate_(transliterate), errors_(errors) {}

  std::vector<uint8_t> run() {
    while (at_ < in_.size()) {
      if (next_ < decoded_.undecodable.size() && decoded_.undecodable[next_].at == at_) {
        undecodable(decoded_.undecodable[next_++]);
      } else {
        character();
      }
    }
    return std::move(out_);
  }

 private:
  void undecodable(const Undecodable& bytes) {
    fail("not valid " + std::string(decoded_.charset) + " (" + hexBytes(bytes.bytes) + ")");
    out_.insert(out_.end(), bytes.length, '?');
    at_ += bytes.length;
    column_ += static_cast<int>(bytes.length);
  }

  void character() {
    char32_t c = in_[at_];
    at_ += std::max<size_t>(decodeUtf8(in_, at_, c), 1);
    std::optional<std::string_view> replacement;
    if (transliterate_) replacement = transliteration(c);
    if (replacement) {
      out_.insert(out_.end(), replacement->begin(), replacement->end());
    } else if (std::optional<uint8_t> byte = cp437FromUnicode(c)) {
      out_.push_back(*byte);
    } else {
      fail(cannotBeShown(c));
      out_.push_back('?');
    }
    ++column_;
    if (c == kLF) {
      ++line_;
      column_ = 1;
    }
  }

  void fail(std::string message) {
    errors_.push_back({line_, column_, Severity::error, std::move(message)});
  }

  std::span<const uint8_t> in_;
  const DecodedInput& decoded_;
  bool transliterate_;
  std::vector<Diagnostic>& errors_;
  std::vector<uint8_t> out_;
  size_t at_ = 0;
  size_t next_ = 0;  // of decoded_.undecodable
  int line_ = 1;
  int column_ = 1;
};

}  // namespace

std::vector<uint8_t> cp437FromDecoded(std::span<const uint8_t> utf8, const DecodedInput& decoded,
                                      bool transliterate, std::vector<Diagnostic>& errors) {
  return ArtDecoder(utf8, decoded, transliterate, errors).run();
}

namespace {

// The title in code page 437, with `transliterate` typography replaced as in the text, a
// "?" standing for each character 437 cannot show, and the reason for each in `problems`.
std::vector<uint8_t> titleBytes(std::string_view title, bool transliterate,
                                std::vector<Diagnostic>& problems) {
  std::vector<uint8_t> bytes;
  auto in = std::span(reinterpret_cast<const uint8_t*>(title.data()), title.size());
  for (size_t at = 0; at < in.size();) {
    std::string character = "character " + std::to_string(bytes.size() + 1) + ": ";
    char32_t c = 0;
    size_t length = decodeUtf8(in, at, c);
    std::optional<std::string_view> replacement;
    if (length != 0 && transliterate) replacement = transliteration(c);
    std::optional<uint8_t> byte = length == 0 ? std::nullopt : cp437FromUnicode(c);
    if (replacement) {
      bytes.insert(bytes.end(), replacement->begin(), replacement->end());
    } else {
      if (length == 0) {
        problems.push_back({0, 0, Severity::error, character + "not valid UTF-8"});
        length = 1;
      } else if (!byte) {
        problems.push_back({0, 0, Severity::error, character + cannotBeShown(c)});
      }
      bytes.push_back(byte.value_or('?'));
    }
    at += length;
  }
  return bytes;
}

TitleField centred(std::span<const uint8_t> bytes) {
  TitleField field{};
  std::copy(bytes.begin(), bytes.end(), field.begin() + (kTitleWidth - bytes.size()) / 2);
  return field;
}

}  // namespace

TitleField makeTitleField(std::string_view title, bool transliterate) {
  std::vector<Diagnostic> problems;
  std::vector<uint8_t> bytes = titleBytes(title, transliterate, problems);
  if (!problems.empty()) throw BuildError(std::move(problems));
  if (bytes.size() > kTitleWidth) {
    throw BuildError("the title has " + std::to_string(bytes.size()) + " characters; at most " +
                     std::to_string(kTitleWidth) + " fit on the title row");
  }
  return centred(bytes);
}

TitleField bestEffortTitleField(std::string_view title, bool& changed, bool transliterate) {
  std::vector<Diagnostic> problems;
  std::vector<uint8_t> bytes = titleBytes(title, transliterate, problems);
  changed = !problems.empty() || bytes.size() > kTitleWidth;
  if (bytes.size() > kTitleWidth) bytes.resize(kTitleWidth);
  return centred(bytes);
}
