#include "converter/builder.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "converter/executable.h"
#include "converter/transliterate.h"
#include "document/document.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

std::string where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string codePoint(char32_t c) {
  char text[16];
  snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  std::string out = text;
  out += " \"";
  appendUtf8(out, c);
  return out + "\"";
}

// What stops a text from becoming a document, one line of the message each: every character
// that cannot be stored is listed, up to kMaxListed, so that one build shows what to mend.
class Problems {
 public:
  static constexpr size_t kMaxListed = 20;

  void add(const std::string& problem) {
    if (count_++ < kMaxListed) listed_ += (listed_.empty() ? "" : "\n") + problem;
  }
  [[noreturn]] void fail() const {
    std::string message = listed_;
    if (count_ > kMaxListed) {
      message += "\n" + std::to_string(count_ - kMaxListed) + " more not listed (" +
                 std::to_string(count_) + " in all)";
    }
    throw BuildError(message);
  }
  bool any() const { return count_ != 0; }

 private:
  std::string listed_;
  size_t count_ = 0;
};

// Why `c` cannot stand inside a line of the document, or nothing when it can: code page 437
// has no glyph for it, or its glyph's byte is CR or LF, which end a line in the stored text.
std::optional<std::string> unstorable(char32_t c, std::optional<uint8_t> byte) {
  if (!byte) return codePoint(c) + " cannot be shown in code page 437";
  if (*byte == kCR || *byte == kLF) {
    return codePoint(c) + " is the glyph of the line-end byte " + (*byte == kCR ? "CR" : "LF") +
           " in code page 437 and cannot stand inside a line";
  }
  return std::nullopt;
}

void startLine(TextConversion* conversion) {
  if (conversion != nullptr && conversion->transliterate) conversion->sourceColumns.emplace_back();
}

// Appends the byte (or, transliterating, the bytes) for input character `c` at `column`.
void appendCharacter(std::vector<uint8_t>& text, char32_t c, bool utf8, int line, int column,
                     TextConversion* conversion, Problems& problems) {
  size_t before = text.size();
  std::optional<std::string_view> replacement;
  if (utf8 && conversion != nullptr && conversion->transliterate) replacement = transliteration(c);
  if (replacement) {
    text.insert(text.end(), replacement->begin(), replacement->end());
    ++conversion->transliterated;
  } else {
    std::optional<uint8_t> byte = utf8 ? cp437FromUnicode(c) : static_cast<uint8_t>(c);
    if (auto why = unstorable(c, byte)) {
      problems.add(where(line, column) + ": " + *why);
    } else {
      text.push_back(*byte);
    }
  }
  if (conversion != nullptr && conversion->transliterate) {
    conversion->sourceColumns.back().insert(conversion->sourceColumns.back().end(),
                                            text.size() - before, column);
  }
}

size_t viewerEnd() {
  return kImageBase + viewerImage().bytes.size();
}

size_t segmentLimit() {
  return kStackTop - kStackReserve;
}

}  // namespace

int TextConversion::sourceColumn(size_t line, size_t byte) const {
  if (line < sourceColumns.size() && byte < sourceColumns[line].size()) {
    return sourceColumns[line][byte];
  }
  return static_cast<int>(byte) + 1;
}

std::vector<uint8_t> convertDocument(std::span<const uint8_t> input, InputEncoding encoding,
                                     TextConversion* conversion) {
  if (conversion != nullptr) *conversion = TextConversion{conversion->transliterate, 0, {}};
  startLine(conversion);
  std::vector<uint8_t> text;
  size_t at = 0;
  bool utf8 = encoding == InputEncoding::utf8;
  if (utf8 && input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF) {
    at = 3;
  }
  Problems problems;
  int line = 1;
  int column = 1;
  bool lineOpen = false;
  while (at < input.size()) {
    char32_t c = input[at];
    size_t length = utf8 ? decodeUtf8(input, at, c) : 1;
    if (length == 0) {
      // Past a broken sequence the columns mean nothing more: this is the last one listed.
      problems.add(where(line, column) +
                   ": not valid UTF-8 (for text in code page 437, use --cp437)");
      problems.fail();
    }
    at += length;
    if (c == kCR || c == kLF) {
      if (c == kCR && at < input.size() && input[at] == kLF) ++at;
      text.push_back(kCR);
      text.push_back(kLF);
      ++line;
      column = 1;
      lineOpen = false;
      startLine(conversion);
      continue;
    }
    appendCharacter(text, c, utf8, line, column, conversion, problems);
    ++column;
    lineOpen = true;
  }
  if (problems.any()) problems.fail();
  if (lineOpen) {
    text.push_back(kCR);
    text.push_back(kLF);
    startLine(conversion);
  }
  // Every line ended with the line start behind it; the last such start begins no line.
  if (conversion != nullptr && conversion->transliterate) conversion->sourceColumns.pop_back();
  return text;
}

