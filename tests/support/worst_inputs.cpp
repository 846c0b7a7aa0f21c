/*
 * Builds byte sequences that repeat one costly pattern until a size limit is reached, and labels
 * each with a name, a file name and, where needed, a character set. The pattern comes from a head,
 * a repeated unit and a tail, which one helper joins; the art with a trailing record adds its own
 * bytes behind that. The art cases come first in the list, the text cases after them.
 */
#include "tests/support/worst_inputs.h"

#include <algorithm>

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// `head`, then `unit` over and over, then `tail`, in at most `limit` bytes.
std::vector<uint8_t> filled(size_t limit, const std::string& head, const std::string& unit,
                            const std::string& tail = "") {
  std::string text = head;
  // The min keeps the unsigned subtraction from wrapping when head and tail alone reach the limit;
  // no unit is added then. Only whole units go in, so a sequence is never cut: with a limit of 10,
  // a head of 2, a unit of 3 and a tail of 1, room is 7, two units fit and the result has 9 bytes.
  // The unit must not be empty, since its size is the divisor.
  size_t room = limit - std::min(limit, head.size() + tail.size());
  for (size_t k = 0; k < room / unit.size(); ++k) text += unit;
  return bytesOf(text + tail);
}

// Line ends as far down as they go, behind a record that says the art has 65,535 rows.
std::vector<uint8_t> tallRecord(size_t limit) {
  // A SAUCE record is 128 bytes long: 7 + 83 here, then 10, 4, 2 and 22. The explicit lengths keep
  // the NUL bytes, at which a plain literal would end. In the ten bytes, 50 00 is a width of 80
  // and FF FF the 65,535 rows, both low byte first.
  std::string record = "SAUCE00" + std::string(83, ' ');
  record += std::string("\x00\x00\x00\x00\x01\x01\x50\x00\xFF\xFF", 10);
  record += std::string(4, '\0') + std::string("\x00\x00", 2) + std::string(22, '\0');
  // The 1 is for the 0x1A between art and record. The limit must be at least 129 or this
  // subtraction wraps. With 1,000, the art gets 871 bytes: the A and 435 line ends.
  std::vector<uint8_t> art = filled(limit - record.size() - 1, "A", "\r\n");
  art.push_back(0x1A);
  art.insert(art.end(), record.begin(), record.end());
  return art;
}

WorstInput art(std::string name, std::vector<uint8_t> bytes) {
  return {std::move(name), "art.ans", std::nullopt, std::move(bytes)};
}

WorstInput text(std::string name, std::vector<uint8_t> bytes,
                std::optional<std::string> characterSet = std::nullopt) {
  return {std::move(name), "text.txt", std::move(characterSet), std::move(bytes)};
}

void addArt(std::vector<WorstInput>& cases, size_t limit) {
  cases.push_back(
      art("tabs at the right edge with wrap off", filled(limit, "\x1b[?7l\x1b[80G", "\t")));
  cases.push_back(art("far moves down and clears", filled(limit, "", "\x1b[29999BX\x1b[2J")));
  cases.push_back(art("clears of a row far down", filled(limit, "", "\x1b[29999B\x1b[K\x1b[2J")));
  cases.push_back(art("moves below the last row", filled(limit, "", "\x1b[99999BX")));
  cases.push_back(
      art("moves down and up the whole canvas", filled(limit, "", "\x1b[29999BX\x1b[29999AY")));
  cases.push_back(art("saves and restores across clears",
                      filled(limit, "", "\x1b[29999B\x1b[s\x1b[2J\x1b[uX")));
  // The head and tail make this a single sequence: at a limit of 100, 47 parameters stand before
  // the final 31.
  cases.push_back(art("one long colour sequence", filled(limit, "\x1b[", "1;", "31mX")));
  cases.push_back(art("one long sequence of unknown codes", filled(limit, "\x1b[", "99;", "99mX")));
  cases.push_back(art("one sequence without its final letter", filled(limit, "\x1b[", "9")));
  cases.push_back(art("one sequence of empty parameters", filled(limit, "\x1b[", ";", "HX")));
  cases.push_back(
      art("many sequences the driver does not carry out", filled(limit, "", "\x1b[4m")));
  cases.push_back(art("many colours beyond the 16", filled(limit, "", "\x1b[38;5;200m")));
  cases.push_back(art("many escapes without a bracket", filled(limit, "", "\x1b")));
  cases.push_back(art("many bells", filled(limit, "", "\x07")));
  cases.push_back(art("one long line that wraps", filled(limit, "", "A")));
  cases.push_back(art("a colour change in every cell", filled(limit, "", "\x1b[31mA\x1b[32mB")));
  cases.push_back(art("line ends behind a record of 65,535 rows", tallRecord(limit)));
}

void addText(std::vector<WorstInput>& cases, size_t limit) {
  cases.push_back(text("one long line", filled(limit, "", "x")));
  cases.push_back(text("many empty lines", filled(limit, "", "\n")));
  cases.push_back(text("many short lines", filled(limit, "", "x\n")));
  cases.push_back(text("many colour changes", filled(limit, "", "~1fx~2e")));
  cases.push_back(text("many tildes", filled(limit, "", "~")));
  cases.push_back(text("many bookmarks of one key", filled(limit, "", "~#1\n")));
  cases.push_back(text("many tabs", filled(limit, "", "\t")));
  cases.push_back(text("one run of bytes that are no UTF-8", filled(limit, "", "\xFF")));
  // The literal is in two pieces because a hex escape takes every hex digit that follows, and the
  // a would be read as part of it.
  cases.push_back(text("many bytes that are no UTF-8", filled(limit, "",
                                                              "\xFF"
                                                              "a")));
  cases.push_back(text("many Latin-1 words", filled(limit, "", "caf\xE9 ")));
  cases.push_back(text("many characters code page 437 lacks", filled(limit, "", "\xE2\x98\x83")));
  cases.push_back(text("text behind a 0x1A byte", filled(limit, "\x1a", "x\n")));
  // FF FE is the little-endian byte order mark, and the length of 2 keeps the NUL that is the high
  // byte of each x.
  cases.push_back(text("UTF-16", filled(limit, "\xFF\xFE", std::string("x\0", 2)), "UTF-16"));
  cases.push_back(
      text("many bytes Windows-1252 lacks", filled(limit, "", "a\x81"), "WINDOWS-1252"));
}

}  // namespace

std::vector<WorstInput> worstInputs(size_t limit) {
  std::vector<WorstInput> cases;
  addArt(cases, limit);
  addText(cases, limit);
  return cases;
}
