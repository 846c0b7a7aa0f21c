#include "cli/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "viewer/facts.h"

namespace {

// Every name of every row `verb` takes, and -h and --help.
std::vector<std::string> namesOf(const VerbRow& verb) {
  std::vector<std::string> names = {std::string(kHelpOption), std::string(kHelpAlias)};
  for (const OptionRow& row : optionTable()) {
    if (!(row.verbs & verb.bit)) continue;
    for (std::string_view name : optionNameList(row)) names.emplace_back(name);
  }
  return names;
}

std::string unknownOption(const VerbRow& verb, std::string typed) {
  // Cuts off "=value" so that the message names the option alone; without a '=' the whole text
  // stays.
  typed = typed.substr(0, typed.find('='));
  std::string message = "unknown option " + typed;
  // A likely misspelling of this verb's own options comes before the search through the other
  // verbs.
  if (std::optional<std::string> near = nearestName(typed, namesOf(verb))) {
    return message + " (did you mean " + *near + "?)";
  }
  VerbSet others = 0;
  for (const OptionRow& row : optionTable()) {
    // The blanks on both sides make this a match of whole names, so "--line" is not found inside
    // "--lines".
    if ((" " + optionNames(row, " ") + " ").find(" " + typed + " ") != std::string::npos) {
      others |= row.verbs;
    }
  }
  if (others == 0) return message;
  // "build, html and extract", as one would say it.
  std::string names = verbNames(others, ", ");
  // Only the last separator is replaced: "build, html, extract" becomes "build, html and extract".
  if (size_t last = names.rfind(", "); last != std::string::npos) names.replace(last, 2, " and ");
  return typed + " is an option of " + names + ", not of " + std::string(verb.name);
}

// The name the user typed for `row`: the last argument that is one of its names.
std::string typedName(const OptionRow& row, const std::vector<std::string>& args) {
  std::string all = " " + optionNames(row, " ") + " ";
  // Searched from the end, so of several spellings the latest is named. A form such as "-oOUT"
  // equals no name and falls back to the row's own.
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
    std::string name = arg->substr(0, arg->find('='));
    if (name.size() > 1 && name[0] == '-' && all.find(" " + name + " ") != std::string::npos) {
      return name;
    }
  }
  return std::string(row.name);
}

constexpr size_t kLongestSearch = 63;  // what the viewer's search field holds

// /TEXT: a text the keyboard can type into the search field.
bool isSearch(const std::string& value) {
  if (value.size() < 2 || value.size() > kLongestSearch + 1 || value[0] != '/') return false;
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// What the viewer's Go to line takes: as many digits as its field holds.
void checkLine(const OptionRow& row, const std::string& value) {
  if (value == "G" || isSearch(value)) return;
  bool digits = !value.empty() && value.size() <= kLineNumberDigits &&
                value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) < 1 || std::stoi(value) > kLastTypedLine) {
    std::string names = row.glued.empty() ? std::string(row.name) + " takes"
                                          : std::string(row.glued) + std::string(row.value) +
                                                " and " + std::string(row.name) + " take";
    throw UsageError(names + " a line number from 1 to " + std::to_string(kLastTypedLine) +
                     ", G or /TEXT, not '" + value + "'");
  }
}

// A tab stop further apart than the screen is wide would leave no second stop to reach.
constexpr int kWidestTabStop = 80;

void checkTabStop(const OptionRow& row, const std::string& value) {
  bool digits = !value.empty() && value.size() <= 2 &&
                value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) < 1 || std::stoi(value) > kWidestTabStop) {
    throw UsageError(std::string(row.name) + " takes a number of columns from 1 to " +
                     std::to_string(kWidestTabStop) + ", not '" + value + "'");
  }
}

// `words` with a space on each side, so that a whole word is found in a list of them. Built
// by appending: GCC 12 at -O3 warns (-Wrestrict, wrongly) of the same concatenated with +.
std::string spaced(std::string_view words) {
  std::string text;
  text.reserve(words.size() + 2);
  text += ' ';
  text += words;
  text += ' ';
  return text;
}

