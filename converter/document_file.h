// Opening what a user names: an executable made by the converter, or a text file converted
// in memory exactly as the converter would convert it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/check.h"
#include "converter/sauce.h"
#include "converter/stored_document.h"
#include "platform/host/host_segment.h"

struct DocumentOptions {
  InputEncoding encoding = InputEncoding::utf8;
  // The text's character set, converted to UTF-8 through iconv, then on as UTF-8.
  std::optional<std::string> characterSet;
  std::optional<std::string> title;  // default: the input file's name
  bool transliterate = false;        // typography that 437 lacks becomes its nearest form
  // Read a file that begins with "MZ", as an executable does, as text all the same.
  bool text = false;
  // Every tilde is a literal one: a text not written for the markup.
  bool plain = false;
  // Tabs become spaces up to the next stop, one every tabStop columns of the screen; 0 keeps
  // each tab as the one cell of its glyph, as the PC shows it.
  int tabStop = 0;
  // Read the text as ANSI art, as the PC's ANSI driver draws it; by default, a file whose
  // name ends in ".ans" is.
  std::optional<bool> ansi;
  // Begin every line whose colour depends on the way the reader reaches it with the escape
  // of its colour.
  bool steadyColours = false;
  // Build the viewer that shows bit 7 of a colour as a bright background; a SAUCE record
  // that says so asks for it too.
  bool brightBackgrounds = false;
  // Hears what the user should know of a build that goes ahead (a title that had to be
  // changed, say), one line at a time; without it nothing is said.
  std::function<void(const std::string&)> warn;
};

// The message for an --encoding that iconv does not know.
std::string unknownCharacterSet(const std::string& name);

// The most bytes an input can hold and still make a document that fits: a text of up to
// four UTF-8 bytes for every byte the executable has room for, or a whole executable. Input
// is read up to one byte more, so that a larger one is known to be too large without being
// read to its end (standard input, a device, a file still growing).
size_t documentInputLimit();

// Reads at most `limit` bytes from `path`; throws std::runtime_error beginning with the path
// when the file cannot be read, or holds more than `what` (say, "a document") can take, which
// a regular file's message says by how much.
std::vector<uint8_t> readFileLimited(const std::string& path, size_t limit,
                                     const std::string& what);
// The same from an open descriptor, such as standard input, named `name` in messages.
std::vector<uint8_t> readDescriptorLimited(int fd, const std::string& name, size_t limit,
                                           const std::string& what);

// A text file as the converter stores it, and what the conversion did.
struct ConvertedText {
  std::vector<uint8_t> text;
  TextConversion conversion;
  // What the input holds that the document does not show (ANSI sequences it cannot carry
  // out, text behind a 0x1A byte), by line and column of the input.
  std::vector<Diagnostic> warnings;
  std::optional<SauceRecord> sauce;
  bool ansi = false;            // drawn as ANSI art: the text is the renderer's, not the input's
  size_t steadyBytesAdded = 0;  // by the escapes that steady the colours
  size_t steadyLines = 0;       // lines that got one
  ViewerKind viewer = ViewerKind::standard;
};

// The viewer the executable `file` carries, or the one its text builds with.
ViewerKind documentViewer(std::span<const uint8_t> file, const std::string& name,
                          const DocumentOptions& options);

// Everything to tell of a converted text, in the input's order: what the conversion left out,
// then (for a text, not for ANSI art, whose markup the renderer wrote) what check finds.
std::vector<Diagnostic> conversionDiagnostics(const ConvertedText& converted);

// "--steady-colours added N bytes: an escape at the start of M lines", a note on the input
// as a whole.
Diagnostic steadyColoursNote(const ConvertedText& converted);

// Whether `name` is taken for ANSI art when DocumentOptions::ansi does not say.
bool namesAnsiArt(const std::string& name);

// The executable made of a converted text, and that text.
struct BuiltDocument {
  std::vector<uint8_t> executable;
  ConvertedText converted;
};

// What an input is to a verb: a text to convert, or an executable to read.
enum class DocumentKind { text, executable };

// Judges `file`, the contents of the input named `name`: one that begins with "MZ", as an
// executable does, is an executable unless options.text says it is text. Throws LoadError,
// naming the input and what is wrong with it as an executable, for one that begins so but
// whose header does not fit it: every verb refuses such a file alike.
DocumentKind judgeDocument(std::span<const uint8_t> file, const std::string& name,
                           const DocumentOptions& options);

// The executable made of `text`, the contents of the input named `name`, and its converted
// text. Throws BuildError naming the input for an executable (as judged above) or a text that
// cannot be built, and for a --title that cannot be the title.
BuiltDocument buildDocument(std::span<const uint8_t> text, const std::string& name,
                            const DocumentOptions& options);

// The text of `text` converted as buildDocument converts it, without building: the same
// inputs and titles are refused, but a document too large to build is converted all the same.
// Its SAUCE record is read and left out, the text ends at a 0x1A byte as DOS's `type` ends
// it, and it is read as ANSI art or as text.
ConvertedText convertDocumentText(std::span<const uint8_t> text, const std::string& name,
                                  const DocumentOptions& options);

// The document `file` holds: the one an executable carries, or the one its text builds.
StoredDocument storedDocument(std::span<const uint8_t> file, const std::string& name,
                              const DocumentOptions& options);

// The executable the converter makes from `text`, the contents of the input named `name`
// (whose file name is the default title). Throws BuildError with a message ready for the
// user: about the text, beginning with the name; about --title, beginning with "--title".
std::vector<uint8_t> buildFromText(std::span<const uint8_t> text, const std::string& name,
                                   const DocumentOptions& options);

// The executable the converter makes from the text file at `path`. Throws BuildError or
// std::runtime_error (a file that cannot be read) with a message beginning with the path.
std::vector<uint8_t> buildFromFile(const std::string& path, const DocumentOptions& options);

// Loads `file`, the contents of the input named `name`, into `segment` as DOS loads an
// executable, converting a text file first, and returns the title field's position. A file
// that begins with "MZ" is an executable unless options.text says otherwise. Throws
// BuildError or LoadError with a message ready for the user, beginning with the name.
Pos loadDocument(std::span<const uint8_t> file, const std::string& name,
                 const DocumentOptions& options, Segment& segment);

// The same for the file at `path`, read up to documentInputLimit().
Pos loadDocumentFile(const std::string& path, const DocumentOptions& options, Segment& segment);

// The document that `file`, the executable named `name`, carries. Throws LoadError with a
// message beginning with the name.
StoredDocument readStoredDocument(std::span<const uint8_t> file, const std::string& name);

// Every problem of `file`, the contents of the input named `name`, as check reports them,
// each problem of a line in the order of the text, then those of the input as a whole. For
// a text: all that build refuses, as errors with build's messages, the warnings of the
// conversion and of checkDocument, and notes on what transliteration changed and on the
// room the document takes. For an executable (as judgeDocument judges it): the warnings of
// the document it carries and its room; for a file that begins with "MZ" but is none, why.
std::vector<Diagnostic> checkInput(std::span<const uint8_t> file, const std::string& name,
                                   const DocumentOptions& options);

// The file at `path` as a document input, read up to documentInputLimit().
std::vector<uint8_t> readWholeFile(const std::string& path);
