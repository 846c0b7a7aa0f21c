#include "converter/document_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "converter/loader.h"

namespace {

// Runs `body`, putting the path in front of any message about the file's contents.
template <typename Body>
auto aboutFile(const std::string& path, Body body) {
  try {
    return body();
  } catch (const BuildError& error) {
    throw BuildError(path + ": " + error.what());
  } catch (const LoadError& error) {
    throw LoadError(path + ": " + error.what());
  }
}

}  // namespace

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return bytes;
}

namespace {

ConvertedText convertText(std::span<const uint8_t> text, const DocumentOptions& options) {
  ConvertedText converted;
  converted.conversion.transliterate = options.transliterate;
  converted.text = convertDocument(text, options.encoding, &converted.conversion);
  return converted;
}

BuiltDocument buildDocument(std::span<const uint8_t> text, const std::string& path,
                            const DocumentOptions& options) {
  std::string title = options.title.value_or(std::filesystem::path(path).filename().string());
  BuiltDocument built;
  built.converted = convertText(text, options);
  built.executable =
      buildExecutable(built.converted.text, makeTitleField(title, options.transliterate));
  return built;
}

}  // namespace

std::vector<uint8_t> buildFromText(std::span<const uint8_t> text, const std::string& path,
                                   const DocumentOptions& options) {
  return buildDocument(text, path, options).executable;
}

std::vector<uint8_t> buildFromFile(const std::string& path, const DocumentOptions& options) {
  return buildDocumentFromFile(path, options).executable;
}

ConvertedText convertTextFile(const std::string& path, const DocumentOptions& options) {
  std::vector<uint8_t> text = readWholeFile(path);
  return aboutFile(path, [&] { return convertText(text, options); });
}

BuiltDocument buildDocumentFromFile(const std::string& path, const DocumentOptions& options) {
  std::vector<uint8_t> text = readWholeFile(path);
  return aboutFile(path, [&] { return buildDocument(text, path, options); });
}

Pos loadDocumentFile(const std::string& path, const DocumentOptions& options, Segment& segment) {
  return loadDocument(readWholeFile(path), path, options, segment);
}

Pos loadDocument(std::vector<uint8_t> file, const std::string& path, const DocumentOptions& options,
                 Segment& segment) {
  return aboutFile(path, [&] {
    if (!looksLikeExecutable(file)) file = buildFromText(file, path, options);
    return loadExecutable(file, segment);
  });
}
