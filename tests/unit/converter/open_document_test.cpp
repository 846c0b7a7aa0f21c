// What openDocument takes an input for, and the viewer that input gets, for every kind of
// input a verb may be given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/document_input.h"
#include "converter/open_document.h"
#include "converter/packing.h"
#include "tests/support/case_name.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> brightArt() {
  return readDocumentFile(std::string(MERVALO_FIXTURE_DIR) + "/bright_art.ans");
}

// Runs openDocument in its build mode and keeps just the executable. The cases use it both to make
// executables as input and to get the bytes a text should become.
std::vector<uint8_t> built(const std::vector<uint8_t>& input, const std::string& name,
                           const DocumentOptions& options = {}) {
  return openDocument(input, name, options, Opening::build).executable;
}

// One row of the table: an input with its name and options, and the kind and viewer expected for
// it. The input is a function, so its bytes are made when the test calls it and not while the
// table is set up.
struct KindCase {
  std::string name;
  std::function<std::vector<uint8_t>()> input;
  std::string inputName;
  DocumentOptions options;
  InputKind kind;
  ViewerKind viewer;
  // Lets GoogleTest print a failing case by its name.
  friend std::ostream& operator<<(std::ostream& out, const KindCase& c) { return out << c.name; }
};

constexpr ViewerKind kStandard = ViewerKind::standard;
constexpr ViewerKind kBright = ViewerKind::brightBackgrounds;
constexpr ViewerKind kLarge = ViewerKind::large;
constexpr ViewerKind kLargeBright = ViewerKind::largeBrightBackgrounds;

// More text than the standard layout's one segment holds.
std::vector<uint8_t> tooLargeText() {
  // That is 70,001 bytes with the newline, against the 65,536 a 16-bit segment can address.
  return bytesOf(std::string(70'000, 'x') + "\n");
}

class OpenDocumentKinds : public ::testing::TestWithParam<KindCase> {};

// Opens the input without naming a mode, then checks the result three ways: the kind and viewer
// reported, the executable's bytes, and the viewer read back from the stored document.
TEST_P(OpenDocumentKinds, TakesTheInputForWhatItIsWithTheViewerItGets) {
  const KindCase& c = GetParam();
  std::vector<uint8_t> input = c.input();
  OpenedDocument opened = openDocument(input, c.inputName, c.options);
  EXPECT_EQ(opened.kind, c.kind);
  EXPECT_EQ(opened.viewer, c.viewer);
  // Text and ANSI art are the two kinds that get converted; for both kinds of executable the
  // converted document must be absent.
  bool text = c.kind == InputKind::text || c.kind == InputKind::ansiArt;
  EXPECT_EQ(opened.converted.has_value(), text);
  // For a text the expected bytes come from a second, separate call in build mode, so the default
  // mode has to give the same executable. An executable, packed or not, must come back unchanged.
  std::vector<uint8_t> executable = text ? built(input, c.inputName, c.options) : input;
  EXPECT_EQ(opened.executable, executable) << "an executable as it is, a text as build makes it";
  EXPECT_EQ(storedDocument(opened).viewer, c.viewer) << "the viewer the executable carries";
}

DocumentOptions asAnsiArt() {
  DocumentOptions options;
  options.ansi = true;
  return options;
}

DocumentOptions asText() {
  DocumentOptions options;
  options.text = true;
  return options;
}

DocumentOptions brightBackgrounds() {
  DocumentOptions options;
  options.brightBackgrounds = true;
  return options;
}

// Takes the options by value and returns the changed copy, so that large can be added to another
// choice, as in forcedLarge(brightBackgrounds()).
DocumentOptions forcedLarge(DocumentOptions options = {}) {
  options.large = true;
  return options;
}

// The rows for executables pass default options, so a bright or large viewer expected there can
// come only from the file itself. The art rows without the bright option likewise get it from the
// art, while the plain text rows need the option. The row that starts with MZ sets the text
// option, which has to win over the look of its first bytes. The last argument turns each row's
// name into the test's name, so the names must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Inputs, OpenDocumentKinds,
    ::testing::Values(
        KindCase{"a text",
                 [] { return bytesOf("notes\n"); },
                 "notes.txt",
                 {},
                 InputKind::text,
                 kStandard},
        KindCase{"a text asking for bright backgrounds", [] { return bytesOf("notes\n"); },
                 "notes.txt", brightBackgrounds(), InputKind::text, kBright},
        KindCase{"ANSI art by its name, its SAUCE record asking for bright backgrounds",
                 brightArt,
                 "art.ans",
                 {},
                 InputKind::ansiArt,
                 kBright},
        KindCase{"a text too large for the segment",
                 tooLargeText,
                 "big.txt",
                 {},
                 InputKind::text,
                 kLarge},
        KindCase{"a text too large for the segment asking for bright backgrounds", tooLargeText,
                 "big.txt", brightBackgrounds(), InputKind::text, kLargeBright},
        KindCase{"a text asking for bright backgrounds, forced large",
                 [] { return bytesOf("notes\n"); }, "notes.txt", forcedLarge(brightBackgrounds()),
                 InputKind::text, kLargeBright},
        KindCase{"ANSI art whose SAUCE record asks for bright backgrounds, forced large", brightArt,
                 "art.ans", forcedLarge(), InputKind::ansiArt, kLargeBright},
        KindCase{"ANSI art by --ansi", [] { return bytesOf("\x1b[1;31mred\n"); }, "art.txt",
                 asAnsiArt(), InputKind::ansiArt, kStandard},
        KindCase{"a text that begins like an executable, by --text",
                 [] { return bytesOf("MZ is how it begins\n"); }, "mz.txt", asText(),
                 InputKind::text, kStandard},
        KindCase{"an executable",
                 [] { return built(bytesOf("notes\n"), "notes.txt"); },
                 "NOTES.EXE",
                 {},
                 InputKind::executable,
                 kStandard},
        KindCase{"an executable of bright art",
                 [] { return built(brightArt(), "art.ans"); },
                 "ART.EXE",
                 {},
                 InputKind::executable,
                 kBright},
        KindCase{"a large executable of bright art",
                 [] { return built(brightArt(), "art.ans", forcedLarge()); },
                 "ART.EXE",
                 {},
                 InputKind::executable,
                 kLargeBright},
        KindCase{"a packed executable of bright art",
                 [] { return packExecutable(built(brightArt(), "art.ans")); },
                 "PACKED.EXE",
                 {},
                 InputKind::packedExecutable,
                 kBright}),
    [](const auto& test) { return caseName(test.param.name); });

}  // namespace
