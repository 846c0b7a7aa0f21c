// Opening what a user names: what the input is (a text, ANSI art, an executable made by the
// converter, a packed one), its text converted exactly as the converter converts it, the
// executable it is or builds, the viewer that executable carries, and what to tell of it.
// Every verb opens its input here, so that each of them takes it for the same thing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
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
  // Build the large layout's executable, whose text may pass the segment's 64 KiB, even for
  // a document that fits the standard one.
  bool large = false;
  // Hears what the user should know of a build that goes ahead (a title that had to be
  // changed, say), one line at a time; without it nothing is said.
  std::function<void(const std::string&)> warn;
};

// How far a verb takes its input, and what it refuses.
enum class Opening {
  // The document the input holds: an executable's own, or the one its text builds. An
  // input that holds none is refused.
  document,
  // The executable a text builds, and what a build tells of it; an executable is refused.
  build,
  // A text's conversion alone, refused as a build refuses it, but a document too large to
  // build is converted all the same.
  conversion,
  // Every problem of the input, as check reports them; nothing in the input is refused.
  check,
};

enum class InputKind { text, ansiArt, executable, packedExecutable };

// A text file as the converter stores it, and what the conversion did.
struct ConvertedText {
  std::vector<uint8_t> text;
  TextConversion conversion;
  // What the input holds that the document does not show (ANSI sequences it cannot carry
  // out, text behind a 0x1A byte), by line and column of the input.
  std::vector<Diagnostic> warnings;
  std::optional<SauceRecord> sauce;
  size_t steadyBytesAdded = 0;  // by the escapes that steady the colours
  size_t steadyLines = 0;       // lines that got one
};

struct OpenedDocument {
  std::string name;  // the input's, in front of every message about it
  InputKind kind = InputKind::text;
  // A text's (or ANSI art's) conversion; for ANSI art, the text is the renderer's.
  std::optional<ConvertedText> converted;
  // The input itself when it is an executable, or the one its text builds; empty for a
  // conversion alone, and where check finds that the input is no executable or that its text
  // does not build.
  std::vector<uint8_t> executable;
  ViewerKind viewer = ViewerKind::standard;
  // What the verb tells of the input, in the input's order, those about it as a whole last.
  // A build: what the conversion left out, what check finds in the text (not in ANSI art,
  // whose markup the renderer wrote), and notes on --steady-colours and transliteration. A
  // check of a text: all that build refuses, as errors with build's messages, the same
  // warnings, notes on what transliteration changed and on the room the document takes; of
  // an executable, the warnings of the document it carries and its room, or why it is none.
  // Nothing for a document or a conversion alone.
  std::vector<Diagnostic> diagnostics;
};

// Opens `input`, the contents of the input named `name` (whose file name is the default
// title). One that begins with "MZ", as an executable does, is an executable unless
// options.text says it is text; one that begins so but whose header does not fit is refused
// by every verb alike. Throws BuildError or LoadError with a message ready for the user: about
// the input, beginning with the name; about --title, beginning with "--title".
OpenedDocument openDocument(std::span<const uint8_t> input, const std::string& name,
                            const DocumentOptions& options, Opening opening = Opening::document);

// Loads the opened document's executable into `segment` as DOS loads it, and returns the
// title field's position. Throws LoadError with a message beginning with the name.
Pos loadDocument(const OpenedDocument& document, Segment& segment);

// The document the opened document's executable carries. Throws LoadError with a message
// beginning with the name.
StoredDocument storedDocument(const OpenedDocument& document);

// The message for an --encoding that iconv does not know.
std::string unknownCharacterSet(const std::string& name);

// The most bytes an input can hold and still make a document that fits: a text of up to
// four UTF-8 bytes for every byte the executable has room for, or a whole executable. Input
// is read up to one byte more, so that a larger one is known to be too large without being
// read to its end (standard input, a device, a file still growing).
size_t documentInputLimit();

// What an input larger than documentInputLimit() is too large for, as its refusal names it:
// "a document (room for 60,829 bytes of text and line table)".
std::string documentInputWhat();