void checkValue(const OptionRow& row, const std::string& value) {
  if (row.kind == ValueKind::command && value.find_first_not_of(" \t") == std::string::npos) {
    throw UsageError(std::string(row.name) + " needs a command");
  }
  if (row.kind == ValueKind::line) checkLine(row, value);
  if (row.kind == ValueKind::tabStop) checkTabStop(row, value);
  if (row.kind != ValueKind::choice) return;
  std::string choices = spaced(row.choices);
  if (value.empty() || value.find(' ') != std::string::npos ||
      choices.find(spaced(value)) == std::string::npos) {
    std::string words(row.choices);
    size_t last = words.rfind(' ');
    if (last != std::string::npos) words.replace(last, 1, " or ");
    throw UsageError(std::string(row.name) + " takes " + words);
  }
}

// Checks the operands' count; a verb that reads standard input without one gets "-" where
// standard input is no terminal, which no one could type a document into.
void checkOperands(const VerbRow& verb, std::vector<std::string>& operands) {
  std::string name(verb.operand);
  if (verb.operands == OperandCount::oneOrMoreOrStandardInput && operands.empty() &&
      !isatty(STDIN_FILENO)) {
    operands.push_back("-");
  }
  if (verb.operands != OperandCount::one) {
    if (operands.empty()) throw UsageError("give a " + name + " or more");
    return;
  }
  if (operands.size() == 1) return;
  std::string message = "give one " + name;
  if (operands.size() > 1) message += " (" + std::to_string(operands.size()) + " were given)";
  throw UsageError(message);
}

void checkRequired(const VerbRow& verb, const ParsedArguments& parsed) {
  for (const OptionRow& row : optionTable()) {
    if ((row.requiredBy & verb.bit) && !parsed.has(row.id)) {
      throw UsageError("give " + std::string(shortestName(row)) + " " + std::string(row.value));
    }
  }
}

// The arguments with each glued value ("+120") written as its option ("--line=120"). After
// "--" every argument is an operand.
std::vector<std::string> unglued(const VerbRow& verb, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  bool operandsOnly = false;
  for (const std::string& arg : args) {
    // Stays true once "--" is seen, so a later "+120" is passed on as an operand.
    operandsOnly = operandsOnly || arg == "--";
    const OptionRow* glued = nullptr;
    for (const OptionRow& row : optionTable()) {
      // The argument must be longer than the prefix, so a lone "+" is left alone.
      if ((row.verbs & verb.bit) && !row.glued.empty() && arg.size() > row.glued.size() &&
          arg.starts_with(row.glued)) {
        glued = &row;
      }
    }
    if (glued == nullptr || operandsOnly) {
      out.push_back(arg);
    } else {
      out.push_back(std::string(glued->name) + "=" + arg.substr(glued->glued.size()));
    }
  }
  return out;
}

// Help counts anywhere before "--", even beside arguments that would be errors, because this runs
// before the parse.
bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == kHelpOption || arg == kHelpAlias) return true;
  }
  return false;
}

