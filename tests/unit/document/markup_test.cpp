// The markup readers, on lines placed straight into a segment.
#include <gtest/gtest.h>

#include <string>

#include "document/markup.h"
#include "platform/host/machine.h"
#include "tests/support/cells.h"

namespace {

constexpr Pos kLineAt = 0x2000;

// A machine whose segment holds `line` at kLineAt; the services answer from it while the
// fixture lives.
class MarkupTest : public ::testing::Test {
 protected:
  void place(const std::string& line) {
    for (size_t k = 0; k < line.size(); ++k) {
      machine_->segment.bytes[kLineAt + k] = static_cast<uint8_t>(line[k]);
    }
  }
  std::unique_ptr<HostMachine> machine_ = std::make_unique<HostMachine>();
  AttachedMachine attached_{*machine_};
};

struct ColourCase {
  std::string bytes;
  bool applies;
  uint8_t colour;
  friend std::ostream& operator<<(std::ostream& out, const ColourCase& c) {
    return out << '"' << escaped(c.bytes) << '"';
  }
};

class ParseColorEscapeTest : public MarkupTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ParseColorEscapeTest, ReadsTwoHexDigitsOrNothing) {
  const ColourCase& c = GetParam();
  place(c.bytes);
  uint8_t colour = 0x07;
  Pos behind = parseColorEscape(kLineAt, colour);
  EXPECT_EQ(behind, c.applies ? kLineAt + 2 : kLineAt) << escaped(c.bytes);
  EXPECT_EQ(colour, c.applies ? c.colour : 0x07) << escaped(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Digits, ParseColorEscapeTest,
    ::testing::Values(ColourCase{"1f", true, 0x1F}, ColourCase{"1F", true, 0x1F},
                      ColourCase{"Aa", true, 0xAA}, ColourCase{"09", true, 0x09},
                      ColourCase{"f0", true, 0xF0}, ColourCase{"1g", false, 0},
                      ColourCase{"g1", false, 0}, ColourCase{"1\r", false, 0},
                      ColourCase{"~1", false, 0},
                      ColourCase{"\xC1"
                                 "1",
                                 false, 0},
                      ColourCase{"1\xC6", false, 0}, ColourCase{":0", false, 0},
                      ColourCase{"@0", false, 0}, ColourCase{"G0", false, 0}));

struct MarkerCase {
  std::string line;
  char x;
  bool found;
  int behind;  // offset from the line start of the byte after the marker's character
  friend std::ostream& operator<<(std::ostream& out, const MarkerCase& c) {
    return out << '"' << escaped(c.line) << "\" for " << c.x;
  }
};

class FindMarkerTest : public MarkupTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(FindMarkerTest, ScansOneLineForTildeNumberSignX) {
  const MarkerCase& c = GetParam();
  place(c.line);
  MarkerSearch result = findMarkerInLine(kLineAt, static_cast<uint8_t>(c.x));
  EXPECT_EQ(result.found, c.found) << escaped(c.line);
  if (c.found) {
    EXPECT_EQ(result.after, kLineAt + c.behind) << escaped(c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FindMarkerTest,
    ::testing::Values(
        MarkerCase{"~#1\r\n", '1', true, 3}, MarkerCase{"ab~#3cd\r\n", '3', true, 5},
        MarkerCase{"~#2\r\n", '1', false, 0},
        MarkerCase{"~~#1\r\n", '1', false, 0},       // a literal tilde, then plain text
        MarkerCase{"~~~#1\r\n", '1', true, 5},       // literal tilde, then a marker
        MarkerCase{"~#~#1\r\n", '1', true, 5},       // the second tilde starts a new escape
        MarkerCase{"ab~#~#1cd\r\n", '1', true, 7},   // as drawn: a, b, #, 1, c, d
        MarkerCase{"~#\r\n~#1\r\n", '1', false, 0},  // CR ends the scan before the next line
        MarkerCase{"~\r\n", '1', false, 0}, MarkerCase{"~#\r\n", '1', false, 0},
        MarkerCase{"a\nb~#1\r\n", '1', true, 6},  // LF is an ordinary byte here
        MarkerCase{"~1f~#0\r\n", '0', true, 6}, MarkerCase{"\r~#1\r\n", '1', false, 0}));

}  // namespace
