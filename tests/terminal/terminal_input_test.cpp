// The terminal's bytes as keys: characters in UTF-8, the keys of the terminal's table by the
// longest sequence, mouse wheel reports, and sequences of no key read whole and dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/terminal_input.h"
#include "tests/support/case_name.h"
#include "text/utf8.h"

namespace {

// Two sequences may name one key. The entry for kf1 matters to the longest match: read as a plain
// control sequence, it would end at the second '[' and leave an 'A' behind.
const std::vector<KeySequence> kTable = {
    {"\033[A", "kcuu1"}, {"\033OA", "kcuu1"},    {"\033[1~", "khome"},
    {"\033[[A", "kf1"},  {"\033[1;5D", "kLFT5"}, {"\033[3~", "kdch1"},
};

// A pipe standing for the terminal: what is written to it is what the terminal sent.
class Keyboard {
 public:
  // The decoder needs the pipe's read end, so it is held in an optional and made only once the
  // pipe exists. The short delay keeps the cases with a lone Esc quick.
  explicit Keyboard(int escDelayMs = 5) {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    decoder_.emplace(fds_[0], kTable, escDelayMs);
  }
  ~Keyboard() {
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  void type(const std::string& bytes) {
    if (::write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("write failed");
    }
  }
  void hangUp() {
    ::close(fds_[1]);
    // Tells the destructor that this end is closed already; closing the number again could hit a
    // descriptor opened since.
    fds_[1] = -1;
  }
  // Everything decoded until nothing more comes, one word each: "kcuu1", "'a'", "wheel -1",
  // "other".
  std::string decoded() {
    std::string out;
    TerminalInput input;
    // The status that ends the loop is kept, so status() after decoded() tells a terminal that is
    // merely quiet from one that has gone.
    while ((status_ = decoder_->read(0, input)) == KeyDecoder::Status::read) {
      if (!out.empty()) out += ' ';
      out += describe(input);
    }
    return out;
  }
  KeyDecoder::Status status() const { return status_; }

 private:
  static std::string describe(const TerminalInput& input) {
    switch (input.kind) {
      case TerminalInput::Kind::wheel:
        return "wheel " + std::to_string(input.wheel);
      case TerminalInput::Kind::other:
        return "other";
      case TerminalInput::Kind::key:
        break;
    }
    if (input.key.kind == TerminalKey::Kind::named) return std::string(input.key.capability);
    // Esc has no visible glyph, so it gets a word of its own.
    if (input.key.character == 0x1B) return "ESC";
    std::string glyph;
    appendUtf8(glyph, input.key.character);
    return "'" + glyph + "'";
  }

  int fds_[2] = {-1, -1};
  std::optional<KeyDecoder> decoder_;
  KeyDecoder::Status status_ = KeyDecoder::Status::read;
};

struct InputCase {
  std::string what;
  std::string typed;
  std::string decoded;
  // GoogleTest prints the description with this instead of the raw bytes of the case.
  friend std::ostream& operator<<(std::ostream& out, const InputCase& c) { return out << c.what; }
};

class KeyDecoderTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(KeyDecoderTest, DecodesWhatTheTerminalSent) {
  const InputCase& c = GetParam();
  Keyboard keyboard;
  keyboard.type(c.typed);
  EXPECT_EQ(keyboard.decoded(), c.decoded) << c.what;
}

// In xterm's extended reports button 65 gives 1 and 64 gives -1. The first reports add 32 to each
// number: 'a' is 97, so 65, '`' is 96, so 64, and a space is button 0, a click. The two '!' after
// it are the position and must be read with the report, or they would come out as characters. A
// sequence cut short falls back to Esc and its characters one by one, while each byte of a cut
// UTF-8 character is an "other".
INSTANTIATE_TEST_SUITE_P(
    Inputs, KeyDecoderTest,
    ::testing::Values(
        InputCase{"characters and a key between them", "a\033[Ab", "'a' kcuu1 'b'"},
        InputCase{"the same key by another sequence", "\033OA", "kcuu1"},
        InputCase{"the longest sequence of the table", "\033[[A\033[1;5D", "kf1 kLFT5"},
        InputCase{"a lone Esc, once nothing follows", "\033", "ESC"},
        InputCase{"Esc and a letter, for Alt", "\033x", "ESC 'x'"},
        InputCase{"Esc twice", "\033\033", "ESC ESC"},
        InputCase{"a control sequence the table lacks, read whole", "\033[1;3A!", "other '!'"},
        InputCase{"pasted text between its markers", "\033[200~hi\033[201~", "other 'h' 'i' other"},
        InputCase{"an SS3 key the table lacks", "\033Ox.", "other '.'"},
        InputCase{"a control sequence cut short", "\033[12", "ESC '[' '1' '2'"},
        InputCase{"UTF-8", "\xC3\xA9\xE2\x82\xAC", "'\xC3\xA9' '\xE2\x82\xAC'"},
        InputCase{"a byte that is no UTF-8", "\xFFz", "other 'z'"},
        InputCase{"a character cut short", "\xE2\x82", "other other"},
        InputCase{"the wheel in xterm's extended reports", "\033[<65;10;5M\033[<64;1;1M",
                  "wheel 1 wheel -1"},
        InputCase{"a click and its release", "\033[<0;3;4M\033[<0;3;4m", "other other"},
        InputCase{"the wheel in the first reports", "\033[Ma!!\033[M`!!\033[M !!",
                  "wheel 1 wheel -1 other"}),
    [](const auto& param) { return caseName(param.param.what); });

// The delay of 2000 ms is far longer than the pause of 20 ms, so the decoder should still be
// waiting when "3~" arrives. The thread uses the keyboard by reference and has to be joined before
// that goes out of scope.
TEST(KeyDecoderTest, WaitsForTheRestOfASequenceThatComesInPieces) {
  Keyboard keyboard(2000);
  keyboard.type("\033[");
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    keyboard.type("3~");
  });
  EXPECT_EQ(keyboard.decoded(), "kdch1");
  rest.join();
}

// What was written before the pipe closed can still be read, so the 'q' comes first and the end is
// reported after it.
TEST(KeyDecoderTest, SaysWhenTheTerminalHasGone) {
  Keyboard keyboard;
  keyboard.type("q");
  keyboard.hangUp();
  EXPECT_EQ(keyboard.decoded(), "'q'");
  EXPECT_EQ(keyboard.status(), KeyDecoder::Status::ended);
}

}  // namespace
