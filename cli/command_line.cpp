#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>

#include "viewer/facts.h"

namespace {

// The names a user may type for a row, as CLI11 takes them: "-o,--output".
std::string cliNames(const OptionRow& row) {
  return optionNames(row, ",");
}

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
  typed = typed.substr(0, typed.find('='));
  std::string message = "unknown option " + typed;
  if (std::optional<std::string> near = nearestName(typed, namesOf(verb))) {
    return message + " (did you mean " + *near + "?)";
  }
  VerbSet others = 0;
  for (const OptionRow& row : optionTable()) {
    if ((" " + optionNames(row, " ") + " ").find(" " + typed + " ") != std::string::npos) {
      others |= row.verbs;
    }
  }
  if (others == 0) return message;
  // "build, html and extract", as one would say it.
  std::string names = verbNames(others, ", ");
  if (size_t last = names.rfind(", "); last != std::string::npos) names.replace(last, 2, " and ");
  return typed + " is an option of " + names + ", not of " + std::string(verb.name);
}

// The name the user typed for `row`: the last argument that is one of its names.
std::string typedName(const OptionRow& row, const std::vector<std::string>& args) {
  std::string all = " " + optionNames(row, " ") + " ";
  for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
    std::string name = arg->substr(0, arg->find('='));
    if (name.size() > 1 && name[0] == '-' && all.find(" " + name + " ") != std::string::npos) {
      return name;
    }
  }
  return std::string(row.name);
}

// CLI11's words for a value missing, an option given twice or a flag given a value, in ours.
UsageError mismatch(const VerbRow& verb, const std::vector<std::string>& args,
                    const std::string& what) {
  for (const OptionRow& row : optionTable()) {
    if (!(row.verbs & verb.bit)) continue;
    std::string bare(row.name.substr(2));
    if (what.rfind(std::string(row.name) + ":", 0) != 0 && what.rfind(bare + " ", 0) != 0) {
      continue;
    }
    std::string name = typedName(row, args);
    if (what.find("missing") != std::string::npos) return UsageError(name + " needs a value");
    if (what.find("flag override") != std::string::npos) {
      return UsageError(name + " takes no value");
    }
    return UsageError(name + " is given twice");
  }
  return UsageError(what);
}

// What the viewer's Go to line takes: as many digits as its field holds.
void checkLine(const OptionRow& row, const std::string& value) {
  bool digits = !value.empty() && value.size() <= kLineNumberDigits &&
                value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) < 1 || std::stoi(value) > kLastTypedLine) {
    std::string names = row.glued.empty() ? std::string(row.name) + " takes"
                                          : std::string(row.glued) + std::string(row.value) +
                                                " and " + std::string(row.name) + " take";
    throw UsageError(names + " a line number from 1 to " + std::to_string(kLastTypedLine) +
                     ", not '" + value + "'");
  }
}

void checkValue(const OptionRow& row, const std::string& value) {
  if (row.kind == ValueKind::command && value.find_first_not_of(" \t") == std::string::npos) {
    throw UsageError(std::string(row.name) + " needs a command");
  }
  if (row.kind == ValueKind::line) checkLine(row, value);
  if (row.kind != ValueKind::choice) return;
  std::string choices = " " + std::string(row.choices) + " ";
  if (value.empty() || value.find(' ') != std::string::npos ||
      choices.find(" " + value + " ") == std::string::npos) {
    std::string words(row.choices);
    size_t last = words.rfind(' ');
    if (last != std::string::npos) words.replace(last, 1, " or ");
    throw UsageError(std::string(row.name) + " takes " + words);
  }
}

void checkOperands(const VerbRow& verb, const std::vector<std::string>& operands) {
  std::string name(verb.operand);
  if (verb.operands == OperandCount::oneOrMore) {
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
    if ((row.requiredBy & verb.bit) && !parsed.has(row.name)) {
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
    operandsOnly = operandsOnly || arg == "--";
    const OptionRow* glued = nullptr;
    for (const OptionRow& row : optionTable()) {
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

bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == kHelpOption || arg == kHelpAlias) return true;
  }
  return false;
}

// How far apart two names are: letters changed, added, dropped or swapped with a neighbour.
size_t distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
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
  std::string_view bare = typed.substr(std::min(typed.find_first_not_of('-'), typed.size()));
  size_t allowed = std::max<size_t>(1, bare.size() / 3);
  std::optional<std::string> best;
  size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    size_t apart = distance(typed, candidate);
    if (apart < bestDistance && candidate.size() > 2) {
      best = candidate;
      bestDistance = apart;
    }
  }
  return best;
}

ParsedArguments::ParsedArguments(const VerbRow& verb, const std::vector<std::string>& typed) {
  std::vector<std::string> args = unglued(verb, typed);
  if (asksForHelp(args)) {
    helpAsked_ = true;
    return;
  }
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  std::vector<std::pair<const OptionRow*, CLI::Option*>> options;
  for (const OptionRow& row : optionTable()) {
    if (!(row.verbs & verb.bit)) continue;
    CLI::Option* option = row.kind == ValueKind::none
                              ? app.add_flag(cliNames(row))->disable_flag_override()
                              : app.add_option(cliNames(row));
    option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    options.emplace_back(&row, option);
  }
  app.add_option("operands", operands_)->expected(0, -1);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    throw mismatch(verb, args, error.what());
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  for (const std::string& extra : app.remaining()) {
    if (extra != "--" && extra.size() > 1 && extra[0] == '-') {
      throw UsageError(unknownOption(verb, extra));
    }
  }
  for (auto [row, option] : options) {
    if (option->count() == 0) continue;
    std::string value = row->kind == ValueKind::none ? "" : option->as<std::string>();
    if (row->kind != ValueKind::none) checkValue(*row, value);
    given_[std::string(row->name)] = value;
  }
  checkOperands(verb, operands_);
  checkRequired(verb, *this);
}

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
  auto found = given_.find(std::string(name));
  if (found == given_.end()) return std::nullopt;
  return found->second;
}