// How far apart two names are: letters changed, added, dropped or swapped with a neighbour.
size_t distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`, so the last
  // cell is the answer.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // The three ways to get here: drop a letter of `a`, add one of `b`, or change one, which is
      // free if they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // Two neighbours swapped count as one step, not two changes: "pakc" is 1 away from "pack".
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& candidates) {
  // A text of dashes only has no other character to find; the min then gives an empty name instead
  // of a position out of range.
  std::string_view bare = typed.substr(std::min(typed.find_first_not_of('-'), typed.size()));
  // One step for every three letters, but at least one: "--pck" may be 1 away, "--outptu" 2.
  size_t allowed = std::max<size_t>(1, bare.size() / 3);
  std::optional<std::string> best;
  // One above the limit, so the strict comparison admits the limit itself and keeps the first of
  // equally near names.
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    size_t apart = distance(typed, candidate);
    // Names of two characters, such as "-o", are never suggested, as one change turns any such
    // option into another.
    if (apart < bestDistance && candidate.size() > 2) {
      best = candidate;
      bestDistance = apart;
    }
  }
  return best;
}

namespace {

// What can follow an option's dashes: a word such as "--!" or "- x" is an operand.
bool beginsName(char c) {
  return c != '-' && c != '!' && c != ' ' && c != '\n';
}

// One argument, as an option or an operand. "--name=value" carries its value after the
// equals sign; "-ovalue" carries it after the letter, and after a flag's letter the rest is
// more options: "-qx" is "-q -x".
struct Word {
  std::string name;  // "--output" or "-o"; empty for an operand
  std::string value;
  std::string rest;
};

Word wordOf(const VerbRow& verb, const std::string& arg) {
  if (arg.size() > 2 && arg.starts_with("--") && beginsName(arg[2])) {
    size_t equals = arg.find('=');
    if (equals == std::string::npos) return {arg, "", ""};
    return {arg.substr(0, equals), arg.substr(equals + 1), ""};
  }
  if (arg.size() < 2 || arg[0] != '-' || !beginsName(arg[1])) return {};
  std::string name = arg.substr(0, 2);
  // -5 is a number, an operand, unless some option is named so.
  if (std::isdigit(static_cast<unsigned char>(arg[1])) && !findOption(verb, name)) return {};
  return {name, "", arg.substr(2)};
}

// How often each row was given, and the value it was given last.
struct Given {
  const OptionRow* row;
  int times = 0;
  std::string value;
};

// What a command line holds, word by word, before any of it is checked.
struct Reading {
  std::vector<Given> given;  // one for each row the verb takes
  std::vector<std::string> unknown;
  std::vector<std::string> operands;
};

// One more of `row`, read from `word` and, where its value is not in the word, the next of
// the arguments `pending`.
void takeOption(Given& entry, const Word& word, std::vector<std::string>& pending,
                const std::vector<std::string>& args) {
  const OptionRow& row = *entry.row;
  ++entry.times;
  if (row.kind == ValueKind::none) {
    if (!word.value.empty()) throw UsageError(typedName(row, args) + " takes no value");
    if (!word.rest.empty()) pending.push_back("-" + word.rest);
    return;
  }
  // "--title=" takes the next argument, as "--title" does.
  entry.value = !word.value.empty() ? word.value : word.rest;
  if (!entry.value.empty()) return;
  if (pending.empty()) throw UsageError(typedName(row, args) + " needs a value");
  entry.value = std::move(pending.back());
  pending.pop_back();
}

// A flag given a value and an option without one are said at once, where they stand; the
// faults of the whole line wait until every word is read.
Reading readWords(const VerbRow& verb, const std::vector<std::string>& args) {
  Reading reading;
  for (const OptionRow& row : optionTable()) {
    if (row.verbs & verb.bit) reading.given.push_back({&row, 0, ""});
  }
  // The arguments still to read, the next one last.
  std::vector<std::string> pending(args.rbegin(), args.rend());
  bool operandsOnly = false;
  while (!pending.empty()) {
    std::string arg = std::move(pending.back());
    pending.pop_back();
    Word word = operandsOnly ? Word{} : wordOf(verb, arg);
    const OptionRow* row = word.name.empty() ? nullptr : findOption(verb, word.name);
    if (!operandsOnly && arg == "--") {
      operandsOnly = true;
    } else if (word.name.empty()) {
      reading.operands.push_back(arg);
    } else if (row == nullptr) {
      reading.unknown.push_back(arg);
    } else {
      takeOption(*std::find_if(reading.given.begin(), reading.given.end(),
                               [&](const Given& g) { return g.row == row; }),
                 word, pending, args);
    }
  }
  return reading;
}

}  // namespace

ParsedArguments::ParsedArguments(const VerbRow& verb, const std::vector<std::string>& typed) {
  std::vector<std::string> args = unglued(verb, typed);
  if (asksForHelp(args)) {
    helpAsked_ = true;
    return;
  }
  take(verb, args);
  checkOperands(verb, operands_);
  checkRequired(verb, *this);
}

// Of the faults of the whole line, an option given twice is said first, then an unknown
// option, then a value that is not one the option takes.
void ParsedArguments::take(const VerbRow& verb, const std::vector<std::string>& args) {
  Reading reading = readWords(verb, args);
  for (const Given& entry : reading.given) {
    if (entry.times > 1) throw UsageError(typedName(*entry.row, args) + " is given twice");
  }
  if (!reading.unknown.empty()) throw UsageError(unknownOption(verb, reading.unknown.front()));
  for (const Given& entry : reading.given) {
    if (entry.times == 0) continue;
    if (entry.row->kind != ValueKind::none) checkValue(*entry.row, entry.value);
    given_[static_cast<size_t>(entry.row->id)] = entry.value;
  }
  operands_ = std::move(reading.operands);
}
