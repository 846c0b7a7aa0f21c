// Opening what a user names: an executable made by the converter, or a text file converted
// in memory exactly as the converter would convert it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "platform/host/host_segment.h"

struct DocumentOptions {
  InputEncoding encoding = InputEncoding::utf8;
  std::optional<std::string> title;  // default: the input file's name
  bool transliterate = false;        // typography that 437 lacks becomes its nearest form
};

// A text file as the converter stores it, and what the conversion did.
struct ConvertedText {
  std::vector<uint8_t> text;
  TextConversion conversion;
};

// Converts the text of the file at `path`. Throws as buildFromFile does.
ConvertedText convertTextFile(const std::string& path, const DocumentOptions& options);

// The executable made of a converted text, and that text.
struct BuiltDocument {
  std::vector<uint8_t> executable;
  ConvertedText converted;
};
BuiltDocument buildDocumentFromFile(const std::string& path, const DocumentOptions& options);

// The executable the converter makes from `text`, the contents of the file at `path`.
std::vector<uint8_t> buildFromText(std::span<const uint8_t> text, const std::string& path,
                                   const DocumentOptions& options);

// The executable the converter makes from the text file at `path`. Throws BuildError or
// std::runtime_error (a file that cannot be read) with a message beginning with the path.
std::vector<uint8_t> buildFromFile(const std::string& path, const DocumentOptions& options);

// Reads `path` into `segment` as DOS loads an executable, converting a text file first, and
// returns the title field's position. Throws BuildError, LoadError or std::runtime_error
// with a message ready for the user, beginning with the path.
Pos loadDocumentFile(const std::string& path, const DocumentOptions& options, Segment& segment);

// The same for a document already read, such as standard input: `name` stands for the path,
// in messages and as the default title.
Pos loadDocument(std::vector<uint8_t> file, const std::string& name, const DocumentOptions& options,
                 Segment& segment);

std::vector<uint8_t> readWholeFile(const std::string& path);
