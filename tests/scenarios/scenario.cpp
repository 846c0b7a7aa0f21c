/*
 * Reads a scenario file into a Scenario, builds the executable of its document, and compares what
 * a run left on the screen and the drive with what the file expects, or writes it back as the new
 * expectation. readScenario comes first; its result goes to scenarioExecutable for the program to
 * run, then to compareScreen and compareDrive, where an empty string means a match, or to
 * formatScenario. What formatScenario writes is the notation readScenario parses, so a change to
 * one side needs the same change on the other. Mismatches come back as text, not as exceptions.
 */
#include "tests/scenarios/scenario.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "cli/document_input.h"
#include "converter/open_document.h"
#include "platform/host/screen_text.h"

namespace {

constexpr char kBar = '|';

std::runtime_error formatError(const std::string& path, int line, const std::string& what) {
  return std::runtime_error(path + ":" + std::to_string(line) + ": " + what);
}

// Searching backwards from position 0 can only match at position 0, so the rest of the line is not
// scanned.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The text between the bars of a screen or attribute row.
std::string barred(const std::string& path, int number, const std::string& line) {
  // The size check refuses a lone "|", which would otherwise count as both its first and its last
  // bar; "||" passes as an empty row. The row's length is not checked here: 80 glyphs in UTF-8 can
  // take more than 80 bytes.
  if (line.size() < 2 || line.front() != kBar || line.back() != kBar) {
    throw formatError(path, number, "a row must stand between two '|'");
  }
  return line.substr(1, line.size() - 2);
}

std::vector<std::pair<char, uint8_t>> parseLegend(const std::string& path, int number,
                                                  const std::string& text) {
  std::vector<std::pair<char, uint8_t>> legend;
  std::istringstream in(text);
  for (std::string entry; in >> entry;) {
    // Entries are split at white space, so a blank cannot serve as a legend letter. "b=1F" has
    // four characters and gives the pair 'b', 0x1F.
    if (entry.size() != 4 || entry[1] != '=') throw formatError(path, number, "legend: X=HH");
    legend.emplace_back(entry[0], static_cast<uint8_t>(std::stoi(entry.substr(2), nullptr, 16)));
  }
  return legend;
}

// A letter for each attribute the screen uses: fixed ones for the common attributes, then
// letters in the order the attributes first appear.
std::map<uint8_t, char> makeLegend(const CellScreen& screen) {
  // The three fixed letters are left out of the spare ones below, so two attributes never share a
  // letter.
  const std::map<uint8_t, char> fixed{{0x07, '.'}, {0x0F, 'W'}, {0x70, 'F'}};
  std::string spare = "abcdeghijklmnopqrstuvwxyzABCDEGHIJKLMNOPQRSTUVXYZ0123456789";
  size_t next = 0;
  std::map<uint8_t, char> legend;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      uint8_t attribute = screen.cell(row, column).attribute;
      if (legend.count(attribute) != 0) continue;
      auto known = fixed.find(attribute);
      // A screen that shows 07, 1F, 70 and 2E in that order gets '.', 'a', 'F' and 'b': fixed
      // letters use up no spare one. There are 60 spare letters, and at() throws std::out_of_range
      // when a screen needs one more.
      legend[attribute] = known != fixed.end() ? known->second : spare.at(next++);
    }
  }
  return legend;
}

std::string hex(uint8_t value) {
  // Two digits and the terminating zero; a byte never needs more than FF.
  char text[3];
  snprintf(text, sizeof text, "%02X", value);
  return text;
}

using Bytes = std::vector<uint8_t>;

// Bytes between double quotes, as the file writes them.
std::string quoted(const Bytes& bytes) {
  std::string text = "\"";
  for (uint8_t byte : bytes) {
    if (byte == '\r') {
      text += "\\r";
    } else if (byte == '\n') {
      text += "\\n";
    } else if (byte == '\t') {
      text += "\\t";
    } else if (byte == '\\' || byte == '"') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x7E) {
      text += static_cast<char>(byte);
    } else {
      // There are exactly two digits, and unquoted reads exactly two, so a digit that follows as
      // text stays apart: byte 1F and then '2' is written \x1F2.
      text += "\\x" + hex(byte);
    }
  }
  return text + "\"";
}

