/*
 * Turns a seed into a title, a document and a key script by drawing the decisions from one stream
 * of choices. The lines are made and trimmed before the commands, because line numbers and search
 * texts are drawn from them. A script item holds its text together with the keys parsed from that
 * text, so items can be removed without the two falling out of step. Adding or moving a draw
 * changes what later draws give for the same seed.
 */
#include "tests/campaign/generator.h"

#include <algorithm>

#include "converter/builder.h"
#include "platform/host/key_script.h"

namespace {

// The document and the search prompts share these words, so a search for one can find something.
const std::vector<std::string> kWords = {"alpha", "Beta", "GAMMA", "delta", "note",  "Line",
                                         "x",     "zz",   "end",   "the",   "TheEnd"};

// `first` and `rest` one after the other, built by appending: GCC 12 misreads a literal plus
// a string, inlined at -O3, as overlapping copies.
std::string appended(std::string first, std::initializer_list<std::string> rest) {
  for (const std::string& part : rest) first += part;
  return first;
}

std::string hexDigit(Choices& c) {
  return std::string(1, "0123456789abcdefABCDEF"[c.below(22)]);
}

// A piece of a line: words, markup of every kind, and bytes a plain text rarely holds.
std::string piece(Choices& c) {
  // Six of the 14 outcomes are plain words. Every piece has at least one byte, which randomLine
  // needs for its loop to end.
  switch (c.below(14)) {
    case 0:
      return appended("~", {hexDigit(c), hexDigit(c)});  // a colour escape
    case 1:
      return "~~";
    case 2:
      return appended("~#", {std::string(1, "1234567890x~#"[c.below(13)])});  // a marker
    case 3:
      return appended("~", {hexDigit(c), std::string(1, "gz #~"[c.below(5)])});  // broken
    case 4:
      return "~";
    case 5:
      return std::string(1, static_cast<char>(c.between(0x80, 0xFF)));
    case 6: {
      char control = static_cast<char>(c.below(0x20));
      // storedText ends lines with CR LF, so a CR or LF inside a line would split it. 0x1A stands
      // in for both and so comes up for three of the 32 values: 10, 13 and 26.
      return control == '\r' || control == '\n' ? std::string("\x1A") : std::string(1, control);
    }
    case 7:
      return std::string(c.between(1, 30), ' ');
    default:
      return c.pick(kWords) + (c.percent(50) ? " " : "");
  }
}

size_t lineLength(Choices& c) {
  switch (c.below(10)) {
    case 0:
      return 0;
    case 1:
      // These lengths lie just below, at and just above a row of 80 columns.
      return c.between(79, 81);
    case 2:
      return c.between(100, 1500);  // beyond what Right can reach, sometimes
    case 3:
      return c.percent(10) ? c.between(1500, 4000) : c.between(1, 10);
    default:
      return c.between(1, 79);
  }
}

std::string randomLine(Choices& c) {
  size_t length = lineLength(c);
  std::string line;
  while (line.size() < length) line += piece(c);
  // The last piece usually overshoots and is cut, which can leave markup unfinished: for length 3,
  // \"zz\" and \"~4F\" become \"zz~\".
  line.resize(length);
  return line;
}

size_t lineCount(Choices& c) {
  static const std::vector<size_t> kEdges = {0, 1, 2, 22, 23, 24, 25, 26, 45, 46, 47};
  switch (c.below(5)) {
    case 0:
      return c.pick(kEdges);
    case 1:
      return c.between(100, 2000);
    default:
      return c.between(1, 60);
  }
}

// Lines of 3 and 0 bytes count as 2 + 7 + 4 = 13. The padding that executableOf may run into is
// not counted here.
size_t storedSize(const std::vector<std::string>& lines) {
  size_t size = 2;  // the sentinel
  for (const std::string& line : lines) size += line.size() + 4;
  return size;
}

// Fills the document up to a few bytes short of what fits, or a few past, trimmed back.
void nearTheLimit(Choices& c, std::vector<std::string>& lines) {
  size_t target = documentCapacity() - c.below(8);
  // Stops when not even an empty line, which costs 4, fits any more. With a target of 1000 and 980
  // used, the room is 16, and a longer line is cut to that. The document ends 0 to 3 bytes below
  // the target.
  while (storedSize(lines) + 4 <= target) {
    size_t room = target - storedSize(lines) - 4;
    std::string line = randomLine(c);
    if (line.size() > room) line.resize(room);
    lines.push_back(line);
  }
}

void fitTheExecutable(std::vector<std::string>& lines) {
  while (storedSize(lines) > documentCapacity()) {
    std::string& last = lines.back();
    size_t excess = storedSize(lines) - documentCapacity();
    // With an excess of 10, a last line of 25 bytes is cut to 15 and the document fits. One of 6
    // bytes is dropped whole, which frees its 4 extra bytes too, again 10 in all.
    if (last.size() > excess) {
      last.resize(last.size() - excess);
    } else {
      lines.pop_back();
    }
  }
}

// Three presses of Up become the text Up*3; a single press has no suffix.
ScriptItem named(const std::string& name, int repeat = 1) {
  std::string text = repeat > 1 ? name + "*" + std::to_string(repeat) : name;
  return {text, parseKeyScript(text)};
}

ScriptItem typed(const std::string& text) {
  std::string quoted = "\"";
  // A quote or backslash gets a backslash before it, so that it does not end the quoted text or
  // change the character behind it.
  for (char ch : text)
    quoted += ch == '"' || ch == '\\' ? std::string("\\") + ch : std::string(1, ch);
  quoted += "\"";
  return {quoted, parseKeyScript(quoted)};
}

// The keys inside a prompt: text and the editing keys, then Enter or Esc (or nothing, so
// that the script ends with the prompt open).
void promptKeys(Choices& c, std::vector<ScriptItem>& script, const std::string& text) {
  script.push_back(typed(text));
  static const std::vector<std::string> kEditing = {"Left",      "Right", "Home", "End", "Del",
                                                    "Backspace", "Ins",   "Tab",  "F1",  "Up"};
  for (uint64_t k = c.below(4); k > 0; --k) {
    if (c.percent(60)) {
      script.push_back(named(c.pick(kEditing), static_cast<int>(c.between(1, 3))));
    } else {
      script.push_back(typed(c.pick(kWords).substr(0, c.between(1, 3))));
    }
  }
  // Seven in ten prompts end with Enter and two with Esc. After the tenth, the keys of a following
  // command come straight behind the prompt's own.
  uint64_t end = c.below(10);
  if (end < 7) script.push_back(named("Enter"));
  if (end == 7 || end == 8) script.push_back(named("Esc"));
}

std::string searchText(Choices& c, const std::vector<std::string>& lines) {
  if (!lines.empty() && c.percent(50)) {
    const std::string& line = lines[c.below(lines.size())];
    if (!line.empty()) {
      size_t from = c.below(line.size());
      std::string text = line.substr(from, c.between(1, 6));
      std::string printable;
      for (char ch : text) {
        // Bytes from 0x80 up fail whether char is signed or not: negative values fail the first
        // test, large ones the second. Dropping bytes from the middle joins their neighbours, so
        // the result need not occur in the document.
        if (ch >= 0x20 && ch < 0x7F) printable += ch;
      }
      if (!printable.empty()) return printable;
    }
  }
  return c.percent(10) ? "" : c.pick(kWords);
}

// Names of files and printers, and names as DOS takes them: trailing blanks, wildcards and
// other bytes DOS refuses, devices, directories.
std::string fileName(Choices& c) {
  static const std::vector<std::string> kNames = {
      "OUT.TXT",  "out.txt", "A",    "DOC.TXT", "LPT1", "LPT2",     "x.y.z",   "NUL",
      "OUT.TXT ", "lpt1  ",  " ",    "*.TXT",   "A?B",  "a|b",      "nul.txt", "CON",
      "COM1:",    "..",      "LPT3", "prn.txt", "A B",  "DOC.TXT  "};
  return c.pick(kNames);
}

// Mostly one press, sometimes a few, now and then many: each key costs the emulator a page.
int repeat(Choices& c) {
  uint64_t kind = c.below(100);
  if (kind < 3) return static_cast<int>(c.between(10, 60));
  if (kind < 25) return static_cast<int>(c.between(2, 5));
  return 1;
}

void addCommand(Choices& c, CampaignCase& k) {
  static const std::vector<std::string> kMoves = {"Up",   "Down", "PgUp", "PgDn", "Left", "Right",
                                                  "Home", "End",  "Num8", "Num2", "Num9", "Num3",
                                                  "Num4", "Num6", "Num7", "Num1"};
  static const std::vector<std::string> kIgnored = {
      "a", "Tab", "Space", "Enter", "Ins", "Del", "Shift+F1", "Ctrl+Left", "0x0000", "0xFFFF"};
  // Eleven of the 20 outcomes are moves, so most commands scroll or jump between the rarer prompts
  // and keys.
  switch (c.below(20)) {
    case 0:
    case 1:
      k.script.push_back(named("N"));
      // For 10 lines this mostly draws 0 to 12, which takes in zero and numbers past the end; one
      // time in five it draws up to 9999. An empty document still gives 0 to 2.
      promptKeys(c, k.script, std::to_string(c.below(c.percent(80) ? k.lines.size() + 3 : 10000)));
      return;
    case 2:
    case 3:
      k.script.push_back(named("F"));
      promptKeys(c, k.script, searchText(c, k.lines));
      return;
    case 4:
      k.script.push_back(named("C", static_cast<int>(c.between(1, 2))));
      return;
    case 5:
    case 6:
      k.script.push_back(named(appended("F", {std::to_string(c.between(1, 10))})));
      return;
    case 7:
      k.script.push_back(named("T"));
      promptKeys(c, k.script, fileName(c));
      return;
    case 8:
      k.script.push_back(named(c.pick(kIgnored)));
      return;
    default:
      k.script.push_back(named(c.pick(kMoves), repeat(c)));
  }
}

}  // namespace

