// The converter: text to stored document, the title row, and the executable's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "converter/builder.h"
#include "converter/document_info.h"
#include "converter/executable.h"
#include "converter/loader.h"
#include "converter/open_document.h"
#include "document/document.h"
#include "tests/support/bytes.h"
#include "tests/support/case_name.h"
#include "tests/support/cells.h"
#include "tests/support/diagnostic_print.h"

namespace {

std::string stringOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

struct TextCase {
  std::string name;
  std::string input;
  InputEncoding encoding;
  std::string stored;
  friend std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.name; }
};

class ConvertDocumentTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConvertDocumentTest, StoresCodePage437WithCrLfAfterEveryLine) {
  const TextCase& c = GetParam();
  // Both sides go through escaped, so that a failure shows control bytes and line ends in readable
  // form.
  EXPECT_EQ(escaped(stringOf(convertDocument(bytesOf(c.input), {c.encoding}))), escaped(c.stored));
}

constexpr auto kUtf8 = InputEncoding::utf8;
constexpr auto kCp437 = InputEncoding::cp437;

// CR LF is one line end only in that order: LF then CR ends the line and then an empty one. A line
// end at the very end opens no further line, so "a" and "b" with an LF each stay two lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConvertDocumentTest,
    ::testing::Values(TextCase{"empty input is the empty document", "", kUtf8, ""},
                      TextCase{"a last line gets its line end", "a", kUtf8, "a\r\n"},
                      TextCase{"LF ends a line", "a\nb\n", kUtf8, "a\r\nb\r\n"},
                      TextCase{"CR LF ends a line", "a\r\nb", kUtf8, "a\r\nb\r\n"},
                      TextCase{"a lone CR ends a line", "a\rb\r", kUtf8, "a\r\nb\r\n"},
                      TextCase{"LF then CR are two line ends", "a\n\rb", kUtf8, "a\r\n\r\nb\r\n"},
                      TextCase{"one empty line", "\n", kUtf8, "\r\n"},
                      TextCase{"empty lines are kept", "\r\n\r\n", kUtf8, "\r\n\r\n"}),
    [](const auto& test) { return caseName(test.param.name); });

// Strings with a zero byte are given with their length, 3 and 5, or they would end at it. The
// bytes EF BB BF are a byte-order mark in UTF-8 and dropped, but three ordinary characters in code
// page 437 and kept. The Greek beta is stored as E1, the byte of the German sharp s.
INSTANTIATE_TEST_SUITE_P(
    Characters, ConvertDocumentTest,
    ::testing::Values(
        TextCase{"byte order mark is dropped", "\xEF\xBB\xBFx", kUtf8, "x\r\n"},
        TextCase{"glyphs map to their bytes", "é░☺→⌂ß", kUtf8, "\x82\xB0\x01\x1A\x7F\xE1\r\n"},
        TextCase{"tab and control characters stay", "\t\x01\x1B", kUtf8, "\t\x01\x1B\r\n"},
        TextCase{"nul stays", std::string("a\0b", 3), kUtf8, std::string("a\0b\r\n", 5)},
        TextCase{"look-alikes share a glyph", "βμΩ", kUtf8, "\xE1\xE6\xEA\r\n"},
        TextCase{"no-break space", "\u00A0", kUtf8, "\xFF\r\n"},
        TextCase{"markup passes unchanged", "~1f~~~#1", kUtf8, "~1f~~~#1\r\n"},
        TextCase{"code page 437 bytes as they are", "\x82\xFF\x1A\xC3\n", kCp437,
                 "\x82\xFF\x1A\xC3\r\n"},
        TextCase{"no byte order mark in code page 437", "\xEF\xBB\xBF", kCp437, "\xEF\xBB\xBF\r\n"},
        TextCase{"a lone CR or LF in code page 437 ends a line", "a\rb\nc\r\n", kCp437,
                 "a\r\nb\r\nc\r\n"}),
    [](const auto& test) { return caseName(test.param.name); });

struct BadTextCase {
  std::string input;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const BadTextCase& c) {
    return out << escaped(c.input);
  }
};

