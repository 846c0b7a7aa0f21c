// The converter's worst inputs, each as large as a document may be: the work each makes
// (rows the art draws and keeps, diagnostics and their text, the stored text) stays in
// proportion to its size, whatever it asks for. How long they take is bench/inputs' to say.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "converter/ansi_art.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "tests/support/worst_inputs.h"

namespace {

// The most work an input may make.
struct Work {
  size_t rowsDrawn = 0;    // into the art's canvas, those cleared again too
  size_t rows = 0;         // in the art's canvas at the end
  size_t diagnostics = 0;  // check's
};

// What each case may make at most, for an input of `size` bytes.
std::map<std::string, Work> bounds(size_t size) {
  return {
      {"tabs at the right edge with wrap off", {1, 1, 1}},
      {"far moves down and clears", {size / 13 + 1, 0, 1}},
      {"clears of a row far down", {size / 15 + 1, 0, 1}},
      {"moves below the last row", {2, 30000, 2}},
      {"moves down and up the whole canvas", {2, 30000, 2}},
      {"saves and restores across clears", {size / 19 + 1, 30000, 2}},
      {"one long colour sequence", {1, 1, 1}},
      {"one long sequence of unknown codes", {1, 1, 2}},
      {"one sequence without its final letter", {0, 0, 2}},
      {"one sequence of empty parameters", {1, 1, 1}},
      {"many sequences the driver does not carry out", {0, 0, size / 4 + 1}},
      {"many colours beyond the 16", {0, 0, size / 11 + 1}},
      {"many escapes without a bracket", {0, 0, size + 1}},
      {"many bells", {0, 0, size + 1}},
      {"one long line that wraps", {size / 80 + 1, size / 80 + 1, 2}},
      {"a colour change in every cell", {size / 80 + 1, size / 80 + 1, 2}},
      {"line ends behind a record of 65,535 rows", {1, 30000, 2}},
      {"one long line", {0, 0, 2}},
      {"many empty lines", {0, 0, 1}},
      {"many short lines", {0, 0, 1}},
      {"many colour changes", {0, 0, size / 5 + 1}},
      {"many tildes", {0, 0, 2}},
      {"many bookmarks of one key", {0, 0, size / 4 + 1}},
      {"many tabs", {0, 0, 3}},
      {"one run of bytes that are no UTF-8", {0, 0, 3}},
      {"many bytes that are no UTF-8", {0, 0, size / 2 + 2}},
      {"many Latin-1 words", {0, 0, size / 5 + 2}},
      {"many characters code page 437 lacks", {0, 0, size / 3 + 2}},
      {"text behind a 0x1A byte", {0, 0, 2}},
      {"UTF-16", {0, 0, 2}},
      {"many bytes Windows-1252 lacks", {0, 0, size / 2 + 2}},
  };
}

DocumentOptions optionsFor(const WorstInput& input) {
  DocumentOptions options;
  options.characterSet = input.characterSet;
  return options;
}

// At most `perByte` bytes of message for each byte of input, and a line's worth besides.
void expectMessagesInProportion(const std::vector<Diagnostic>& found, size_t size,
                                const std::string& name) {
  constexpr size_t kPerByte = 160;
  size_t bytes = 0;
  for (const Diagnostic& diagnostic : found) bytes += diagnostic.message.size();
  EXPECT_LE(bytes, kPerByte * size + 200) << name;
}

TEST(WorstInputs, MakeWorkInProportionToTheirSize) {
  size_t limit = documentInputLimit();
  std::vector<WorstInput> inputs = worstInputs(limit);
  std::map<std::string, Work> most = bounds(limit);
  ASSERT_EQ(inputs.size(), most.size()) << "every case has its bounds";
  for (const WorstInput& input : inputs) {
    SCOPED_TRACE(input.name);
    ASSERT_TRUE(most.count(input.name));
    const Work& bound = most.at(input.name);
    EXPECT_LE(input.bytes.size(), limit);
    EXPECT_GT(input.bytes.size(), limit - 64) << "filled up to the limit";
    OpenedDocument checked =
        openDocument(input.bytes, input.fileName, optionsFor(input), Opening::check);
    EXPECT_LE(checked.diagnostics.size(), bound.diagnostics);
    expectMessagesInProportion(checked.diagnostics, input.bytes.size(), input.name);
    if (checked.kind != InputKind::ansiArt) continue;
    SaucedFile sauced = splitSauce(input.bytes);
    ArtCanvas canvas = renderAnsi(sauced.content, sauced.sauce ? sauced.sauce->height : 0);
    EXPECT_LE(canvas.rowsDrawn, bound.rowsDrawn);
    EXPECT_LE(canvas.rows.size(), bound.rows);
  }
}

}  // namespace