std::vector<uint8_t> CampaignCase::storedText() const {
  std::vector<uint8_t> text;
  for (const std::string& line : lines) {
    text.insert(text.end(), line.begin(), line.end());
    text.insert(text.end(), {'\r', '\n'});
  }
  return text;
}

std::vector<uint16_t> CampaignCase::keys() const {
  std::vector<uint16_t> all;
  for (const ScriptItem& item : script) all.insert(all.end(), item.keys.begin(), item.keys.end());
  return all;
}

std::string CampaignCase::scriptText() const {
  std::string text;
  // Items are joined by single blanks, as in N \"12\" Enter, with none in front of the first.
  for (const ScriptItem& item : script) text += (text.empty() ? "" : " ") + item.text;
  return text;
}

CampaignCase makeCase(uint64_t seed) {
  Choices c(seed);
  CampaignCase k;
  k.seed = seed;
  static const std::vector<std::string> kTitles = {"", "T", "Campaign", std::string(80, 'W'),
                                                   "A title with spaces"};
  k.title = c.pick(kTitles);
  if (c.percent(5)) {
    nearTheLimit(c, k.lines);
  } else {
    for (size_t n = lineCount(c); n > 0; --n) k.lines.push_back(randomLine(c));
  }
  // Needed for the ordinary branch as well, since 2000 lines of random length can exceed the
  // capacity. It comes before the commands so that they draw on the lines that remain.
  fitTheExecutable(k.lines);
  for (uint64_t n = c.between(1, 20); n > 0; --n) addCommand(c, k);
  if (c.percent(20)) k.script.push_back(named("Esc"));
  return k;
}
