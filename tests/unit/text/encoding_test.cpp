// Telling other character sets from UTF-8, and reading them through iconv.
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/bytes.h"
#include "tests/support/case_name.h"

namespace {

// Checks four steps in reading text of an unknown or named character set: naming it from a byte
// order mark, guessing a single-byte set from the bytes, converting to UTF-8, and telling whether
// a name is known at all. The inputs are raw bytes, so literals with a NUL inside carry the s
// suffix to keep their full length. Some literals are split in two because a hex escape would
// otherwise take in a following letter such as e or b.
TEST(ByteOrderMark, NamesTheUnicodeFormItOpens) {
  using namespace std::string_literals;
  // The UTF-32LE mark begins with the whole UTF-16LE mark, FF FE, so the longer one has to be
  // recognized first. The UTF-8 mark gives no name, and neither does half a mark.
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {"\xFF\xFEH\0"s, "UTF-16LE"},
      {"\xFE\xFF\0H"s, "UTF-16BE"},
      {"\xFF\xFE\0\0H\0\0\0"s, "UTF-32LE"},
      {"\0\0\xFE\xFF\0\0\0H"s, "UTF-32BE"},
      {"\xEF\xBB\xBFH", std::nullopt},
      {"\xFF", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, charset] : cases) {
    EXPECT_EQ(byteOrderMarkCharset(bytesOf(text)), charset) << text.size();
  }
}

struct GuessCase {
  std::string name;
  std::string text;
  std::optional<SingleByteGuess> guess;
};

class SingleByteTest : public ::testing::TestWithParam<GuessCase> {};

TEST_P(SingleByteTest, NamesWhatTheTextPlausiblyIsAndWhetherItMayBeCodePage437) {
  std::optional<SingleByteGuess> guess = singleByteCharset(bytesOf(GetParam().text));
  ASSERT_EQ(guess.has_value(), GetParam().guess.has_value());
  // Both sides are empty here, since the check above has already matched them; going on would read
  // a guess that is not there.
  if (!guess) return;
  EXPECT_EQ(guess->charset, GetParam().guess->charset);
  EXPECT_EQ(guess->alsoCp437, GetParam().guess->alsoCp437);
}

constexpr SingleByteGuess kWindows{"WINDOWS-1252", false};
constexpr SingleByteGuess kLatin1{"ISO-8859-1", false};
constexpr SingleByteGuess kWindowsOr437{"WINDOWS-1252", true};

// Bytes 0x80 to 0x9F decide much of this: they are control codes in ISO-8859-1 but mostly
// punctuation in Windows-1252, so accents alone give the first and curly quotes the second. In
// code page 437 the bytes \x93 and \x94 are ô and ö, so quotes around lower case words set
// alsoCp437. No guess is made where the evidence is split: \xF8 in "20\xF8C" is a degree sign in
// 437 and ø in the others.
INSTANTIATE_TEST_SUITE_P(
    Texts, SingleByteTest,
    ::testing::Values(
        GuessCase{"accents in words", "Caf\xE9 cr\xE8me, \xE0 c\xF4t\xE9\n", kLatin1},
        GuessCase{"German",
                  "Gr\xF6\xDF"
                  "e \xC4pfel \xDC"
                  "bung\n",
                  kLatin1},
        GuessCase{"curly quotes and a dash", "\x93Hello\x94 \x96 world\n", kWindows},
        GuessCase{"an apostrophe", "it\x92s\n", kWindows},
        GuessCase{"quotes around a word in lower case", "\x93hi\x94 there\n", kWindowsOr437},
        GuessCase{"quotes around words", "she said \x93not now\x94 and left\n", kWindowsOr437},
        GuessCase{"an ellipsis and a bullet", "wait.\x85\n\x95 next\n", kWindows},
        GuessCase{"code page 437 accents", "caf\x82 au lait, gar\x87on\n", std::nullopt},
        GuessCase{"code page 437 German",
                  "sch\x94n \x84 gut, sch\x94ne Gr\x81\xE1"
                  "e\n",
                  std::nullopt},
        GuessCase{"code page 437 umlauts where 1252 has quotes", "sch\x94n \x84 gut\n",
                  std::nullopt},
        GuessCase{"code page 437 boxes",
                  "\xC9\xCD\xCD\xBB\n\xBA"
                  "ab\xBA\n",
                  std::nullopt},
        GuessCase{"as good in either",
                  "20\xF8"
                  "C\n",
                  std::nullopt},
        GuessCase{"a byte Windows-1252 lacks", "caf\xE9 \x81\n", std::nullopt},
        GuessCase{"control codes", "\x01\x02 caf\xE9\n", std::nullopt},
        GuessCase{"UTF-8 in among it", "caf\xC3\xA9 and na\xEFve\n", std::nullopt}),
    [](const auto& test) { return caseName(test.param.name); });