class BadDocumentTest : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(BadDocumentTest, NamesLineAndColumn) {
  // EXPECT_THROW would check the type alone; catching the error here lets the whole message be
  // compared.
  try {
    convertDocument(bytesOf(GetParam().input), {kUtf8});
    // Reached only when the conversion returned normally, so input that is wrongly accepted cannot
    // pass the test.
    FAIL() << "converted";
  } catch (const BuildError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// What bytes that are no UTF-8 may be instead, when they read as nothing in particular.
const std::string kOtherwise =
    "; for text in code page 437, use --cp437; for another character set, --encoding NAME";
// A std::string and not a literal, since the table joins it to literals with +, which two literals
// do not allow.
const std::string kNo437 = " cannot be shown in code page 437";

// Columns count characters, not bytes: in "é" and FF the bad byte is at column 2 although é takes
// two bytes. Neighbouring bytes that are no UTF-8 make one problem, so C0 AF is reported once. The
// advice on other encodings stands at the first such problem and is not repeated. The order is
// that of the input, also when both kinds of error mix.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadDocumentTest,
    ::testing::Values(
        BadTextCase{"ab\ncd€", "line 2, column 3: U+20AC \"€\"" + kNo437},
        BadTextCase{"a\r\n\r\n  \xF0\x9F\x98\x80", "line 3, column 3: U+1F600 \"😀\"" + kNo437},
        BadTextCase{"soft\u00ADhyphen", "line 1, column 5: U+00AD \"\u00AD\"" + kNo437},
        BadTextCase{"em\u2003space", "line 1, column 3: U+2003 \"\u2003\"" + kNo437},
        BadTextCase{"é\xFF", "line 1, column 2: not valid UTF-8 (byte FF)" + kOtherwise},
        BadTextCase{"\xC0\xAF", "line 1, column 1: not valid UTF-8 (bytes C0 AF)" + kOtherwise},
        BadTextCase{"x\n\xED\xA0\x80",
                    "line 2, column 1: not valid UTF-8 (bytes ED A0 80)" + kOtherwise},
        BadTextCase{"\xE2\x82", "line 1, column 1: not valid UTF-8 (bytes E2 82)" + kOtherwise},
        BadTextCase{"x\xE9y \xE9 \xC0\xAF", "line 1, column 2: not valid UTF-8 (byte E9)" +
                                                kOtherwise +
                                                "\n"
                                                "line 1, column 5: not valid UTF-8 (byte E9)\n"
                                                "line 1, column 7: not valid UTF-8 (bytes C0 AF)"},
        BadTextCase{std::string("\xFF\xFEH\0", 4),
                    "line 1, column 1: the text is UTF-16, little-endian (it begins with the "
                    "byte-order mark FF FE), not UTF-8: convert it (iconv -f UTF-16 -t UTF-8), or "
                    "give --encoding UTF-16"},
        BadTextCase{std::string("\0\0\xFE\xFF\0\0\0H", 8),
                    "line 1, column 1: the text is UTF-32, big-endian (it begins with the "
                    "byte-order mark 00 00 FE FF), not UTF-8: convert it (iconv -f UTF-32 -t "
                    "UTF-8), or give --encoding UTF-32"},
        BadTextCase{"\x93Hi\x94 it\x92s\n",
                    "line 1, column 1: not valid UTF-8 (byte 93); the text reads as Windows-1252, "
                    "where this is \"“\": convert it (iconv -f WINDOWS-1252 -t UTF-8), or give "
                    "--encoding WINDOWS-1252\n"
                    "line 1, column 4: not valid UTF-8 (byte 94)\n"
                    "line 1, column 8: not valid UTF-8 (byte 92)"},
        BadTextCase{"\x93hi\x94 there\n",
                    "line 1, column 1: not valid UTF-8 (byte 93); the text may be Windows-1252, "
                    "where this is \"“\", or code page 437, where it is \"ô\": for the one, "
                    "convert it (iconv -f WINDOWS-1252 -t UTF-8), or give --encoding "
                    "WINDOWS-1252; for the other, use --cp437\n"
                    "line 1, column 4: not valid UTF-8 (byte 94)"},
        BadTextCase{"sch\x94n \x84 gut\n", "line 1, column 4: not valid UTF-8 (byte 94)" +
                                               kOtherwise +
                                               "\n"
                                               "line 1, column 7: not valid UTF-8 (byte 84)"},
        BadTextCase{"na\xEFve\n",
                    "line 1, column 3: not valid UTF-8 (byte EF); the text reads as Latin-1 "
                    "(ISO-8859-1), where this is \"ï\": convert it (iconv -f ISO-8859-1 -t UTF-8), "
                    "or give --encoding ISO-8859-1"},
        BadTextCase{"Note ♪ here",
                    "line 1, column 6: U+266A \"♪\" is the glyph of the "
                    "line-end byte CR in code page 437 and cannot stand inside a "
                    "line"},
        BadTextCase{"x\nPress ◙ to continue",
                    "line 2, column 7: U+25D9 \"◙\" is the glyph of the line-end byte LF in "
                    "code page 437 and cannot stand inside a line"},
        BadTextCase{"“a” €\n\xFF€", "line 1, column 1: U+201C \"“\"" + kNo437 +
                                        "\n"
                                        "line 1, column 3: U+201D \"”\"" +
                                        kNo437 +
                                        "\n"
                                        "line 1, column 5: U+20AC \"€\"" +
                                        kNo437 +
                                        "\n"
                                        "line 2, column 1: not valid UTF-8 (byte FF)" +
                                        kOtherwise +
                                        "\n"
                                        "line 2, column 2: U+20AC \"€\"" +
                                        kNo437}));

TEST(ConvertDocument, ListsAHandfulOfUnshowableCharactersThenCountsTheRest) {
  std::string text;
  // Two quotes that cannot be stored, at columns 3 and 5, on each of 30 lines: 60 problems of one
  // kind.
  for (int line = 1; line <= 30; ++line) text += "a “b”\n";
  try {
    convertDocument(bytesOf(text), {kUtf8});
    FAIL() << "converted";
  } catch (const BuildError& error) {
    std::string message = error.what();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 5) << message;
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "line 1, column 3: U+201C \"“\" cannot be shown in code page 437");
    EXPECT_NE(message.find("\nline 3, column 3: U+201C"), std::string::npos) << message;
    EXPECT_EQ(message.find("line 3, column 5: U+"), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.rfind('\n') + 1),
              "line 3, column 5: 55 more of this kind (a character that cannot stand in code "
              "page 437), from line 3 to line 30");
    // The message is shortened, the records are not: 5 listed and 55 counted are all still there
    // for a caller to read.
    ASSERT_EQ(error.problems().size(), 60u) << "every one is a record";
    EXPECT_EQ(error.problems().back(),
              (Diagnostic{30, 5, Severity::error, "U+201D \"”\"" + kNo437}));
  }
}