namespace {

// The title in code page 437, with `transliterate` typography replaced as in the text, a
// "?" standing for each character 437 cannot show, and the reason for each in `problems`.
std::vector<uint8_t> titleBytes(std::string_view title, bool transliterate, Problems& problems) {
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
        problems.add(character + "not valid UTF-8");
        length = 1;
      } else if (!byte) {
        problems.add(character + codePoint(c) + " cannot be shown in code page 437");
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
  Problems problems;
  std::vector<uint8_t> bytes = titleBytes(title, transliterate, problems);
  if (problems.any()) problems.fail();
  if (bytes.size() > kTitleWidth) {
    throw BuildError("the title has " + std::to_string(bytes.size()) + " characters; at most " +
                     std::to_string(kTitleWidth) + " fit on the title row");
  }
  return centred(bytes);
}

TitleField bestEffortTitleField(std::string_view title, bool& changed, bool transliterate) {
  Problems problems;
  std::vector<uint8_t> bytes = titleBytes(title, transliterate, problems);
  changed = problems.any() || bytes.size() > kTitleWidth;
  if (bytes.size() > kTitleWidth) bytes.resize(kTitleWidth);
  return centred(bytes);
}

size_t documentCapacity() {
  return segmentLimit() - viewerEnd();
}

std::vector<uint8_t> buildExecutable(std::span<const uint8_t> documentText,
                                     const TitleField& title) {
  const ViewerImage& viewer = viewerImage();
  std::vector<uint8_t> image(viewer.bytes.begin(), viewer.bytes.end());
  size_t titleAt = viewer.titleField - kImageBase;
  std::copy(title.begin(), title.end(), image.begin() + static_cast<ptrdiff_t>(titleAt));

  size_t lines = static_cast<size_t>(std::count(documentText.begin(), documentText.end(), kLF));
  size_t needed = documentText.size() + 2 * (lines + 1);
  if (needed > documentCapacity()) {
    throw BuildError("the document is " + std::to_string(needed - documentCapacity()) +
                     " bytes too large: its text and line table take " + std::to_string(needed) +
                     " bytes (2 bytes a line), and " + std::to_string(documentCapacity()) +
                     " fit beside the viewer and its stack in one 64 KiB segment");
  }
  auto textStart = static_cast<Pos>(viewer.titleField + block::text);
  auto tablePos = static_cast<Pos>(textStart + documentText.size());
  putFileWord(image, titleAt + block::textLength, static_cast<uint16_t>(documentText.size()));
  putFileWord(image, titleAt + block::entryCount, static_cast<uint16_t>(lines + 1));
  putFileWord(image, titleAt + block::lineTablePos, tablePos);
  image.insert(image.end(), documentText.begin(), documentText.end());
  image.resize(image.size() + 2 * (lines + 1));
  size_t entry = tablePos - kImageBase;
  putFileWord(image, entry, textStart);
  for (size_t k = 0; k < documentText.size(); ++k) {
    if (documentText[k] == kLF) putFileWord(image, entry += 2, static_cast<Pos>(textStart + k + 1));
  }

  // Padding changes only the header; a stub holding the mark is a defect of this build.
  if (std::count(image.begin(), image.begin() + kStubSize, kEndOfFileMark) != 0) {
    throw std::logic_error("the viewer's entry stub holds DOS's end-of-file mark");
  }
  std::vector<uint8_t> file;
  for (;;) {
    auto header = mzHeader(kHeaderSize + image.size());
    file.assign(header.begin(), header.end());
    file.insert(file.end(), image.begin(), image.end());
    if (!hasEndOfFileMarkBeforeBanner(file)) break;
    image.push_back(0);
  }
  if (kImageBase + image.size() > segmentLimit()) {
    throw BuildError("the document is " +
                     std::to_string(kImageBase + image.size() - segmentLimit()) +
                     " bytes too large once padded for DOS's end-of-file rule");
  }
  return file;
}