TEST(DecodeToUtf8, ReadsTheCharacterSetNamed) {
  using namespace std::string_literals;
  // Plain "UTF-16" takes its byte order from the mark, which does not appear in the result;
  // "UTF-16BE" states the order, so its text has no mark.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"UTF-16", "\xFF\xFEH\0\xE9\0"s, "Hé"}, {"UTF-16", "\xFE\xFF\0H\0\xE9"s, "Hé"},
      {"UTF-16BE", "\0H\x25\xCB"s, "H○"},     {"WINDOWS-1252", "\x93x\x94 \x80", "“x” €"},
      {"latin1", "na\xEFve", "naïve"},
  };
  for (const auto& [charset, text, utf8] : cases) {
    std::optional<DecodedText> decoded = decodeToUtf8(bytesOf(text), charset);
    ASSERT_TRUE(decoded) << charset;
    EXPECT_EQ(std::string(decoded->utf8.begin(), decoded->utf8.end()), utf8) << charset;
    EXPECT_TRUE(decoded->undecodable.empty()) << charset;
  }
}

// A "?" for each unit that is no character, so that the columns behind stay true; bytes
// side by side are one run.
TEST(DecodeToUtf8, MarksWhatIsNoCharacterAndGoesOn) {
  using namespace std::string_literals;
  struct Case {
    std::string charset, text, utf8;
    // Positions and lengths count units, not source bytes: in "A\0B" the stray B is byte 2 but
    // stands at 1, and the unpaired surrogate 00 D8 has length 1 with two bytes.
    std::vector<Undecodable> runs;
  };
  const Case cases[] = {
      {"WINDOWS-1252",
       "a\x81\x8D"
       "b\x90",
       "a??b?",
       {{1, 2, {0x81, 0x8D}}, {4, 1, {0x90}}}},
      {"UTF-16LE",
       "\0\xD8"
       "A\0"s,
       "?A",
       {{0, 1, {0x00, 0xD8}}}},
      {"UTF-16LE", "A\0B"s, "A?", {{1, 1, {'B'}}}},
  };
  for (const Case& c : cases) {
    std::optional<DecodedText> decoded = decodeToUtf8(bytesOf(c.text), c.charset);
    ASSERT_TRUE(decoded) << c.charset;
    EXPECT_EQ(std::string(decoded->utf8.begin(), decoded->utf8.end()), c.utf8) << c.charset;
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the
    // expected size.
    ASSERT_EQ(decoded->undecodable.size(), c.runs.size()) << c.charset;
    for (size_t k = 0; k < c.runs.size(); ++k) {
      EXPECT_EQ(decoded->undecodable[k].at, c.runs[k].at) << c.charset;
      EXPECT_EQ(decoded->undecodable[k].length, c.runs[k].length) << c.charset;
      EXPECT_EQ(decoded->undecodable[k].bytes, c.runs[k].bytes) << c.charset;
    }
  }
}

TEST(DecodeToUtf8, KnowsWhatIconvKnows) {
  EXPECT_TRUE(knownCharset("UTF-16"));
  EXPECT_TRUE(knownCharset("windows-1252"));
  EXPECT_FALSE(knownCharset("NO-SUCH-SET"));
  // An unknown name gives no result at all, which differs from a result full of "?" marks.
  EXPECT_FALSE(decodeToUtf8(bytesOf("x"), "NO-SUCH-SET"));
}

}  // namespace
