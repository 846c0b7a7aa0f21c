// The ZX0 codec: what it compresses comes back byte for byte, streams are laid out as the
// format describes them bit by bit, and a broken stream is refused with a reason.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "converter/zx0.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"

namespace {

std::vector<uint8_t> byteVector(const std::string& text) {
  return {text.begin(), text.end()};
}

// Words of a small vocabulary in random order: text with many short copies at every distance.
std::vector<uint8_t> wordSalad(size_t count) {
  const char* words[] = {"the ", "viewer ", "shows ", "a ",    "page ",  "of ",  "text ",
                         "\r\n", "colour ", "~1f",    "line ", "table ", "and ", "then "};
  std::mt19937 random(3);
  std::string text;
  while (text.size() < count) text += words[random() % std::size(words)];
  return byteVector(text);
}

// A copy reused from the last offset after literals, again and again: "ab1ab2ab3...".
std::vector<uint8_t> lastOffsetReused() {
  std::string text;
  for (int k = 0; k < 500; ++k) text += "<tag>" + std::to_string(k % 10) + "</tag>";
  return byteVector(text);
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
  size_t atMost;  // compressed bytes
  friend std::ostream& operator<<(std::ostream& out, const Input& i) { return out << i.name; }
};

class Zx0RoundTrip : public ::testing::TestWithParam<Input> {};

// Either coding, its encoder and its decoder.
struct Coding {
  const char* name;
  std::vector<uint8_t> (*compress)(std::span<const uint8_t>);
  Zx0Decoded (*decompress)(std::span<const uint8_t>, size_t);
};
const Coding kCodings[] = {{"first", zx0Compress, zx0Decompress},
                           {"paired", zx0CompressPaired, zx0DecompressPaired}};

TEST_P(Zx0RoundTrip, GivesBackWhatItCompressed) {
  const Input& input = GetParam();
  for (const Coding& coding : kCodings) {
    SCOPED_TRACE(coding.name);
    std::vector<uint8_t> stream = coding.compress(input.bytes);
    EXPECT_LE(stream.size(), input.atMost);
    Zx0Decoded decoded = coding.decompress(stream, input.bytes.size());
    EXPECT_EQ(decoded.bytes, input.bytes);
    EXPECT_EQ(decoded.streamBytes, stream.size());
    EXPECT_GE(decoded.inPlaceMargin, 1u) << "the end marker is read after the last byte is written";
    EXPECT_LE(decoded.inPlaceMargin, 16u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Zx0RoundTrip,
    ::testing::Values(Input{"one byte", {0x41}, 4}, Input{"two bytes", {0x00, 0xFF}, 5},
                      Input{"one byte 60,000 times", std::vector<uint8_t>(60000, 0x20), 12},
                      Input{"random bytes", randomBytes(5000, 1), 5010},
                      Input{"words at every distance", wordSalad(20000), 7000},
                      Input{"a copy from the last offset, again and again", lastOffsetReused(),
                            400},
                      Input{"the sample document", fileBytes(MERVALO_SAMPLE), 1350},
                      Input{"a text and its copy 32,640 bytes on",
                            [] {
                              std::vector<uint8_t> bytes = randomBytes(32640 + 3000, 5);
                              std::copy(bytes.begin(), bytes.begin() + 3000, bytes.begin() + 32640);
                              return bytes;
                            }(),
                            32640 + 40}),
    [](const auto& test) { return caseName(test.param.name); });

// Literals "abc" (Elias 3: 0 1 1), a new offset (1) with MSB 1 (1) and LSB byte
// 127 - 2 = 125 (0xFA with the length's first bit 0), length 6 (Elias 5: 0 0 0 1 1), then the
// end marker: a new offset (1) with MSB 256, its eight data bits inverted to 1s.
TEST(Zx0Stream, IsLaidOutBitByBitAsTheFormatSays) {
  const std::vector<uint8_t> stream = {0x79, 'a', 'b', 'c', 0xFA, 0xD5, 0x55, 0x60};
  EXPECT_EQ(zx0Compress(byteVector("abcabcabc")), stream);
  EXPECT_EQ(zx0Decompress(stream, 100).bytes, byteVector("abcabcabc"));
}

// The same in the paired coding: the type bit of literals (0) comes first, so the first byte
// of bits holds 0 0 1 1 1 1 and the length's 0 0, stored as a decoder holds it with that bit
// read: 0x79. Its other bits move one on: 1 1 of the length, then the end marker.
TEST(Zx0Stream, InThePairedCodingIsLaidOutBitByBitAsTheFormatSays) {
  const std::vector<uint8_t> stream = {0x79, 'a', 'b', 'c', 0xFA, 0xEA, 0xAA, 0xB0};
  EXPECT_EQ(zx0CompressPaired(byteVector("abcabcabc")), stream);
  EXPECT_EQ(zx0DecompressPaired(stream, 100).bytes, byteVector("abcabcabc"));
}

TEST(Zx0Stream, CannotHoldNoBytes) {
  EXPECT_THROW(zx0Compress({}), std::invalid_argument);
  EXPECT_THROW(zx0CompressPaired({}), std::invalid_argument);
}

// A stream asked for copies of at most so many bytes, or from no nearer than 2 bytes back,
// holds no other copy, even of a run that one copy from the byte behind could take whole, and
// gives the bytes back; a decoder asking the same refuses a stream without those limits.
struct CopyLimitCase {
  const char* name;
  Zx0Limits limits;
  const char* refusal;
};

TEST(Zx0Stream, InThePairedCodingKeepsItsCopiesWithinTheLimitsAskedFor) {
  std::vector<uint8_t> runs = byteVector("x" + std::string(50'000, ' ') + "y");
  std::vector<uint8_t> salad = wordSalad(60'000);
  runs.insert(runs.end(), salad.begin(), salad.end());
  std::vector<uint8_t> unlimited = zx0CompressPaired(runs);
  EXPECT_EQ(zx0DecompressPaired(unlimited, runs.size()).bytes, runs);
  const CopyLimitCase cases[] = {
      {"at most 16 KiB", {0x4000, 1}, "a copy's length beyond"},
      {"from 2 bytes back on", {0xFFFF, 2}, "a copy from 1 byte back, nearer than 2"},
      {"both", {0x4000, 2}, "a copy"},
  };
  for (const CopyLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> limited = zx0CompressPaired(runs, c.limits);
    EXPECT_EQ(zx0DecompressPaired(limited, runs.size(), c.limits).bytes, runs);
    EXPECT_LE(limited.size(), unlimited.size() + 16);
    try {
      zx0DecompressPaired(unlimited, runs.size(), c.limits);
      FAIL() << "a copy beyond the limits was taken";
    } catch (const Zx0Error& error) {
      EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    }
  }
}

// A paired stream whose first byte of bits lacks the 1 below its seven bits, as a decoder
// would read it once the first block's type bit is taken, is refused.
TEST(Zx0Refused, APairedStreamWhoseFirstByteDoesNotEndWithAOne) {
  try {
    zx0DecompressPaired(std::vector<uint8_t>{0x78, 'a', 'b', 'c', 0xFA, 0xEA, 0xAA, 0xB0}, 100);
    FAIL() << "decoded";
  } catch (const Zx0Error& error) {
    EXPECT_NE(std::string(error.what()).find("first byte of bits does not end with a 1"),
              std::string::npos)
        << error.what();
  }
}

struct Broken {
  std::string name;
  std::vector<uint8_t> stream;
  size_t maxOutput;
  std::string reason;  // a part of the message
  friend std::ostream& operator<<(std::ostream& out, const Broken& b) { return out << b.name; }
};

class Zx0Refused : public ::testing::TestWithParam<Broken> {};

TEST_P(Zx0Refused, WithAReason) {
  const Broken& b = GetParam();
  try {
    zx0Decompress(b.stream, b.maxOutput);
    FAIL() << "decoded";
  } catch (const Zx0Error& error) {
    EXPECT_NE(std::string(error.what()).find(b.reason), std::string::npos) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Zx0Refused,
    ::testing::Values(
        Broken{"empty", {}, 100, "the stream ends inside a block, after its 0 bytes"},
        Broken{"cut in its literals", {0x79, 'a', 'b'}, 100, "ends inside a block, after its 3"},
        Broken{"cut before its end marker", {0x79, 'a', 'b', 'c', 0xFA, 0xD5}, 100, "ends inside"},
        Broken{"more than the room for it",
               {0x79, 'a', 'b', 'c', 0xFA, 0xD5, 0x55, 0x60},
               8,
               "holds more than 8 bytes"},
        // Literal "a" (1), then a copy from the last offset (0) of 1 (1): none is set yet.
        Broken{"the last offset before any",
               {0xA0, 'a'},
               100,
               "a copy from the last offset before any offset"},
        // Literal "a", a new offset with MSB 1 and LSB 127 - 1: offset 2, one byte back too far.
        Broken{"a copy from before the start",
               {0xE0, 'a', 0xFD},
               100,
               "a copy reaches 1 bytes before the start of the output"},
        // Literal "a", a new offset whose MSB has nine data bits: past the end marker's 256.
        Broken{"an offset beyond the format",
               {0xC0, 'a', 0x55, 0x55, 0x50},
               100,
               "an offset beyond 256"},
        // A literal run whose length has 16 data bits.
        Broken{"a length beyond 16 bits",
               {0x55, 0x55, 0x55, 0x55, 0x80},
               1 << 20,
               "a literal run beyond 65535"}),
    [](const auto& test) { return caseName(test.param.name); });

// Every cut of a stream short of its end marker is refused; none passes for a shorter text.
TEST(Zx0Refused, EveryCutOfAStream) {
  std::vector<uint8_t> text = wordSalad(3000);
  for (const Coding& coding : kCodings) {
    std::vector<uint8_t> stream = coding.compress(text);
    for (size_t size = 0; size < stream.size(); ++size) {
      EXPECT_THROW(coding.decompress(std::span(stream).first(size), text.size()), Zx0Error)
          << coding.name << " " << size;
    }
  }
}

}  // namespace
