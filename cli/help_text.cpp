#include "cli/help_text.h"

#include <vector>

namespace {

constexpr size_t kWidth = 80;
constexpr size_t kHelpColumn = 24;  // where an option's help begins in VERB --help

}  // namespace

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find_first_not_of(" \n", at);
    if (start == std::string_view::npos) break;
    size_t end = std::min(text.find_first_of(" \n", start), text.size());
    out.push_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

namespace {

// "[--title TEXT]", or "-o OUTPUT" for an option the verb needs.
std::string usageWord(const OptionRow& row, const VerbRow& verb) {
  std::string word(shortestName(row));
  if (!row.value.empty()) word.append(" ").append(row.value);
  return (row.requiredBy & verb.bit) ? word : "[" + word + "]";
}

std::string operandWord(const VerbRow& verb) {
  std::string word(verb.operand);
  if (verb.operands == OperandCount::oneOrMore) return word + "...";
  return verb.operands == OperandCount::one ? word : "[" + word + "]...";
}

// The usage words of a verb: its operand and the glued forms beside it, then the options,
// required ones first.
std::vector<std::string> usageWords(const VerbRow& verb) {
  std::vector<std::string> out = {operandWord(verb)};
  for (const OptionRow& row : optionTable()) {
    if ((row.verbs & verb.bit) && !row.glued.empty()) {
      out.push_back(std::string("[").append(row.glued).append(row.value).append("]"));
    }
  }
  for (bool required : {true, false}) {
    for (const OptionRow& row : optionTable()) {
      if ((row.verbs & verb.bit) && ((row.requiredBy & verb.bit) != 0) == required) {
        out.push_back(usageWord(row, verb));
      }
    }
  }
  return out;
}

// Words laid out from column `start` on, each behind a space, wrapped at the width with
// `indent` spaces.
std::string layOut(const std::vector<std::string>& items, size_t indent, size_t start) {
  std::string out;
  size_t column = start;
  for (const std::string& item : items) {
    if (column > indent && column + 1 + item.size() > kWidth) {
      out.append("\n").append(indent, ' ');
      column = indent;
    } else {
      out += ' ';
      ++column;
    }
    out += item;
    column += item.size();
  }
  return out;
}

// A line of an option list: the names, then what they do from kHelpColumn on, or on a line
// of its own where the names reach that far.
std::string entry(const std::string& names, const std::string& help) {
  std::string gap = names.size() + 2 > kHelpColumn ? "\n" + std::string(kHelpColumn, ' ')
                                                   : std::string(kHelpColumn - names.size(), ' ');
  return names + gap + help + "\n";
}

std::string optionEntry(const OptionRow& row) {
  std::string names = "  " + optionNames(row);
  if (!row.value.empty()) names.append(" ").append(row.value);
  if (!row.glued.empty()) names.append(", ").append(row.glued).append(row.value);
  return entry(names, wrapped(row.help, kWidth, kHelpColumn, kHelpColumn));
}

std::string helpEntry() {
  return entry("  " + std::string(kHelpAlias) + ", " + std::string(kHelpOption), "this help");
}

// "usage: mervalo build FILE ...": `head`, then the verb's usage words, wrapped beneath the
// first of them.
std::string usageLine(const std::string& head, const VerbRow& verb) {
  return head + layOut(usageWords(verb), head.size() + 1, head.size()) + "\n";
}

}  // namespace

std::string wrapped(std::string_view text, size_t width, size_t indent, size_t start) {
  std::string out;
  size_t column = start;
  bool first = true;
  for (std::string_view word : words(text)) {
    if (!first && column + 1 + word.size() > width) {
      out.append("\n").append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out;
}

std::string verbUsage(const VerbRow& verb) {
  return usageLine("usage: mervalo " + std::string(verb.name), verb);
}

std::string verbHelp(const VerbRow& verb) {
  std::string out = verbUsage(verb) + "\n" + std::string(verb.about) + "\n\n";
  for (const OptionRow& row : optionTable()) {
    if (row.verbs & verb.bit) out += optionEntry(row);
  }
  out += helpEntry();
  if (!verb.details.empty()) out.append("\n").append(verb.details).append("\n");
  return out;
}

std::string commandUsage() {
  std::string out =
      "usage: mervalo VERB [options] FILE\n       mervalo help [VERB]\n"
      "       mervalo --version\n\nverbs:\n";
  for (const VerbRow& verb : verbTable()) {
    std::string name = "  " + std::string(verb.name);
    out += name + std::string(10 - name.size(), ' ') + wrapped(verb.summary, kWidth, 10, 10) + "\n";
  }
  out += "  help    this text; 'mervalo help VERB' or 'mervalo VERB --help' for a verb\n";
  return out;
}

std::string commandHelp() {
  std::string out = commandUsage() + "\n" + std::string(commandAbout()) + "\n\n";
  for (const VerbRow& verb : verbTable()) {
    out += usageLine("  mervalo " + std::string(verb.name), verb);
  }
  out += "\noptions:\n";
  for (const OptionRow& row : optionTable()) {
    out += optionEntry(row) + std::string(kHelpColumn, ' ') + "(" + verbNames(row.verbs) + ")\n";
  }
  out += helpEntry();
  out += entry("  --version", "the version of mervalo");
  out += "\nkeys:\n" + std::string(viewerKeys()) + "\n";
  out += "\nexit status:\n" + std::string(exitStatuses()) + "\n";
  return out;
}
