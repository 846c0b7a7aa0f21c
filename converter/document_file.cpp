/*
 * Takes the bytes of a named input, judges whether they are a text or a DOS executable, and
 * converts, builds, loads or reads them accordingly. A text passes through SAUCE splitting, the
 * cut at 0x1A, conversion or ANSI rendering, and optional colour steadying before the executable
 * is built from it; loading and reading back a text go through that same build. Contents are read
 * whole under a size limit first, and the functions then pass views of them, so the caller's bytes
 * must outlive each call. Errors get the input's name in front exactly where they leave the inner
 * step, so wrapping an already named step again would print the name twice.
 */
#include "converter/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "converter/ansi_art.h"
#include "converter/colour_paths.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/stored_document.h"
#include "document/document.h"

namespace {

// The longest UTF-8 form of a character that code page 437 shows is three bytes; four
// leaves room for any conversion that takes more input for one stored byte.
constexpr size_t kInputBytesPerStoredByte = 4;
constexpr size_t kByteOrderMark = 3;

// Reads errno at the moment of the call, so nothing that may change errno should run between the
// failing system call and this.
std::runtime_error systemError(const std::string& name) {
  return std::runtime_error(name + ": " + std::strerror(errno));
}

// Runs `body`, putting the name in front of any message about the file's contents.
template <typename Body>
auto aboutFile(const std::string& name, Body body) {
  // The body's result is handed through, and exceptions of other types leave unchanged.
  try {
    return body();
  } catch (const BuildError& error) {
    throw error.prefixed(name + ": ");
  } catch (const LoadError& error) {
    throw LoadError(prefixLines(name + ": ", error.what()));
  }
}

std::runtime_error tooLarge(const std::string& name, const std::string& what, size_t limit,
                            const struct stat& info) {
  std::string message = name + ": too large for " + what + ": ";
  if (S_ISREG(info.st_mode)) {
    // Raising the size to limit + 1 also keeps the subtraction below from wrapping. With a limit
    // of 100, a file recorded at 120 bytes is 20 too many; one recorded at 90 that grew while
    // being read is told as 101, 1 too many.
    size_t size = std::max(static_cast<size_t>(info.st_size), limit + 1);  // it may grow
    message += "the file holds " + std::to_string(size) + " bytes, " +
               std::to_string(size - limit) + " more than the " + std::to_string(limit) +
               " it can take";
  } else {
    // A pipe or device has no meaningful size in its stat record, so only the limit can be told.
    message += "more than the " + std::to_string(limit) + " bytes it can take";
  }
  return std::runtime_error(message);
}

bool beginsLikeAnExecutable(std::span<const uint8_t> file) {
  // The size test comes first, so an empty or one-byte input is never indexed out of range.
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

TitleField explicitTitle(const std::string& title, bool transliterate) {
  try {
    return makeTitleField(title, transliterate);
  } catch (const BuildError& error) {
    throw error.prefixed("--title: ");
  }
}

// The SAUCE record's title, else the file's name, as near as the title row can show it; a
// build never fails for it.
TitleField defaultTitle(const std::string& name, const ConvertedText& converted,
                        const DocumentOptions& options) {
  // An empty title in the record counts as none and falls through to the file name. Changes made
  // to a SAUCE title are not reported.
  if (converted.sauce && !converted.sauce->title.empty()) {
    bool changed = false;
    return bestEffortTitleField(converted.sauce->title, changed, options.transliterate);
  }
  std::string fileName = std::filesystem::path(name).filename().string();
  bool changed = false;
  TitleField field = bestEffortTitleField(fileName, changed, options.transliterate);
  // The callback may be unset, and calling an empty std::function throws, so it is tested first.
  if (changed && options.warn) {
    options.warn(name + ": the file name does not fit the title row as it stands (at most " +
                 std::to_string(kTitleWidth) +
                 " characters of code page 437): shown with \"?\" for what cannot be shown, "
                 "cut to fit; --title gives another");
  }
  return field;
}

// Where byte `at` of `input` stands, by line and column, counting bytes.
std::pair<int, int> placeOf(std::span<const uint8_t> input, size_t at) {
  int line = 1;
  size_t lineStart = 0;
  for (size_t k = 0; k < at; ++k) {
    if (input[k] == kLF) {
      ++line;
      lineStart = k + 1;
    }
  }
  return {line, static_cast<int>(at - lineStart) + 1};
}

// The text up to its first 0x1A byte, as DOS's `type` shows it; what lies behind is told.
std::span<const uint8_t> upToEndOfFileMark(std::span<const uint8_t> content,
                                           std::vector<Diagnostic>& warnings) {
  auto mark = std::find(content.begin(), content.end(), kEndOfFileMark);
  if (mark == content.end()) return content;
  auto at = static_cast<size_t>(mark - content.begin());
  // The mark itself is not counted: in 10 bytes with the mark at 6, 3 lie behind it. A mark that
  // is the last byte leaves 0 and gives no warning.
  size_t behind = content.size() - at - 1;
  if (behind > 0) {
    auto [line, column] = placeOf(content, at);
    warnings.push_back({line, column, Severity::warning,
                        "the text ends at this 0x1A byte, as DOS's type stops there: the " +
                            withCommas(behind) + " bytes behind it are left out"});
  }
  return content.first(at);
}

// Each escape that steadies a line's colour takes three bytes in front of an input column.
void shiftColumns(TextConversion& conversion, const std::vector<uint8_t>& before,
                  const SteadyColours& steady) {
  if (steady.insertions.empty()) return;
  std::vector<std::span<const uint8_t>> lines = storedLines(before);
  // An empty table stands for columns that equal the byte's position plus one. It is written out
  // here, since an insertion needs real entries to shift.
  if (conversion.sourceColumns.empty()) {
    for (std::span<const uint8_t> line : lines) {
      std::vector<int> columns(line.size());
      for (size_t k = 0; k < columns.size(); ++k) columns[k] = static_cast<int>(k) + 1;
      conversion.sourceColumns.push_back(std::move(columns));
    }
  }
  for (auto [line, byte] : steady.insertions) {
    std::vector<int>& columns = conversion.sourceColumns[line];
    // Looked up before the insertion, so the three new bytes point at the place the escape was
    // put. With columns 1 2 3 and an escape at byte 0 whose source column is 1, the line becomes 1
    // 1 1 1 2 3.
    int column = conversion.sourceColumn(line, byte);
    columns.insert(columns.begin() + static_cast<ptrdiff_t>(std::min(byte, columns.size())), 3,
                   column);
  }
}

// The SAUCE record is split off before the cut at 0x1A, because such a record stands at the end of
// the file, behind that mark: cutting first would lose it and count its bytes as left-out text.
ConvertedText convertText(std::span<const uint8_t> input, const std::string& name,
                          const DocumentOptions& options) {
  ConvertedText converted;
  SaucedFile sauced = splitSauce(input);
  converted.sauce = sauced.sauce;
  std::span<const uint8_t> text = upToEndOfFileMark(sauced.content, converted.warnings);
  // A set option wins in both directions: false reads a ".ans" file as plain text, true draws a
  // file of any name.
  if (options.ansi.value_or(namesAnsiArt(name))) {
    ArtCanvas canvas = renderAnsi(text);
    converted.ansi = true;
    converted.text = canvasDocumentText(canvas);
    converted.warnings.insert(converted.warnings.end(), canvas.warnings.begin(),
                              canvas.warnings.end());
  } else {
    // These go in before the call because convertDocument receives them through the conversion
    // record. The ANSI branch uses neither of them, nor the encoding.
    converted.conversion.transliterate = options.transliterate;
    converted.conversion.plain = options.plain;
    converted.text = convertDocument(text, options.encoding, &converted.conversion);
  }
  if (options.steadyColours) {
    SteadyColours steady = steadyColours(converted.text);
    // Must run before the text is replaced: the insertions are positions in the text as it was
    // before the escapes went in.
    shiftColumns(converted.conversion, converted.text, steady);
    converted.text = std::move(steady.text);
    converted.steadyBytesAdded = steady.bytesAdded;
    converted.steadyLines = steady.insertions.size();
  }
  // Either source is enough, so leaving the option off does not cancel what the record asks for.
  // documentViewer applies the same rule without converting; change both together.
  bool bright = options.brightBackgrounds || (sauced.sauce && sauced.sauce->brightBackgrounds());
  converted.viewer = bright ? ViewerKind::brightBackgrounds : ViewerKind::standard;
  return converted;
}

// The message for a verb that needs a text and was given an executable.
void requireText(std::span<const uint8_t> file, const std::string& name,
                 const DocumentOptions& options) {
  // For a file that begins with "MZ" but does not load, judgeDocument throws its own LoadError,
  // already named, before this message is reached.
  if (judgeDocument(file, name, options) == DocumentKind::executable) {
    throw BuildError(
        "is a DOS executable, not a text to build from ('mervalo extract' gives its text back; "
        "--text takes its bytes as text)")
        .prefixed(name + ": ");
  }
}

}  // namespace

DocumentKind judgeDocument(std::span<const uint8_t> file, const std::string& name,
                           const DocumentOptions& options) {
  // The option is tested first, so a file forced to be text is never put to the loader and cannot
  // fail here.
  if (options.text || !beginsLikeAnExecutable(file)) return DocumentKind::text;
  if (looksLikeExecutable(file)) return DocumentKind::executable;
  // Its header does not even match its size: perhaps a text that begins with "MZ". The
  // loader says what is wrong with it as an executable.
  auto scratch = std::make_unique<Segment>();
  try {
    loadExecutable(file, *scratch);
  } catch (const LoadError& error) {
    throw LoadError(prefixLines(name + ": ", error.what()) + " (--text reads it as text)");
  }
  // The loader accepted it in spite of the odd header, so it counts as an executable.
  return DocumentKind::executable;
}

BuiltDocument buildDocument(std::span<const uint8_t> text, const std::string& name,
                            const DocumentOptions& options) {
  requireText(text, name, options);
  std::optional<TitleField> title;
  // Done before the conversion and outside aboutFile: a bad title fails early, and its message
  // begins with "--title" instead of the input's name.
  if (options.title) title = explicitTitle(*options.title, options.transliterate);
  return aboutFile(name, [&] {
    BuiltDocument built;
    built.converted = convertText(text, name, options);
    // The default has to wait for the conversion, which finds the SAUCE record whose title comes
    // first.
    if (!title) title = defaultTitle(name, built.converted, options);
    built.executable = buildExecutable(built.converted.text, *title, built.converted.viewer);
    return built;
  });
}

ConvertedText convertDocumentText(std::span<const uint8_t> text, const std::string& name,
                                  const DocumentOptions& options) {
  requireText(text, name, options);
  // The field is thrown away; the call is made for its exception, so a title that a build refuses
  // is refused here too.
  if (options.title) explicitTitle(*options.title, options.transliterate);
  return aboutFile(name, [&] { return convertText(text, name, options); });
}

StoredDocument storedDocument(std::span<const uint8_t> file, const std::string& name,
                              const DocumentOptions& options) {
  if (judgeDocument(file, name, options) == DocumentKind::executable) {
    return readStoredDocument(file, name);
  }
  // A text is built and then read back out of its executable, so both kinds of input end in the
  // same reader.
  return readStoredDocument(buildDocument(file, name, options).executable, name);
}

size_t documentInputLimit() {
  size_t largestExecutable = kHeaderSize + (kStackTop - kImageBase);
  // The kind of an input is not known until it is read, so the limit has to admit the larger of
  // the two. A capacity of 1000 bytes, for instance, would allow a text of 3 + 4 * 1000 = 4003.
  return std::max(largestExecutable,
                  kByteOrderMark + kInputBytesPerStoredByte * documentCapacity());
}

std::vector<uint8_t> readDescriptorLimited(int fd, const std::string& name, size_t limit,
                                           const std::string& what) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw systemError(name);
  if (S_ISDIR(info.st_mode)) {
    // No system call has failed here, so errno is set by hand for systemError to describe.
    errno = EISDIR;
    throw systemError(name);
  }
  // The one spare byte tells a full input from one too large: with a limit of 100, reading 100
  // bytes passes and reading 101 fails.
  std::vector<uint8_t> bytes(limit + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    // One read may return less than was asked for, as pipes and terminals do, so the loop goes on
    // until the end of input or a full buffer.
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    // A signal interrupted the call before it read anything; trying again loses no data.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw systemError(name);
    got += static_cast<size_t>(n);
  }
  if (got > limit) throw tooLarge(name, what, limit, info);
  bytes.resize(got);
  return bytes;
}

