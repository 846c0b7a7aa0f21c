/*
 * Loads a document for the viewer from either kind of file. Bytes that do not look like an
 * executable are first converted and built into one in memory, so both kinds then pass through the
 * same loader.
 */
#include "image/document_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "image/loader.h"

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return bytes;
}

std::vector<uint8_t> buildFromText(std::span<const uint8_t> text, const std::string& path,
                                   const DocumentOptions& options) {
  // Without a title option the file's name serves, less its directories: "docs/notes.txt" gives
  // "notes.txt".
  std::string title = options.title.value_or(std::filesystem::path(path).filename().string());
  return buildExecutable(convertDocument(text, options.encoding), makeTitleField(title));
}

void loadDocumentFile(const std::string& path, const DocumentOptions& options,
                      HostMachine& machine) {
  // Read outside the try block, since readWholeFile already puts the path in its messages; the
  // handlers below add it to build and load errors.
  std::vector<uint8_t> file = readWholeFile(path);
  try {
    if (!looksLikeExecutable(file)) file = buildFromText(file, path, options);
    machine.titleField = loadExecutable(file, machine.segment);
  } catch (const BuildError& error) {
    throw BuildError(path + ": " + error.what());
  } catch (const LoadError& error) {
    throw LoadError(path + ": " + error.what());
  }
}