TEST(BuildError, ListsTwentyProblemsThenCountsTheRestAndEndsWithTheWholeInput) {
  std::vector<Diagnostic> problems;
  for (int line = 1; line <= 60; ++line) {
    // Each problem has a text of its own, so the limit of twenty is what cuts the list here and
    // not the shorter one for problems of a single kind.
    problems.push_back({line, 2, Severity::error, "problem " + std::to_string(line)});
  }
  problems.push_back({0, 0, Severity::note, "about the whole input"});
  std::string message = BuildError(problems).what();
  // Twenty problems, the counting line and the closing note are 22 lines, with 21 line breaks
  // between them.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 21) << message;
  EXPECT_EQ(message.substr(0, message.find('\n')), "line 1, column 2: problem 1");
  EXPECT_NE(message.find("\nline 20, column 2: problem 20\n"), std::string::npos) << message;
  EXPECT_EQ(message.find("line 21,"), std::string::npos) << message;
  EXPECT_NE(message.find("\n40 more not listed (60 in all)\nabout the whole input"),
            std::string::npos)
      << message;
}

// check reports the errors beside the warnings: the text goes on past each, with "?" in
// place of what cannot be stored, so that the columns behind it stay true.
TEST(ConvertDocument, ListingTheErrorsKeepsTheRestOfTheText) {
  // Filled by the call in place of a thrown BuildError, so the converted text and its errors can
  // be looked at together.
  std::vector<Diagnostic> errors;
  TextConversion conversion;
  std::vector<uint8_t> text =
      convertDocumentListingErrors(bytesOf("“x” \xE9\xE9~5\n\tb"), {kUtf8}, conversion, errors);
  // The two bytes E9 are one problem but become two question marks, one for each byte.
  EXPECT_EQ(escaped(stringOf(text)), escaped("?x? ??~5\r\n\tb\r\n"));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line * 100 + errors[0].column, 101);
  EXPECT_EQ(errors[1].line * 100 + errors[1].column, 103);
  EXPECT_EQ(errors[2],
            (Diagnostic{1, 5, Severity::error, "not valid UTF-8 (bytes E9 E9)" + kOtherwise}));
  EXPECT_EQ(conversion.tabs, std::vector<size_t>{10});
}

TEST(ConvertDocument, OnlyARealTabIsRecordedAsOne) {
  TextConversion fromUtf8;
  std::vector<uint8_t> text = convertDocument(bytesOf("○\t○\t"), {kUtf8}, &fromUtf8);
  // All four characters are stored as byte 09, so the stored text cannot tell a glyph from a tab.
  // The record in tabs is what keeps them apart.
  EXPECT_EQ(escaped(stringOf(text)), escaped("\t\t\t\t\r\n"));
  EXPECT_EQ(fromUtf8.tabs, (std::vector<size_t>{1, 3})) << "U+25CB shares the tab's byte";
  TextConversion fromCp437;
  convertDocument(bytesOf("a\tb\t"), {kCp437}, &fromCp437);
  // In code page 437 input the byte 09 is itself the tab, so both are recorded.
  EXPECT_EQ(fromCp437.tabs, (std::vector<size_t>{1, 3}));
}

// Runs of printable ASCII are stored eight bytes at a time: a byte that ends a run stands at
// every place of a word, in UTF-8 and in code page 437, with tildes literal or not, and each
// is stored as it would be alone; a tab keeps its column record.
TEST(ConvertDocument, AByteThatEndsARunOfAsciiIsStoredWhereverItStands) {
  for (bool plain : {false, true}) {
    // 1F and 7F stand right outside the printable range and 01 far below it; the tilde is
    // printable but doubled when tildes are literal, and the tab needs its record. A wrong bound
    // in the word-wide check shows up with one of them.
    for (char stopper : {'\x01', '\t', '\x1F', '~', '\x7F'}) {
      // 19 bytes are two full words of 8 and a rest of 3, so the byte visits each place of a word
      // twice and the shorter tail as well.
      for (size_t at = 0; at < 19; ++at) {
        // Built by appending, which GCC 12's Release build does not misread as overlapping
        // copies.
        std::string line(19, 'x');
        line[at] = stopper;
        std::string input = line;
        input.push_back('\n');
        std::string stored = line;
        // With plain set, a tilde in the input is text and not markup, so it is stored doubled and
        // the line grows to 20 bytes.
        if (plain && stopper == '~')
          stored.insert(stored.begin() + static_cast<ptrdiff_t>(at), '~');
        stored.append("\r\n");
        for (InputEncoding encoding : {kUtf8, kCp437}) {
          TextConversion conversion;
          std::vector<uint8_t> text =
              convertDocument(bytesOf(input), {.encoding = encoding, .plain = plain}, &conversion);
          EXPECT_EQ(escaped(stringOf(text)), escaped(stored))
              << "byte " << int{stopper} << " at " << at << (plain ? ", plain" : "");
          if (stopper == '\t') {
            // The bytes before the tab are stored one for one, so its place in the stored text
            // equals its place in the input.
            EXPECT_EQ(conversion.tabs, std::vector<size_t>{at});
          }
        }
      }
    }
  }
}