// The value of a hexadecimal digit in either case, or -1 for any other character, which unquoted
// takes as a malformed escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of `text`, a quoted string as `quoted` writes it; nothing when it is not one.
std::optional<Bytes> unquoted(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  Bytes bytes;
  // The bound leaves out the closing quote, so a quote met inside the loop is an unescaped one and
  // refuses the string.
  for (size_t k = 1; k + 1 < text.size(); ++k) {
    char c = text[k];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      bytes.push_back(static_cast<uint8_t>(c));
      continue;
    }
    // Steps on to the character after the backslash. If that is the closing quote, the string has
    // no end of its own and is refused, as in "abc\".
    if (++k + 1 >= text.size()) return std::nullopt;
    switch (text[k]) {
      case 'r':
        bytes.push_back('\r');
        break;
      case 'n':
        bytes.push_back('\n');
        break;
      case 't':
        bytes.push_back('\t');
        break;
      case '\\':
      case '"':
        bytes.push_back(static_cast<uint8_t>(text[k]));
        break;
      case 'x': {
        // The low digit is looked up only after a good high one, which keeps the index within the
        // text. For \x1B, high is 1 and low is 11, which gives 1 << 4 | 11 = 27.
        int high = k + 2 < text.size() ? hexDigit(text[k + 1]) : -1;
        int low = high >= 0 ? hexDigit(text[k + 2]) : -1;
        if (low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        // Skips the two digits; the loop's own step then passes the last of them.
        k += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return bytes;
}

// "NAME "bytes"" into the map, each name once.
void parseFile(const std::string& path, int number, const std::string& text,
               std::map<std::string, Bytes>& files) {
  // The first space ends the name, so a name cannot hold one, while the quoted bytes may.
  size_t space = text.find(' ');
  std::optional<Bytes> bytes =
      space == std::string::npos ? std::nullopt : unquoted(text.substr(space + 1));
  if (space == 0 || !bytes) throw formatError(path, number, "a file is NAME \"bytes\"");
  // emplace leaves an existing entry alone and reports false, which is how a repeated name is
  // found. Each kind of line has its own map, so one name may stand both before and after the run.
  if (!files.emplace(text.substr(0, space), *bytes).second) {
    throw formatError(path, number, "the file " + text.substr(0, space) + " is named twice");
  }
}

void formatFiles(std::ostringstream& out, const std::string& label,
                 const std::map<std::string, Bytes>& files) {
  for (const auto& [name, bytes] : files) out << label << name << " " << quoted(bytes) << "\n";
}

// What differs between the expected files and those found, by name.
void compareFiles(std::ostringstream& report, const std::string& what,
                  const std::map<std::string, Bytes>& expected,
                  const std::map<std::string, Bytes>& actual) {
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      report << what << " " << name << " is missing\n";
    } else if (found->second != bytes) {
      report << what << " " << name << "\n  expected " << quoted(bytes) << "\n  actual   "
             << quoted(found->second) << "\n";
    }
  }
  // The second pass finds names that only the run produced, which the pass over the expected files
  // cannot see.
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) {
      report << what << " " << name << " is there, unexpected: " << quoted(bytes) << "\n";
    }
  }
}

}  // namespace

// Takes one line at a time by its prefix. Repeated build, file and comment lines add up, while a
// later document, keys, legend or cursor line replaces the earlier one. A scenario without a
// screen or cursor is accepted here, and compareScreen reports it as incomplete.
Scenario readScenario(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  Scenario s;
  s.path = path;
  // Where barred rows go: null until a "screen:" or "attributes:" line, so a row before either is
  // refused as an unexpected line.
  std::vector<std::string>* rows = nullptr;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (rows != nullptr && !line.empty() && line.front() == kBar) {
      rows->push_back(barred(path, number, line));
    } else if (startsWith(line, "#")) {
      s.comment.push_back(line.size() > 2 ? line.substr(2) : "");
    } else if (startsWith(line, "document: ")) {
      s.document = line.substr(10);
    } else if (startsWith(line, "build: ")) {
      std::istringstream words(line.substr(7));
      for (std::string word; words >> word;) s.build.push_back(word);
    } else if (startsWith(line, "file before: ")) {
      parseFile(path, number, line.substr(13), s.filesBefore);
    } else if (startsWith(line, "create refused: ")) {
      s.createRefused.push_back(line.substr(16));
    } else if (startsWith(line, "file after: ")) {
      parseFile(path, number, line.substr(12), s.filesAfter);
    } else if (startsWith(line, "printed: ")) {
      parseFile(path, number, line.substr(9), s.printed);
    } else if (startsWith(line, "keys:")) {
      // The prefix has no blank because formatScenario writes a bare "keys:" for an empty script.
      // Both "keys:" and "keys: " give an empty string.
      s.keys = line.size() > 6 ? line.substr(6) : "";
    } else if (line == "screen:") {
      rows = &s.screen;
    } else if (line == "attributes:") {
      rows = &s.attributes;
    } else if (startsWith(line, "legend: ")) {
      s.legend = parseLegend(path, number, line.substr(8));
    } else if (startsWith(line, "cursor: ")) {
      std::istringstream(line.substr(8)) >> s.cursorRow >> s.cursorColumn;
    } else if (!line.empty()) {
      throw formatError(path, number, "unexpected line '" + line + "'");
    }
  }
  if (s.document.empty()) throw formatError(path, 1, "no document: line");
  return s;
}