std::vector<uint8_t> readFileLimited(const std::string& path, size_t limit,
                                     const std::string& what) {
  // The descriptor is not passed on to programs started later, and opening a terminal does not
  // make it the controlling one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw systemError(path);
  // readDescriptorLimited leaves the descriptor open, so it is closed here on both ways out, with
  // the exception passed on unchanged.
  try {
    std::vector<uint8_t> bytes = readDescriptorLimited(fd, path, limit, what);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::vector<uint8_t> buildFromText(std::span<const uint8_t> text, const std::string& name,
                                   const DocumentOptions& options) {
  return buildDocument(text, name, options).executable;
}

std::vector<uint8_t> buildFromFile(const std::string& path, const DocumentOptions& options) {
  // The temporary holding the file's bytes lives until the end of this statement, which covers the
  // whole build that views them.
  return buildDocument(readWholeFile(path), path, options).executable;
}

ViewerKind documentViewer(std::span<const uint8_t> file, const std::string& name,
                          const DocumentOptions& options) {
  if (judgeDocument(file, name, options) == DocumentKind::executable) {
    // An executable whose viewer is not recognised is taken to carry the standard one.
    return viewerKindOf(file).value_or(ViewerKind::standard);
  }
  std::optional<SauceRecord> sauce = splitSauce(file).sauce;
  bool bright = options.brightBackgrounds || (sauce && sauce->brightBackgrounds());
  return bright ? ViewerKind::brightBackgrounds : ViewerKind::standard;
}

std::vector<Diagnostic> conversionDiagnostics(const ConvertedText& converted) {
  std::vector<Diagnostic> all = converted.warnings;
  if (!converted.ansi) {
    std::vector<Diagnostic> found = checkDocument(converted.text, converted.conversion);
    all.insert(all.end(), found.begin(), found.end());
  }
  // The sort is stable, so at one place the conversion's own warnings stay ahead of those
  // checkDocument found.
  sortByPlace(all);
  return all;
}

std::string steadyColoursNote(const std::string& path, const ConvertedText& converted) {
  if (converted.steadyLines == 0) {
    return path + ": note: --steady-colours found every line's colour steady: nothing added";
  }
  return path + ": note: --steady-colours added " + withCommas(converted.steadyBytesAdded) +
         " bytes: the escape of its colour at the start of " + withCommas(converted.steadyLines) +
         (converted.steadyLines == 1 ? " line" : " lines");
}

bool namesAnsiArt(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  // The parameter is unsigned because std::tolower is undefined for negative values, which a plain
  // char above 127 can be. "ART.ANS" matches; a file named just ".ans" has no extension and does
  // not.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ans";
}

Pos loadDocument(std::span<const uint8_t> file, const std::string& name,
                 const DocumentOptions& options, Segment& segment) {
  if (judgeDocument(file, name, options) == DocumentKind::text) {
    // Built outside aboutFile, since buildDocument already names the input in its errors. The
    // vector is kept in a variable because the loader reads from it on the next line.
    std::vector<uint8_t> executable = buildDocument(file, name, options).executable;
    return aboutFile(name, [&] { return loadExecutable(executable, segment); });
  }
  return aboutFile(name, [&] { return loadExecutable(file, segment); });
}

StoredDocument readStoredDocument(std::span<const uint8_t> file, const std::string& name) {
  // Calls the overload that takes only the file, which knows no name to put in its messages.
  return aboutFile(name, [&] { return readStoredDocument(file); });
}

Pos loadDocumentFile(const std::string& path, const DocumentOptions& options, Segment& segment) {
  return loadDocument(readWholeFile(path), path, options, segment);
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  return readFileLimited(path, documentInputLimit(), "a document");
}