TEST(BuildError, APrefixedMessageKeepsTheRecordsAsTheyWere) {
  // The prefix goes in front of each line of the message, in front of the position where there is
  // one, while the records behind it stay free of it.
  BuildError error = BuildError(std::vector<Diagnostic>{{2, 4, Severity::error, "bad"},
                                                        {0, 0, Severity::error, "worse"}})
                         .prefixed("notes.txt: ");
  EXPECT_EQ(std::string(error.what()), "notes.txt: line 2, column 4: bad\nnotes.txt: worse");
  EXPECT_EQ(error.problems()[0].message, "bad");
  std::vector<Diagnostic> placeless = {{0, 0, Severity::error, "too large"}};
  // A BuildError made from a bare string still carries one record, an error with no place, so code
  // that reads problems() need not treat it apart.
  EXPECT_EQ(BuildError("too large").problems(), placeless);
}

TEST(TitleField, CentresTheTitleBetweenNulBytes) {
  // 80 - 67 leaves 13 bytes; the left side gets the half rounded down, 6, and the right side 7.
  std::string title(67, 'T');
  TitleField field = makeTitleField(title);
  EXPECT_EQ(std::count(field.begin(), field.begin() + 6, 0), 6);
  EXPECT_EQ(std::count(field.begin() + 6, field.begin() + 73, 'T'), 67);
  EXPECT_EQ(std::count(field.begin() + 73, field.end(), 0), 7);

  TitleField one = makeTitleField("x");
  // 79 bytes to share: 39 go in front, so the character is at index 39.
  EXPECT_EQ(one[39], 'x');
  EXPECT_EQ(std::count(one.begin(), one.end(), 0), 79);

  TitleField full = makeTitleField(std::string(80, 'F'));
  EXPECT_EQ(std::count(full.begin(), full.end(), 'F'), 80);

  // Centring counts characters as shown, not UTF-8 bytes: the word is 7 bytes long but fills 5
  // columns, and (80 - 5) / 2 puts it at 37. The expected literal is split because a hex escape
  // would swallow the "e" behind E1.
  TitleField converted = makeTitleField("Größe");
  EXPECT_EQ(std::string(converted.begin() + 37, converted.begin() + 42),
            "Gr\x94\xE1"
            "e");
}

TEST(TitleField, NamesEachCharacterItCannotShow) {
  try {
    // A title is one line, so its problems are named by character: the euro sign is the 9th. The
    // snowman gets no advice about transliteration, as there is no replacement to offer.
    makeTitleField("Prix: 5 € (“net”) ☃");
    FAIL() << "made";
  } catch (const BuildError& error) {
    EXPECT_EQ(std::string(error.what()), "character 9: U+20AC \"€\"" + kNo437 +
                                             "; --transliterate writes EUR instead\n"
                                             "character 12: U+201C \"“\"" +
                                             kNo437 +
                                             "; --transliterate writes \" instead\n"
                                             "character 16: U+201D \"”\"" +
                                             kNo437 +
                                             "; --transliterate writes \" instead\n"
                                             "character 19: U+2603 \"☃\"" +
                                             kNo437);
  }
}

