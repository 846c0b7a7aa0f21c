#include "converter/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "converter/executable.h"
#include "converter/loader.h"

namespace {

// The longest UTF-8 form of a character that code page 437 shows is three bytes; four
// leaves room for any conversion that takes more input for one stored byte.
constexpr size_t kInputBytesPerStoredByte = 4;
constexpr size_t kByteOrderMark = 3;

std::runtime_error systemError(const std::string& name) {
  return std::runtime_error(name + ": " + std::strerror(errno));
}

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

std::runtime_error tooLarge(const std::string& name, const std::string& what, size_t limit,
                            const struct stat& info) {
  std::string message = name + ": too large for " + what + ": ";
  if (S_ISREG(info.st_mode)) {
    size_t size = std::max(static_cast<size_t>(info.st_size), limit + 1);  // it may grow
    message += "the file holds " + std::to_string(size) + " bytes, " +
               std::to_string(size - limit) + " more than the " + std::to_string(limit) +
               " it can take";
  } else {
    message += "more than the " + std::to_string(limit) + " bytes it can take";
  }
  return std::runtime_error(message);
}

bool beginsLikeAnExecutable(std::span<const uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

TitleField explicitTitle(const std::string& title, bool transliterate) {
  try {
    return makeTitleField(title, transliterate);
  } catch (const BuildError& error) {
    throw error.prefixed("--title: ");
  }
}

// The file's name, as near as the title row can show it; a build never fails for it.
TitleField defaultTitle(const std::string& name, const DocumentOptions& options) {
  std::string fileName = std::filesystem::path(name).filename().string();
  bool changed = false;
  TitleField field = bestEffortTitleField(fileName, changed, options.transliterate);
  if (changed && options.warn) {
    options.warn(name + ": the file name does not fit the title row as it stands (at most " +
                 std::to_string(kTitleWidth) +
                 " characters of code page 437): shown with \"?\" for what cannot be shown, "
                 "cut to fit; --title gives another");
  }
  return field;
}

ConvertedText convertText(std::span<const uint8_t> text, const DocumentOptions& options) {
  ConvertedText converted;
  converted.conversion.transliterate = options.transliterate;
  converted.text = convertDocument(text, options.encoding, &converted.conversion);
  return converted;
}

// The message for a verb that needs a text and was given an executable.
void requireText(std::span<const uint8_t> file, const std::string& name,
                 const DocumentOptions& options) {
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
  return DocumentKind::executable;
}

BuiltDocument buildDocument(std::span<const uint8_t> text, const std::string& name,
                            const DocumentOptions& options) {
  requireText(text, name, options);
  TitleField title = options.title ? explicitTitle(*options.title, options.transliterate)
                                   : defaultTitle(name, options);
  return aboutFile(name, [&] {
    BuiltDocument built;
    built.converted = convertText(text, options);
    built.executable = buildExecutable(built.converted.text, title);
    return built;
  });
}

ConvertedText convertDocumentText(std::span<const uint8_t> text, const std::string& name,
                                  const DocumentOptions& options) {
  requireText(text, name, options);
  if (options.title) explicitTitle(*options.title, options.transliterate);
  return aboutFile(name, [&] { return convertText(text, options); });
}

StoredDocument storedDocument(std::span<const uint8_t> file, const std::string& name,
                              const DocumentOptions& options) {
  if (judgeDocument(file, name, options) == DocumentKind::executable) {
    return readStoredDocument(file, name);
  }
  return readStoredDocument(buildDocument(file, name, options).executable, name);
}

size_t documentInputLimit() {
  size_t largestExecutable = kHeaderSize + (kStackTop - kImageBase);
  return std::max(largestExecutable,
                  kByteOrderMark + kInputBytesPerStoredByte * documentCapacity());
}

std::vector<uint8_t> readDescriptorLimited(int fd, const std::string& name, size_t limit,
                                           const std::string& what) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw systemError(name);
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    throw systemError(name);
  }
  std::vector<uint8_t> bytes(limit + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw systemError(path);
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
  return buildDocument(readWholeFile(path), path, options).executable;
}

Pos loadDocument(std::span<const uint8_t> file, const std::string& name,
                 const DocumentOptions& options, Segment& segment) {
  if (judgeDocument(file, name, options) == DocumentKind::text) {
    std::vector<uint8_t> executable = buildDocument(file, name, options).executable;
    return aboutFile(name, [&] { return loadExecutable(executable, segment); });
  }
  return aboutFile(name, [&] { return loadExecutable(file, segment); });
}

StoredDocument readStoredDocument(std::span<const uint8_t> file, const std::string& name) {
  return aboutFile(name, [&] { return readStoredDocument(file); });
}

Pos loadDocumentFile(const std::string& path, const DocumentOptions& options, Segment& segment) {
  return loadDocument(readWholeFile(path), path, options, segment);
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  return readFileLimited(path, documentInputLimit(), "a document");
}