std::string formatScenario(const Scenario& scenario, const CellScreen& screen,
                           const DriveContents& drive) {
  std::ostringstream out;
  for (const std::string& line : scenario.comment) out << "# " << line << "\n";
  out << "document: " << scenario.document << "\n";
  if (!scenario.build.empty()) {
    out << "build:";
    for (const std::string& option : scenario.build) out << " " << option;
    out << "\n";
  }
  formatFiles(out, "file before: ", scenario.filesBefore);
  for (const std::string& name : scenario.createRefused) out << "create refused: " << name << "\n";
  out << "keys:" << (scenario.keys.empty() ? "" : " ") << scenario.keys << "\n";
  out << "screen:\n";
  for (int row = 0; row < CellScreen::kRows; ++row) {
    out << kBar << screenRowText(screen, row) << kBar << "\n";
  }
  // Made from the same cells that the loop below prints, so each lookup there finds its letter and
  // adds no entry.
  std::map<uint8_t, char> legend = makeLegend(screen);
  out << "attributes:\n";
  for (int row = 0; row < CellScreen::kRows; ++row) {
    out << kBar;
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      out << legend[screen.cell(row, column).attribute];
    }
    out << kBar << "\n";
  }
  out << "legend:";
  for (auto [attribute, letter] : legend) out << " " << letter << "=" << hex(attribute);
  out << "\n";
  out << "cursor: " << int{screen.cursor().row} << " " << int{screen.cursor().column} << "\n";
  // The maps are sorted by name, so the same drive is written the same way on each run.
  formatFiles(out, "file after: ", drive.files);
  formatFiles(out, "printed: ", drive.printed);
  return out.str();
}

std::string compareScreen(const Scenario& s, const CellScreen& screen) {
  std::ostringstream report;
  // Must come before the loops, which index the rows without a check. A cursorRow below 0 is the
  // default that stays when the file has no cursor line.
  if (s.screen.size() != 25 || s.attributes.size() != 25 || s.cursorRow < 0) {
    return s.path +
           ": the expectation is incomplete (25 screen rows, 25 attribute rows and "
           "a cursor are needed)";
  }
  std::map<char, uint8_t> legend(s.legend.begin(), s.legend.end());
  for (int row = 0; row < CellScreen::kRows; ++row) {
    std::string text = screenRowText(screen, row);
    if (text != s.screen[row]) {
      report << "row " << row << " text\n  expected |" << s.screen[row] << "|\n  actual   |" << text
             << "|\n";
    }
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      // A row that is too short reads as '?' from its end on, which is reported as a difference
      // unless the legend defines that letter.
      char letter =
          column < static_cast<int>(s.attributes[row].size()) ? s.attributes[row][column] : '?';
      uint8_t actual = screen.cell(row, column).attribute;
      // Attributes are compared by value, so a file may use other letters than makeLegend would.
      // The count comes first because indexing the map with an unknown letter would add it as 00
      // and let it match a cell of that attribute.
      if (legend.count(letter) == 0 || legend[letter] != actual) {
        report << "row " << row << " column " << column << ": attribute " << hex(actual)
               << ", expected '" << letter << "'\n";
      }
    }
  }
  if (screen.cursor().row != s.cursorRow || screen.cursor().column != s.cursorColumn) {
    report << "cursor at " << int{screen.cursor().row} << " " << int{screen.cursor().column}
           << ", expected " << s.cursorRow << " " << s.cursorColumn << "\n";
  }
  return report.str();
}

std::string compareDrive(const Scenario& scenario, const DriveContents& drive) {
  std::ostringstream report;
  compareFiles(report, "file", scenario.filesAfter, drive.files);
  compareFiles(report, "printer", scenario.printed, drive.printed);
  return report.str();
}

namespace {

// Turns the words of the build line into options. An unknown word throws, so a misspelt option
// cannot pass for a default build.
DocumentOptions buildOptions(const Scenario& scenario) {
  DocumentOptions options;
  for (const std::string& option : scenario.build) {
    if (option == "--steady-colours") {
      options.steadyColours = true;
    } else if (option == "--plain") {
      options.plain = true;
    } else if (option == "--ansi") {
      options.ansi = true;
    } else if (option == "--bright-backgrounds") {
      options.brightBackgrounds = true;
    } else {
      throw std::runtime_error(scenario.path + ": no such build option " + option);
    }
  }
  return options;
}

}  // namespace

std::vector<uint8_t> scenarioExecutable(const Scenario& scenario, const std::string& fixtures,
                                        bool large) {
  std::filesystem::path document = std::filesystem::path(fixtures) / scenario.document;
  std::vector<uint8_t> text = readDocumentFile(document.string());
  DocumentOptions options = buildOptions(scenario);
  // The layout comes from the caller, not from a build word, so one scenario can be built in both
  // layouts with otherwise equal options.
  options.large = large;
  return openDocument(text, document.filename().string(), options, Opening::build).executable;
}