TEST(TitleField, ABestEffortTitleShowsWhatItCanAndCutsTo80) {
  // Starts as true to show that the call also writes false; a function that only ever set it would
  // fail the check below.
  bool changed = true;
  TitleField plain = bestEffortTitleField("notes.txt", changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(plain, makeTitleField("notes.txt"));

  // The euro sign, three bytes in UTF-8, and the single bad byte each become one question mark,
  // and unlike makeTitleField the call does not throw.
  TitleField euro = bestEffortTitleField("5 €\xFF.txt", changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(euro, makeTitleField("5 ??.txt"));

  TitleField cut = bestEffortTitleField(std::string(100, 'x'), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(cut, makeTitleField(std::string(80, 'x')));
}

TEST(TitleField, RefusesMoreThan80CharactersAndUnshowableOnes) {
  EXPECT_THROW(makeTitleField(std::string(81, 'x')), BuildError);
  EXPECT_NO_THROW(makeTitleField(std::string(80, 'x')));
  // 80 bytes in all, so the length is no reason to refuse it; B0 is a shaded block in code page
  // 437 but cannot begin a UTF-8 character.
  EXPECT_THROW(makeTitleField(std::string(40, 'x') + std::string(40, '\xB0')), BuildError)
      << "the title is UTF-8, not code page 437";
  EXPECT_THROW(makeTitleField("€"), BuildError);
  EXPECT_THROW(makeTitleField("\xFF"), BuildError);
}

TEST(Header, SizesFollowTheFile) {
  // 4548 bytes: 452 in the last of 9 pages; a 4484-byte image is 281 paragraphs.
  auto header = mzHeader(4548);
  std::vector<uint8_t> h(header.begin(), header.end());
  EXPECT_EQ(h[0], 'M');
  EXPECT_EQ(h[1], 'Z');
  // 8 full pages are 4096 bytes, and 4548 - 4096 = 452, or 01C4; the ninth page is the partly
  // filled one.
  EXPECT_EQ(fileWord(h, 0x02), 0x01C4);
  EXPECT_EQ(fileWord(h, 0x04), 9);
  EXPECT_EQ(fileWord(h, 0x06), 0);
  EXPECT_EQ(fileWord(h, 0x08), 4);
  // The extra memory asked for fills the segment: 281 paragraphs of image and 3815 (0EE7) more are
  // 4096, which is 64 KB.
  EXPECT_EQ(fileWord(h, 0x0A), 0x0EE7);
  EXPECT_EQ(fileWord(h, 0x0C), 0xFFFF);
  // FFF0 is minus 16 paragraphs, 256 bytes before the image. With that base, offset 0100 is the
  // first byte of the image, so code and stack share one segment laid out like that of a COM
  // program.
  EXPECT_EQ(fileWord(h, 0x0E), 0xFFF0);
  EXPECT_EQ(fileWord(h, 0x10), 0xFFFE);
  EXPECT_EQ(fileWord(h, 0x12), 0);
  EXPECT_EQ(fileWord(h, 0x14), 0x0100);
  EXPECT_EQ(fileWord(h, 0x16), 0xFFF0);
  EXPECT_EQ(fileWord(h, 0x18), 0x0040);
  EXPECT_TRUE(std::all_of(h.begin() + 0x1A, h.end(), [](uint8_t b) { return b == 0; }));

  auto whole = mzHeader(1024);
  std::vector<uint8_t> pages(whole.begin(), whole.end());
  // 1024 is exactly two pages. A full last page is written as 0 and adds no third page to the
  // count.
  EXPECT_EQ(fileWord(pages, 0x02), 0) << "a full last page";
  EXPECT_EQ(fileWord(pages, 0x04), 2);
}

// Without a viewer kind the standard layout is built, so a text that is too large throws here and
// does not switch to the large layout.
std::vector<uint8_t> build(const std::string& text, const std::string& title = "Title") {
  return buildExecutable(convertDocument(bytesOf(text), {kUtf8}), makeTitleField(title));
}

TEST(Executable, BeginsWithTheStubAndTheBannerThatTypeShows) {
  std::vector<uint8_t> file = build("one\ntwo\n");
  EXPECT_EQ(file[64], 0xE8) << "a near call";
  // A near call counts from the instruction behind it. The call is 3 bytes long and starts at
  // 0100, so its distance, the word at 65, is added to 0103.
  uint16_t target = static_cast<uint16_t>(0x103 + fileWord(file, 65));
  // The call and the two bytes of INT 20h take 0100 to 0104, and the banner begins at 0105. The
  // target has to lie behind that, or the processor would run into text.
  EXPECT_GT(target, 0x105);
  EXPECT_LT(target, kImageBase + file.size() - kHeaderSize);
  // CD 20 is INT 20h, which ends the program once the call returns.
  EXPECT_EQ(file[67], 0xCD);
  EXPECT_EQ(file[68], 0x20);

  // The search starts at the top of the file, so a mark in the header would be found first and the
  // banner range would come out wrong; DOS's TYPE stops at the first mark in the same way.
  auto eof = std::find(file.begin(), file.end(), kEndOfFileMark);
  ASSERT_NE(eof, file.end());
  std::string banner(file.begin() + 69, eof);
  std::vector<std::string> lines;
  for (size_t at = 0; at < banner.size();) {
    size_t end = banner.find("\r\n", at);
    // An ASSERT, because npos + 2 would wrap to a small number and the loop would start over.
    ASSERT_NE(end, std::string::npos) << "every banner line ends with CR LF";
    lines.push_back(banner.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "MERVALO Conversion utility. Vers 2.3");
  EXPECT_EQ(lines[5], "To view the contents of this file");
  EXPECT_EQ(lines[6], "enter the name of the file from the DOS prompt.");
}

// Where the block's words stand in the file: behind the viewer's image and its title field.
size_t blockWordsAt() {
  // titleField is an offset in the segment: taking away kImageBase gives the place in the image,
  // and adding the header's size the place in the file.
  return viewerImage().titleField - kImageBase + kHeaderSize + kTitleWidth;
}

// Whether nothing but the zero padding of DOS's end-of-file rule follows `end`.
bool onlyPaddingFrom(const std::vector<uint8_t>& file, size_t end) {
  // The size check comes first, as an iterator behind the end of the file may not even be formed.
  return end <= file.size() && std::all_of(file.begin() + static_cast<ptrdiff_t>(end), file.end(),
                                           [](uint8_t b) { return b == 0; });
}

TEST(Executable, EndsWithTitleBlockTextAndLineTable) {
  std::vector<uint8_t> file = build("~1fab\n\ncd\n", "Doc");
  size_t textLength = 13;  // "~1fab" CR LF, CR LF, "cd" CR LF
  // Four entries of two bytes: one for each of the three lines and the sentinel.
  size_t tableSize = 2 * 4;
  size_t blockAt = blockWordsAt();
  // The block begins with six words, 12 bytes, and the text and the table follow without a gap.
  EXPECT_TRUE(onlyPaddingFrom(file, blockAt + 12 + textLength + tableSize));
  EXPECT_EQ(fileWord(file, blockAt), 0) << "topLine";
  EXPECT_EQ(fileWord(file, blockAt + 2), 0) << "columnOffset";
  EXPECT_EQ(fileWord(file, blockAt + 4), 0) << "drawRow";
  EXPECT_EQ(fileWord(file, blockAt + 6), textLength);
  EXPECT_EQ(fileWord(file, blockAt + 8), 4) << "entryCount: three lines and the sentinel";
  // The table holds offsets in the running segment and not places in the file, so the header's
  // size comes off and the image base goes on.
  auto textPos = static_cast<uint16_t>(blockAt + 12 - kHeaderSize + kImageBase);
  EXPECT_EQ(fileWord(file, blockAt + 10), textPos + textLength) << "the table follows the text";
  EXPECT_EQ(std::string(file.begin() + blockAt + 12, file.begin() + blockAt + 25),
            "~1fab\r\n\r\ncd\r\n");
  size_t table = blockAt + 25;
  EXPECT_EQ(fileWord(file, table), textPos);
  // The first line takes 7 bytes, 3 of markup, 2 letters and CR LF; the empty line takes 2 more,
  // so the third begins at 9. The sentinel at 13 gives the last line an end like the others.
  EXPECT_EQ(fileWord(file, table + 2), textPos + 7);
  EXPECT_EQ(fileWord(file, table + 4), textPos + 9);
  EXPECT_EQ(fileWord(file, table + 6), textPos + 13) << "the sentinel, just behind the text";
  // Three letters in 80 columns leave 77, and the smaller half, 38, stands in front.
  EXPECT_EQ(std::string(file.begin() + blockAt - 80, file.begin() + blockAt).substr(38, 3), "Doc")
      << "the title field stands right before the block";
}

TEST(Executable, EmptyDocumentHasOnlyTheSentinel) {
  std::vector<uint8_t> file = build("");
  size_t blockAt = blockWordsAt();
  EXPECT_TRUE(onlyPaddingFrom(file, blockAt + 12 + 2));
  EXPECT_EQ(fileWord(file, blockAt + 6), 0);
  EXPECT_EQ(fileWord(file, blockAt + 8), 1);
  // With no text the table begins where the text would, so the sentinel holds the table's own
  // offset.
  EXPECT_EQ(fileWord(file, blockAt + 12), fileWord(file, blockAt + 10)) << "the sentinel";
}

// Text lengths whose executables land on every size from 12,790 to 13,330 bytes: the ones
// that would have 26 (0x1A) pages, or a last page of 26 or 282 bytes, are padded.
TEST(Executable, NoSizeFieldHoldsTheEndOfFileMark) {
  // The empty document already has its sentinel, so a document of one line adds its characters, a
  // CR LF and one table entry to this size.
  size_t base = build("").size();
  for (size_t size = 12790; size <= 13330; ++size) {
    std::string text(size - base - 2 - 2, 'x');  // one line: its CR LF and one more entry
    std::vector<uint8_t> file = build(text);
    EXPECT_FALSE(hasEndOfFileMarkBeforeBanner(file)) << size;
    EXPECT_NE(fileWord(file, 0x04), 26) << size;
    size_t unpadded = size;
    ASSERT_GE(file.size(), unpadded);
    EXPECT_TRUE(std::all_of(file.begin() + static_cast<ptrdiff_t>(unpadded), file.end(),
                            [](uint8_t b) { return b == 0; }))
        << "padding is zero bytes behind the table";
    if (size >= 12801 && size <= 13312) {
      // Sizes from 12,801 to 13,312 need 26 pages. Zeros go on until the file enters its 27th
      // page, at 26 * 512 + 1 = 13,313 bytes.
      EXPECT_EQ(file.size(), 13313u) << size;
    }
    Segment segment;
    // The padded file must still load: the zeros behind the line table may not be mistaken for
    // part of the document.
    EXPECT_NO_THROW(loadExecutable(file, segment)) << size;
  }
}

// The padding as the rule states it: one zero byte at a time behind the image, the whole
// file made again each time, until no header field holds the mark.
std::vector<uint8_t> paddedByteByByte(std::vector<uint8_t> image, Pos stackTop) {
  for (;;) {
    // The header is made again on each pass because its page count, last-page size and extra
    // memory all follow from the size, and a byte added for one field can bring the mark into
    // another.
    auto header = mzHeader(kHeaderSize + image.size(), stackTop);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), image.begin(), image.end());
    if (!hasEndOfFileMarkBeforeBanner(file)) return file;
    image.push_back(0);
  }
}

struct PaddingCase {
  std::string description;
  size_t fileSize;  // unpadded
  ViewerKind viewer;
  size_t padding;
};

class EndOfFilePadding : public ::testing::TestWithParam<PaddingCase> {};

// Each field that may hold the mark, in either layout: the executable is byte for byte the
// one that padding a byte at a time makes.
TEST_P(EndOfFilePadding, GivesTheBytesOfPaddingAByteAtATime) {
  const PaddingCase& c = GetParam();
  const ViewerImage& viewer = viewerImage(c.viewer);
  std::vector<uint8_t> image(viewer.bytes.begin(), viewer.bytes.end());
  // The bytes behind the viewer are filler: the header depends on the image's size and not on what
  // it holds. The header's own size is taken off because the cases give the size of the whole
  // file.
  image.resize(c.fileSize - kHeaderSize, 'x');
  // The stack top is at the title field in the large layouts and at a fixed place in the standard
  // one. Both ways of padding get the same value, or their headers would differ for that reason
  // alone.
  Pos stackTop = isLarge(c.viewer) ? viewer.titleField : kStackTop;
  std::vector<uint8_t> file = withHeader(image, stackTop);
  EXPECT_EQ(file.size(), c.fileSize + c.padding);
  // Compared as a plain bool, which keeps the contents of files this large out of the failure
  // message.
  EXPECT_TRUE(file == paddedByteByByte(image, stackTop)) << "the bytes differ";
}

// The mark is 1A in either byte of a field, so 282, or 011A, counts as much as 26. A page count
// leaves the value only with a new page: from 25 * 512 + 1 that takes 512 bytes. A last page of 26
// bytes needs one more byte. An image of 3,814 paragraphs asks for 4096 - 3814 = 282 extra, and 16
// bytes take it to 3,815.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndOfFilePadding,
    ::testing::Values(
        PaddingCase{"no field holds it", 20'000, ViewerKind::standard, 0},
        PaddingCase{"26 pages", 25 * 512 + 1, ViewerKind::standard, 512},
        PaddingCase{"a last page of 26 bytes", 30 * 512 + 0x1A, ViewerKind::standard, 1},
        PaddingCase{"a last page of 282 bytes", 30 * 512 + 0x11A, ViewerKind::standard, 1},
        PaddingCase{"3,814 paragraphs of image, 282 extra", kHeaderSize + 3813 * 16 + 1,
                    ViewerKind::standard, 16},
        PaddingCase{"282 pages of a large image", 0x119 * 512 + 1, ViewerKind::large, 512},
        PaddingCase{"1,050 pages of a large image", 0x419 * 512 + 1,
                    ViewerKind::largeBrightBackgrounds, 512}),
    [](const auto& test) { return caseName(test.param.description); });

TEST(Executable, RefusesADocumentTooLargeForTheSegmentAndSaysWhatFits) {
  size_t fits = documentCapacity();
  // The 6 bytes are 2 for the line's CR LF and 4 for its table entry and the sentinel.
  std::string largest(fits - 6, 'x');  // one line: its CR LF and two table entries
  EXPECT_NO_THROW(build(largest));
  std::vector<uint8_t> file = build(largest);
  // Even the largest document leaves kStackReserve bytes between the end of the file's image and
  // the top of the stack.
  EXPECT_LE(kImageBase + file.size() - kHeaderSize + kStackReserve, kStackTop);
  try {
    // Two characters over the limit, the figure the message has to name.
    build(largest + "yz");
    FAIL() << "built";
  } catch (const BuildError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("2 bytes too large"), std::string::npos) << message;
    EXPECT_NE(message.find(withCommas(fits) + " fit"), std::string::npos) << message;
  }
}

}  // namespace

