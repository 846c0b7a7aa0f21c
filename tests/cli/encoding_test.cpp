// Texts in other character sets than UTF-8: build and check say what a file is and the way
// out, and --encoding reads it through iconv, in every verb that converts a text.
#include <cctype>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/case_name.h"

namespace {

using namespace std::string_literals;

// "Café ½\n" in UTF-16 with its byte-order mark.
const std::string kUtf16Le =
    "\xFF\xFE"
    "C\0a\0f\0\xE9\0 \0\xBD\0\n\0"s;
const std::string kUtf16Be =
    "\xFE\xFF"
    "\0C\0a\0f\0\xE9\0 \0\xBD\0\n"s;

struct EncodingCase {
  std::string name;
  std::string bytes;
  std::string hint;     // what build and check say of the file without --encoding
  std::string options;  // what reads it
  std::string text;     // the document, as extract gives it back
};

class EncodingTest : public CliTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTest, IsToldAndReadWithEncoding) {
  const EncodingCase& c = GetParam();
  fs::path input = write("doc.txt", c.bytes);
  fs::path exe = dir_ / "DOC.EXE";
  Outcome refused = run("build " + input.string() + " -o " + exe.string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(c.hint), std::string::npos) << refused.err;
  Outcome checked = run("check -q " + input.string());
  EXPECT_EQ(checked.status, 2);
  EXPECT_NE(checked.out.find(c.hint), std::string::npos) << checked.out;

  Outcome built = run("build " + input.string() + " -o " + exe.string() + " " + c.options);
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(run("extract " + exe.string()).out, c.text);
  EXPECT_EQ(run("check -q " + input.string() + " " + c.options).out, "");
  Outcome shown = run("screen " + input.string() + " " + c.options);
  EXPECT_NE(shown.out.find(c.text.substr(0, c.text.find('\n'))), std::string::npos) << shown.out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, EncodingTest,
    ::testing::Values(
        EncodingCase{"UTF-16 little-endian", kUtf16Le,
                     "the text is UTF-16, little-endian (it begins with the byte-order "
                     "mark FF FE), not UTF-8: convert it (iconv -f UTF-16 -t UTF-8), or give "
                     "--encoding UTF-16",
                     "--encoding UTF-16", "Café ½\n"},
        EncodingCase{"UTF-16 big-endian", kUtf16Be, "the text is UTF-16, big-endian",
                     "--encoding UTF-16", "Café ½\n"},
        EncodingCase{"Windows-1252",
                     "\x93"
                     "Caf\xE9\x94 \x96 done\n",
                     "the text reads as Windows-1252, where this is \"“\": convert it (iconv -f "
                     "WINDOWS-1252 -t UTF-8), or give --encoding WINDOWS-1252",
                     "--encoding WINDOWS-1252 --transliterate", "\"Café\" - done\n"},
        EncodingCase{"Latin-1",
                     "na\xEFve fa\xE7"
                     "ade\n",
                     "the text reads as Latin-1 (ISO-8859-1), where this is \"ï\"",
                     "--encoding ISO-8859-1", "naïve façade\n"}),
    [](const auto& test) { return caseName(test.param.name); });

// extract reads a text FILE as build does; its --cp437 is about the text it writes.
TEST_F(EncodingTest, ExtractReadsWithEncodingAndWritesAsAsked) {
  fs::path input = write("doc.txt", kUtf16Le);
  EXPECT_EQ(run("extract --encoding UTF-16 " + input.string()).out, "Café ½\n");
  Outcome stored = run("extract --encoding UTF-16 --cp437 " + input.string());
  EXPECT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(stored.out, "Caf\x82 \xAB\r\n");
}

TEST_F(EncodingTest, BytesTheCharacterSetLacksAreErrorsWhereTheyStand) {
  fs::path input = write("doc.txt",
                         "ok\nab\x81\x8D"
                         "c \x90\n");
  Outcome outcome = run("check -q --encoding WINDOWS-1252 " + input.string());
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, input.string() + ":2:3: error: not valid WINDOWS-1252 (bytes 81 8D)\n" +
                             input.string() + ":2:7: error: not valid WINDOWS-1252 (byte 90)\n");
}

// --cp437 keeps its meaning: the bytes are code page 437 already.
TEST_F(EncodingTest, AnUnknownNameOrOneWithCp437IsAUsageError) {
  fs::path input = write("doc.txt", "text\n");
  Outcome unknown = run("build " + input.string() + " -o x --encoding NO-SUCH-SET");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "mervalo: build: --encoding: iconv knows no character set \"NO-SUCH-SET\" ('iconv -l' "
            "lists those it knows) (see 'mervalo build --help')\n");
  Outcome both = run("check " + input.string() + " --cp437 --encoding LATIN1");
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("give --cp437 or --encoding, not both"), std::string::npos) << both.err;
}

// A name iconv does not list is refused by every verb that reads a text, however glibc
// would have taken it (most of these it reads as the locale's own set); one it lists is
// taken in any letter case.
TEST_F(EncodingTest, OnlyNamesIconvListsAreTaken) {
  fs::path input = write("doc.txt", "text\n");
  for (std::string name : {"", " ", "!!!", "//", "\xFF", "LATIN1!!!", "!!!LATIN1", "latin-1"}) {
    for (std::string verb : {"build", "check", "info", "extract", "screen", "html"}) {
      std::string output = verb == "build" || verb == "html" ? " -o x" : "";
      Outcome outcome = run(verb + " " + input.string() + output + " --encoding '" + name + "'");
      EXPECT_EQ(outcome.status, 2) << verb << " --encoding '" << name << "'";
      EXPECT_EQ(outcome.err, "mervalo: " + verb + ": --encoding: iconv knows no character set \"" +
                                 name + "\" ('iconv -l' lists those it knows) (see 'mervalo " +
                                 verb + " --help')\n");
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  for (std::string name : {"latin1", "ISO-8859-1", "cp1252", "utf-8", "437", "LATIN1//"}) {
    Outcome outcome = run("extract " + input.string() + " --encoding '" + name + "'");
    EXPECT_EQ(outcome.status, 0) << name << ": " << outcome.err;
  }
}

}  // namespace
