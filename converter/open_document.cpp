#include "converter/open_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "converter/ansi_art.h"
#include "converter/check.h"
#include "converter/colour_paths.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/markup_pieces.h"
#include "converter/transliterate.h"
#include "document/document.h"
#include "platform/host/system_error.h"
#include "text/utf8.h"

namespace {

// The longest UTF-8 form of a character that code page 437 shows is three bytes, UTF-32's
// four; four leaves room for any conversion that takes more input for one stored byte.
constexpr size_t kInputBytesPerStoredByte = 4;
constexpr size_t kByteOrderMark = 4;  // UTF-32's, the longest

// Runs `body`, putting the name in front of any message about the file's contents.
template <typename Body>
auto aboutFile(const std::string& name, Body body) {
  try {
    return body();
  } catch (const BuildError& error) {
    throw error.prefixed(name + ": ");
  } catch (const LoadError& error) {
    throw LoadError(prefixLines(name + ": ", error.what()));
  }
}

bool beginsLikeAnExecutable(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

// A --title as the title row shows it; what the row cannot show goes to `problems` as
// errors, for which build refuses it.
std::optional<TitleField> givenTitle(const DocumentOptions& options,
                                     std::vector<Diagnostic>& problems) {
  if (!options.title) return std::nullopt;
  try {
    return makeTitleField(*options.title, options.transliterate);
  } catch (const BuildError& error) {
    for (const Diagnostic& problem : error.problems()) {
      problems.push_back({0, 0, Severity::error, "--title: " + problem.message});
    }
    return TitleField{};
  }
}

// The SAUCE record's title, else the file's name, as near as the title row can show it; a
// build never fails for it, but a file name that had to be changed is a warning in
// `problems`.
TitleField defaultTitle(const std::string& name, const ConvertedText& converted,
                        const DocumentOptions& options, std::vector<Diagnostic>& problems) {
  if (converted.sauce && !converted.sauce->title.empty()) {
    bool changed = false;
    return bestEffortTitleField(converted.sauce->title, changed, options.transliterate);
  }
  std::string fileName = std::filesystem::path(name).filename().string();
  bool changed = false;
  TitleField field = bestEffortTitleField(fileName, changed, options.transliterate);
  if (changed) {
    problems.push_back({0, 0, Severity::warning,
                        "the file name does not fit the title row as it stands (at most " +
                            std::to_string(kTitleWidth) +
                            " characters of code page 437): shown with \"?\" for what cannot "
                            "be shown, cut to fit; --title gives another"});
  }
  return field;
}

// Where byte `at` of `input` stands, by line and column as the converter counts them: LF,
// CR LF and a lone CR end a line, and a column is a character, in UTF-8 a whole sequence.
std::pair<int, int> placeOf(std::span<const uint8_t> input, size_t at, bool utf8) {
  int line = 1;
  int column = 1;
  for (size_t k = 0; k < at;) {
    char32_t c = input[k];
    size_t length = utf8 ? std::max<size_t>(decodeUtf8(input, k, c), 1) : 1;
    bool crLf = input[k] == kCR && k + 1 < input.size() && input[k + 1] == kLF;
    k += crLf ? 2 : length;
    if (input[k - 1] == kLF || input[k - 1] == kCR) {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// The text up to its first 0x1A byte, as DOS's `type` shows it; what lies behind is told.
std::span<const uint8_t> upToEndOfFileMark(std::span<const uint8_t> content, bool utf8,
                                           std::vector<Diagnostic>& warnings) {
  const void* mark =
      content.empty() ? nullptr : std::memchr(content.data(), kEndOfFileMark, content.size());
  if (mark == nullptr) return content;
  auto at = static_cast<size_t>(static_cast<const uint8_t*>(mark) - content.data());
  size_t behind = content.size() - at - 1;
  if (behind > 0) {
    auto [line, column] = placeOf(content, at, utf8);
    warnings.push_back(
        {line, column, Severity::warning,
         "the text ends at this 0x1A byte, as DOS's type stops there: the " + withCommas(behind) +
             (behind == 1 ? " byte behind it is" : " bytes behind it are") + " left out"});
  }
  return content.first(at);
}

// Each escape that steadies a line's colour takes three bytes in front of an input column.
void shiftColumns(TextConversion& conversion, const std::vector<uint8_t>& before,
                  const SteadyColours& steady) {
  if (steady.insertions.empty()) return;
  std::vector<std::span<const uint8_t>> lines = storedLines(before);
  if (conversion.sourceColumns.empty()) {
    for (std::span<const uint8_t> line : lines) {
      std::vector<int> columns(line.size());
      for (size_t k = 0; k < columns.size(); ++k) columns[k] = static_cast<int>(k) + 1;
      conversion.sourceColumns.push_back(std::move(columns));
    }
  }
  for (auto [line, byte] : steady.insertions) {
    std::vector<int>& columns = conversion.sourceColumns[line];
    int column = conversion.sourceColumn(line, byte);
    columns.insert(columns.begin() + static_cast<ptrdiff_t>(std::min(byte, columns.size())), 3,
                   column);
  }
}

// The stored text with each tab the input wrote replaced by spaces up to the next stop, one
// every `stop` cells of the screen: the colour escapes and bookmarks take no cell, so a
// column lines up where the reader sees it. The input columns follow the bytes they stand
// for, every space its tab's.
class TabExpansion {
 public:
  TabExpansion(const TextConversion& conversion, int stop)
      : conversion_(conversion), stop_(stop), tab_(conversion.tabs.begin()) {}

  // Line `number` (from 0) of the stored text, which begins at byte `start` of it.
  void addLine(std::span<const uint8_t> line, size_t start, size_t number) {
    line_ = line;
    number_ = number;
    copied_ = 0;
    columns.emplace_back();
    int cells = 0;
    for (const MarkupPiece& piece : markupPieces(line)) {
      if (isTab(start + piece.at)) {
        cells += expandAt(piece.at, cells);
      } else {
        cells += cellsOf(piece);
      }
    }
    copyTo(line.size());
    text.push_back(kCR);
    text.push_back(kLF);
  }

  std::vector<uint8_t> text;              // what is expanded so far, CR LF behind each line
  std::vector<std::vector<int>> columns;  // for each line, the input column of each byte

 private:
  bool isTab(size_t at) {
    while (tab_ != conversion_.tabs.end() && *tab_ < at) ++tab_;
    return tab_ != conversion_.tabs.end() && *tab_ == at;
  }

  // Spaces for the tab at byte `at` of the line, `cells` into the row; returns how many.
  int expandAt(size_t at, int cells) {
    copyTo(at);
    int spaces = stop_ - cells % stop_;
    text.insert(text.end(), static_cast<size_t>(spaces), ' ');
    columns.back().insert(columns.back().end(), static_cast<size_t>(spaces),
                          conversion_.sourceColumn(number_, at));
    copied_ = at + 1;
    return spaces;
  }

  void copyTo(size_t end) {
    for (size_t k = copied_; k < end; ++k) {
      text.push_back(line_[k]);
      columns.back().push_back(conversion_.sourceColumn(number_, k));
    }
    copied_ = end;
  }

  const TextConversion& conversion_;
  int stop_;
  std::vector<size_t>::const_iterator tab_;
  std::span<const uint8_t> line_;
  size_t number_ = 0;
  size_t copied_ = 0;
};

void expandTabs(std::vector<uint8_t>& text, TextConversion& conversion, int stop) {
  if (conversion.tabs.empty()) return;
  TabExpansion expansion(conversion, stop);
  size_t number = 0;
  for (std::span<const uint8_t> line : storedLines(text)) {
    expansion.addLine(line, static_cast<size_t>(line.data() - text.data()), number++);
  }
  text = std::move(expansion.text);
  conversion.sourceColumns = std::move(expansion.columns);
  conversion.tabs.clear();
}

// The viewer a text builds with: the one that shows bit 7 as a bright background when the
// options or the text's SAUCE record ask for it, in the large layout when the options ask
// for that.
ViewerKind textViewer(const DocumentOptions& options, const std::optional<SauceRecord>& sauce) {
  bool bright = options.brightBackgrounds || (sauce && sauce->brightBackgrounds());
  ViewerKind kind = bright ? ViewerKind::brightBackgrounds : ViewerKind::standard;
  return options.large ? largeKind(kind) : kind;
}

// Whether `name` is taken for ANSI art when DocumentOptions::ansi does not say.
bool namesAnsiArt(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ans";
}

// The content as ANSI art: its bytes drawn as the driver draws them, a text in another
// character set first turned into the code page 437 bytes the driver reads.
void convertArt(std::span<const uint8_t> content, const std::optional<DecodedText>& decoded,
                const DecodedInput& from, const DocumentOptions& options, ConvertedText& converted,
                std::vector<Diagnostic>& errors) {
  std::vector<uint8_t> cp437;
  if (decoded) {
    cp437 = cp437FromDecoded(content, from, options.transliterate, errors);
    content = cp437;
  }
  std::span<const uint8_t> text = upToEndOfFileMark(content, false, converted.warnings);
  bool character = converted.sauce && converted.sauce->dataType == 1;
  ArtCanvas canvas = renderAnsi(text, character ? converted.sauce->height : 0);
  converted.text = canvasDocumentText(canvas);
  converted.warnings.insert(converted.warnings.end(), canvas.warnings.begin(),
                            canvas.warnings.end());
}

// The text converted as a build converts it, going on past every error, which goes to
// `errors`.
ConvertedText convertListingErrors(std::span<const uint8_t> input, bool ansi,
                                   const DocumentOptions& options,
                                   std::vector<Diagnostic>& errors) {
  ConvertedText converted;
  // The record is bytes of its own layout, in no character set: it is split off before the
  // text is decoded. In a text that is not art it stands only behind an end-of-file byte.
  SaucedFile sauced =
      splitSauce(input, ansi ? SaucePlace::endOfArt : SaucePlace::behindEndOfFileMark);
  converted.sauce = sauced.sauce;
  std::span<const uint8_t> content = sauced.content;
  // A text in another character set is UTF-8 from here on.
  std::optional<DecodedText> decoded;
  if (options.characterSet) {
    decoded = decodeToUtf8(content, *options.characterSet);
    if (!decoded) throw BuildError(unknownCharacterSet(*options.characterSet));
    content = decoded->utf8;
  }
  InputEncoding encoding = decoded ? InputEncoding::utf8 : options.encoding;
  DecodedInput from;
  if (decoded) from = {*options.characterSet, decoded->undecodable};
  if (ansi) {
    convertArt(content, decoded, from, options, converted, errors);
  } else {
    std::span<const uint8_t> text =
        upToEndOfFileMark(content, encoding == InputEncoding::utf8, converted.warnings);
    ConversionOptions how{encoding, options.transliterate, options.plain};
    converted.text = convertDocumentListingErrors(text, how, converted.conversion, errors, from);
    if (options.tabStop > 0) expandTabs(converted.text, converted.conversion, options.tabStop);
  }
  if (options.steadyColours) {
    SteadyColours steady = steadyColours(converted.text);
    shiftColumns(converted.conversion, converted.text, steady);
    converted.text = std::move(steady.text);
    converted.steadyBytesAdded = steady.bytesAdded;
    converted.steadyLines = steady.insertions.size();
  }
  return converted;
}

// Why `file`, which begins with "MZ", is no executable, or nothing when it is one. A header
// that does not even match the file's size is perhaps a text that begins with "MZ": the
// loader says what is wrong with it as an executable.
std::optional<std::string> notAnExecutable(std::span<const uint8_t> file) {
  if (looksLikeExecutable(file)) return std::nullopt;
  auto scratch = std::make_unique<Segment>();
  try {
    loadExecutable(file, *scratch);
  } catch (const LoadError& error) {
    return std::string(error.what()) + " (--text reads it as text)";
  }
  return std::nullopt;
}

// The input's SAUCE record behind the executable's image, where DOS loads nothing, so that
// its author, group, date, comments and flags come out again with the document.
void carrySauce(std::vector<uint8_t>& executable, const std::optional<SauceRecord>& sauce) {
  if (!sauce) return;
  SauceRecord record = *sauce;
  record.fileSize = static_cast<uint32_t>(executable.size());
  std::vector<uint8_t> bytes = sauceBytes(record);
  executable.insert(executable.end(), bytes.begin(), bytes.end());
}

Diagnostic steadyColoursNote(const ConvertedText& converted) {
  if (converted.steadyLines == 0) {
    return {0, 0, Severity::note,
            "--steady-colours found every line's colour steady: nothing added"};
  }
  return {0, 0, Severity::note,
          "--steady-colours added " + withCommas(converted.steadyBytesAdded) +
              " bytes: the escape of its colour at the start of " +
              withCommas(converted.steadyLines) +
              (converted.steadyLines == 1 ? " line" : " lines")};
}

// What the conversion left out, then (for a text, not for ANSI art, whose markup the
// renderer wrote) what check finds, in the input's order.
std::vector<Diagnostic> conversionDiagnostics(const ConvertedText& converted, bool ansi) {
  std::vector<Diagnostic> all = converted.warnings;
  if (!ansi) {
    std::vector<Diagnostic> found = checkDocument(converted.text, converted.conversion);
    all.insert(all.end(), found.begin(), found.end());
  }
  sortByPlace(all);
  return all;
}

// The notes on the input as a whole: what --steady-colours added, what transliteration
// changed.
std::vector<Diagnostic> conversionNotes(const ConvertedText& converted,
                                        const DocumentOptions& options) {
  std::vector<Diagnostic> notes;
  if (options.steadyColours) notes.push_back(steadyColoursNote(converted));
  if (converted.conversion.transliterated > 0) {
    notes.push_back(transliterationNote(converted.conversion.transliterated));
  }
  return notes;
}

// What a build tells of the text it built: the conversion's diagnostics, then the notes.
std::vector<Diagnostic> buildDiagnostics(const ConvertedText& converted, bool ansi,
                                         const DocumentOptions& options) {
  std::vector<Diagnostic> told = conversionDiagnostics(converted, ansi);
  std::vector<Diagnostic> notes = conversionNotes(converted, options);
  told.insert(told.end(), notes.begin(), notes.end());
  return told;
}

// What --transliterate writes for `c`: "\"“\" as \"", "\"\u00AD\" dropped".
std::string transliterationOf(char32_t c) {
  std::string shown = "\"";
  appendUtf8(shown, c);
  shown += "\"";
  std::string_view form = transliteration(c).value_or("");
  if (form.empty()) return shown + " dropped";
  if (form == " ") return shown + " as a space";
  return shown + " as " + std::string(form);
}

// "--transliterate would change N of these characters (...)", said once for all the
// characters it has a form for, or nothing when it has none.
std::optional<Diagnostic> transliterationHint(const ConvertedText& converted) {
  const TextConversion& conversion = converted.conversion;
  size_t count = conversion.transliterable;
  if (count == 0) return std::nullopt;
  std::string forms;
  for (char32_t c : conversion.transliterableKinds) {
    forms += forms.empty() ? "" : ", ";
    forms += transliterationOf(c);
  }
  bool more = conversion.moreTransliterableKinds;
  return Diagnostic{0, 0, Severity::note,
                    "--transliterate would change " + withCommas(count) +
                        (count == 1 ? " character" : " characters") +
                        " of those above to the nearest code page 437 or ASCII form: " + forms +
                        (more ? ", and others" : "")};
}

// Every reason a build refuses a converted text for besides its characters: the hint for
// them, then whether the document fits.
void addRefusals(const ConvertedText& converted, ViewerKind viewer,
                 std::vector<Diagnostic>& errors) {
  if (std::optional<Diagnostic> hint = transliterationHint(converted)) errors.push_back(*hint);
  try {
    buildExecutable(converted.text, TitleField{}, viewer);
  } catch (const BuildError& error) {
    errors.insert(errors.end(), error.problems().begin(), error.problems().end());
  }
}

// A check of a text: all that a build of it meets, going on past every error.
void checkText(std::span<const uint8_t> input, bool ansi, const DocumentOptions& options,
               OpenedDocument& opened) {
  std::vector<Diagnostic>& found = opened.diagnostics;
  std::vector<Diagnostic> whole;  // about the input as a whole
  std::optional<TitleField> title = givenTitle(options, whole);
  ConvertedText& converted =
      opened.converted.emplace(convertListingErrors(input, ansi, options, found));
  opened.viewer = fittingViewer(converted.text, textViewer(options, converted.sauce));
  std::vector<Diagnostic> told = conversionDiagnostics(converted, ansi);
  found.insert(found.end(), told.begin(), told.end());
  sortByPlace(found);
  if (!title) title = defaultTitle(opened.name, converted, options, whole);
  std::vector<Diagnostic> notes = conversionNotes(converted, options);
  whole.insert(whole.end(), notes.begin(), notes.end());
  if (std::optional<Diagnostic> hint = transliterationHint(converted)) whole.push_back(*hint);
  try {
    opened.executable = buildExecutable(converted.text, *title, opened.viewer);
    carrySauce(opened.executable, converted.sauce);
    whole.push_back(sizeNote(sizeUse(converted.text, opened.viewer)));
  } catch (const BuildError& error) {
    whole.insert(whole.end(), error.problems().begin(), error.problems().end());
  }
  found.insert(found.end(), whole.begin(), whole.end());
}

// The default title for a build, a file name that had to be changed said through
// options.warn.
TitleField warnedDefaultTitle(const std::string& name, const ConvertedText& converted,
                              const DocumentOptions& options) {
  std::vector<Diagnostic> warnings;
  TitleField title = defaultTitle(name, converted, options, warnings);
  for (const Diagnostic& warning : warnings) {
    if (options.warn) options.warn(name + ": " + warning.message);
  }
  return title;
}

OpenedDocument openText(std::span<const uint8_t> input, const std::string& name,
                        const DocumentOptions& options, Opening opening) {
  bool ansi = options.ansi.value_or(namesAnsiArt(name));
  OpenedDocument opened;
  opened.name = name;
  opened.kind = ansi ? InputKind::ansiArt : InputKind::text;
  if (opening == Opening::check) {
    checkText(input, ansi, options, opened);
    return opened;
  }
  // A --title the row cannot show is refused on its own when the text converts, and beside
  // the text's problems when it does not, so that one run tells all there is to mend.
  std::vector<Diagnostic> titleProblems;
  std::optional<TitleField> title = givenTitle(options, titleProblems);
  aboutFile(name, [&] {
    std::vector<Diagnostic> errors;
    opened.converted = convertListingErrors(input, ansi, options, errors);
    if (errors.empty()) return;
    addRefusals(*opened.converted, textViewer(options, opened.converted->sauce), errors);
    errors.insert(errors.end(), titleProblems.begin(), titleProblems.end());
    throw BuildError(std::move(errors));
  });
  if (!titleProblems.empty()) throw BuildError(std::move(titleProblems));
  const ConvertedText& converted = *opened.converted;
  opened.viewer = fittingViewer(converted.text, textViewer(options, converted.sauce));
  if (opening == Opening::conversion) return opened;
  if (!title) title = warnedDefaultTitle(name, converted, options);
  opened.executable =
      aboutFile(name, [&] { return buildExecutable(converted.text, *title, opened.viewer); });
  carrySauce(opened.executable, converted.sauce);
  if (opening == Opening::build) opened.diagnostics = buildDiagnostics(converted, ansi, options);
  return opened;
}

// What check finds in an executable's document: the warnings of its text, whose bytes are
// code page 437 (a tab's byte is a tab), and the room it takes.
std::vector<Diagnostic> storedDiagnostics(const StoredDocument& stored) {
  TextConversion conversion;
  for (size_t at = 0; at < stored.text.size(); ++at) {
    if (stored.text[at] == kTab) conversion.tabs.push_back(at);
  }
  std::vector<Diagnostic> found = checkDocument(stored.text, conversion);
  found.push_back(sizeNote(sizeUse(stored.text, stored.viewer)));
  return found;
}

// An executable as the converter writes it, perhaps packed: read back and checked, so that
// what it is and which viewer it carries are known before any verb goes on with it.
OpenedDocument openExecutable(std::span<const uint8_t> input, const std::string& name,
                              Opening opening) {
  if (opening == Opening::build || opening == Opening::conversion) {
    throw BuildError(
        "is a DOS executable, not a text to build from ('mervalo extract' gives its text back; "
        "--text takes its bytes as text)")
        .prefixed(name + ": ");
  }
  OpenedDocument opened;
  opened.name = name;
  opened.kind = InputKind::executable;
  StoredDocument stored;
  if (opening == Opening::check) {
    try {
      stored = readStoredDocument(input);
    } catch (const LoadError& error) {
      opened.diagnostics.push_back({0, 0, Severity::error, error.what()});
      return opened;
    }
    opened.diagnostics = storedDiagnostics(stored);
  } else {
    stored = aboutFile(name, [&] { return readStoredDocument(input); });
  }
  if (stored.packedSize > 0) opened.kind = InputKind::packedExecutable;
  opened.executable.assign(input.begin(), input.end());
  opened.viewer = stored.viewer;
  return opened;
}

}  // namespace

OpenedDocument openDocument(std::span<const uint8_t> input, const std::string& name,
                            const DocumentOptions& options, Opening opening) {
  if (options.text || !beginsLikeAnExecutable(input)) {
    return openText(input, name, options, opening);
  }
  if (std::optional<std::string> why = notAnExecutable(input)) {
    if (opening != Opening::check) throw LoadError(prefixLines(name + ": ", *why));
    OpenedDocument opened;
    opened.name = name;
    opened.kind = InputKind::executable;
    opened.diagnostics.push_back({0, 0, Severity::error, *why});
    return opened;
  }
  return openExecutable(input, name, opening);
}

Pos loadDocument(const OpenedDocument& document, Segment& segment) {
  return aboutFile(document.name, [&] { return loadExecutable(document.executable, segment); });
}

StoredDocument storedDocument(const OpenedDocument& document) {
  return aboutFile(document.name, [&] { return readStoredDocument(document.executable); });
}

std::string unknownCharacterSet(const std::string& name) {
  return "--encoding: iconv knows no character set \"" + name +
         "\" ('iconv -l' lists those it knows)";
}

size_t documentInputLimit() {
  size_t largestExecutable = kHeaderSize + largeViewerImage().bytes.size() + kLargeTextLimit +
                             large::entrySize * (kLargeLineLimit + 1);
  return std::max(largestExecutable, kByteOrderMark + kInputBytesPerStoredByte * kLargeTextLimit);
}

std::string documentInputWhat() {
  return "a document (room for " + withCommas(documentCapacity()) +
         " bytes of text and line table)";
}