namespace {

struct TransliterationCase {
  std::string input;
  std::string stored;
  // Counts characters of the input that were replaced, not characters written: an ellipsis that
  // becomes three dots is 1.
  size_t changed;
};

class TransliterateTest : public ::testing::TestWithParam<TransliterationCase> {};

TEST_P(TransliterateTest, WritesTheNearestForm) {
  const TransliterationCase& c = GetParam();
  TextConversion conversion;
  std::vector<uint8_t> text =
      convertDocument(bytesOf(c.input), {.transliterate = true}, &conversion);
  EXPECT_EQ(escaped(stringOf(text)), escaped(c.stored + "\r\n")) << c.input;
  EXPECT_EQ(conversion.transliterated, c.changed) << c.input;
}

// A character that is dropped counts as changed too: the soft hyphen and the zero-width space
// leave nothing behind but make 2. Characters that code page 437 has, such as é, are stored as
// they are and count 0.
INSTANTIATE_TEST_SUITE_P(
    Typography, TransliterateTest,
    ::testing::Values(
        TransliterationCase{"“quoted” and ‘single’", "\"quoted\" and 'single'", 4},
        TransliterationCase{"it’s", "it's", 1}, TransliterationCase{"a–b — c", "a-b -- c", 2},
        TransliterationCase{"wait…", "wait...", 1},
        TransliterationCase{"no\u00A0break thin\u2009space", "no break thin space", 2},
        TransliterationCase{"soft\u00ADhyphen zero\u200Bwidth", "softhyphen zerowidth", 2},
        TransliterationCase{"5 € ™ ©", "5 EUR (TM) (C)", 3},
        TransliterationCase{"é ░ stay", "\x82 \xB0 stay", 0}));

TEST(Transliterate, IsOffUnlessAskedFor) {
  EXPECT_THROW(convertDocument(bytesOf("“x”"), {InputEncoding::utf8}), BuildError);
  TextConversion off;
  // Passing a TextConversion asks for a report and does not switch the replacement on.
  EXPECT_THROW(convertDocument(bytesOf("“x”"), {InputEncoding::utf8}, &off), BuildError);
  EXPECT_EQ(stringOf(convertDocument(bytesOf("\u00A0"), {InputEncoding::utf8})), "\xFF\r\n")
      << "without it, a no-break space keeps 437's own";
}

TEST(Transliterate, AlsoTheTitle) {
  EXPECT_THROW(makeTitleField("Notes — 2"), BuildError);
  TitleField field = makeTitleField("Notes — 2", true);
  // Centred after the replacement: the dash becomes two hyphens, the title grows from 9 to 10
  // characters, and (80 - 10) / 2 is 35.
  EXPECT_EQ(std::string(field.begin() + 35, field.begin() + 45), "Notes -- 2");
}

TEST(Transliterate, MapsStoredBytesToInputColumns) {
  TextConversion conversion;
  convertDocument(bytesOf("…x\nab\n"), {.transliterate = true}, &conversion);
  ASSERT_EQ(conversion.sourceColumns.size(), 2u);
  // One entry for each stored byte: the three dots all lead back to column 1, where the ellipsis
  // stood, and x to column 2. A warning about a stored byte can so name the place in the input.
  EXPECT_EQ(conversion.sourceColumns[0], (std::vector<int>{1, 1, 1, 2}));
  // Line and byte count from 0 here, while the column that comes back counts from 1.
  EXPECT_EQ(conversion.sourceColumn(0, 3), 2);
  EXPECT_EQ(conversion.sourceColumn(1, 1), 2);
}

}  // namespace

namespace {

struct LimitCase {
  std::string description;
  std::string text;
  // The whole message, compared word for word; an empty one marks a case that must build.
  std::string message;
};

std::string emptyLines(int count) {
  std::string text;
  // CR LF and not LF, because this text goes to buildExecutable directly, without convertDocument
  // to write the line ends.
  for (int k = 0; k < count; ++k) text += "\r\n";
  return text;
}

class LargeLimits : public ::testing::TestWithParam<LimitCase> {};

// Past either limit of the large layout, a build is refused, naming the limit and the
// document's figure; at the limit it builds.
TEST_P(LargeLimits, RefuseNamingTheLimitAndTheFigure) {
  const LimitCase& c = GetParam();
  auto text = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
  if (c.message.empty()) {
    EXPECT_EQ(viewerKindOf(buildExecutable(text, makeTitleField("T"), ViewerKind::large)),
              ViewerKind::large);
    return;
  }
  try {
    buildExecutable(text, makeTitleField("T"), ViewerKind::large);
    FAIL() << "built";
  } catch (const BuildError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

// 449,998 characters and a CR LF are exactly 450,000 bytes. The 32,767 empty lines take just
// 65,534 bytes, far below the text limit, so the number of lines alone is what refuses them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LargeLimits,
    ::testing::Values(
        LimitCase{"text at the limit", std::string(449'998, 'x') + "\r\n", ""},
        LimitCase{"text one byte past", std::string(449'999, 'x') + "\r\n",
                  "the document's text takes 450,001 bytes, and a large executable holds at "
                  "most 450,000"},
        LimitCase{"lines at the limit", emptyLines(32'766), ""},
        LimitCase{"one line past", emptyLines(32'767),
                  "the document has 32,767 lines, and a large executable holds at most 32,766"}),
    [](const auto& test) { return caseName(test.param.description); });

// A document that does not fit the standard layout builds in the large one; one that fits
// keeps the standard layout.
TEST(Executable, ADocumentTooLargeForTheSegmentBuildsLarge) {
  // More than the 65,536 bytes of a segment, so the text alone rules out the standard layout. The
  // choice is made by openDocument; buildExecutable builds the kind it is given.
  std::string text(70'000, 'x');
  text += "\n";
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  OpenedDocument opened = openDocument(bytes, "big.txt", {}, Opening::build);
  EXPECT_EQ(viewerKindOf(opened.executable), ViewerKind::large);
  std::string small = "fits\n";
  auto smallBytes = std::span(reinterpret_cast<const uint8_t*>(small.data()), small.size());
  EXPECT_EQ(viewerKindOf(openDocument(smallBytes, "small.txt", {}, Opening::build).executable),
            ViewerKind::standard);
}

}  // namespace
