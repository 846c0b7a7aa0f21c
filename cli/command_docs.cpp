/*
 * Generates the man page and the bash completion script from the verb and option tables and the
 * help texts, so that a new table row reaches both. For the page, table text passes through roff
 * for escaping, and prose adds the paragraph and no-fill requests around it. For the script, the
 * options are grouped by the kind of value they take, and each group becomes one branch of a shell
 * case. Both results are returned as strings; nothing is written here.
 */
#include "cli/command_docs.h"

#include <string_view>
#include <vector>

#include "cli/help_text.h"
#include "cli/option_table.h"

namespace {

// Text as troff prints it: backslashes and dashes escaped, and no line that begins with a
// control character.
std::string roff(std::string_view text) {
  std::string out;
  // The text is taken to begin an output line, so a leading "." gets the zero-width "\&" in front;
  // ".x-y" becomes "\&.x\-y", while a dot further along a line stays bare.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

bool indented(std::string_view line) {
  return !line.empty() && line[0] == ' ';
}

// Prose as the help texts write it: filled paragraphs, and indented lines (lists, tables)
// kept as they stand.
std::string prose(std::string_view text) {
  // keeping is true between a .nf and its .fi; each change of indentation emits one of the two and
  // flips it.
  std::string out = ".PP\n";
  bool keeping = false;
  size_t at = 0;
  // The bound is inclusive so that the empty piece behind a final LF counts as a line too; at then
  // becomes size + 1, which ends the loop.
  while (at <= text.size()) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      // No-fill mode is closed before the new paragraph, so an indented block behind a blank line
      // opens its own .nf.
      if (keeping) out += ".fi\n";
      keeping = false;
      out += ".PP\n";
      continue;
    }
    if (indented(line) != keeping) {
      out += keeping ? ".fi\n" : ".nf\n";
      keeping = !keeping;
    }
    out += roff(line) + "\n";
  }
  if (keeping) out += ".fi\n";
  return out;
}

// .BI alternates bold and italic arguments, so the blanks and commas must sit inside the quoted
// bold ones. Names "-x", value "N" and glued "-x" give: .BI "\-x " N ", \-x" N. A row with a glued
// form needs a value as well, since .B does not alternate.
std::string optionItem(const OptionRow& row) {
  std::string names = roff(optionNames(row));
  std::string head =
      row.value.empty() ? ".B " + names : ".BI \"" + names + " \" " + roff(row.value);
  if (!row.glued.empty()) {
    head += " \", " + roff(row.glued) + "\" " + roff(row.value);
  }
  return ".TP\n" + head + "\n" + roff(row.help) + "\n";
}

// A verb's usage on one line: the help's, with its wrapping undone.
std::string synopsis(const VerbRow& verb) {
  std::string usage = verbUsage(verb);
  // Drops whatever label precedes the command's name. The usage must contain that name: without
  // it, find returns npos and the whole text is erased.
  usage.erase(0, usage.find("mervalo"));
  std::string flat;
  for (std::string_view word : words(usage)) {
    flat.append(flat.empty() ? "" : " ").append(word);
  }
  return ".br\n" + roff(flat) + "\n";
}

std::string verbSection(const VerbRow& verb) {
  std::string out = ".SS " + std::string(verb.name) + "\n" + synopsis(verb);
  out += prose(verb.about);
  for (const OptionRow& row : optionTable()) {
    // verbs is a bit set, so a row shared by several verbs is described under each of them.
    if (row.verbs & verb.bit) out += optionItem(row);
  }
  if (!verb.details.empty()) out += prose(verb.details);
  return out;
}

// The words a verb's options may be completed with.
std::string optionWords(const VerbRow& verb) {
  std::string words = std::string(kHelpAlias) + " " + std::string(kHelpOption);
  for (const OptionRow& row : optionTable()) {
    if (row.verbs & verb.bit) words.append(" ").append(optionNames(row, " "));
  }
  return words;
}

// The case patterns "build:-o|build:--output" of the rows of `kind`.
std::string valuePatterns(ValueKind kind, std::string_view choices = "") {
  std::string patterns;
  for (const OptionRow& row : optionTable()) {
    // Choice rows count only if their choices are the same as those asked for, because one branch
    // can offer just one word list.
    if (row.kind != kind || (kind == ValueKind::choice && row.choices != choices)) continue;
    for (const VerbRow& verb : verbTable()) {
      if (!(row.verbs & verb.bit)) continue;
      for (std::string_view name : optionNameList(row)) {
        if (!patterns.empty()) patterns += '|';
        patterns.append(verb.name).append(":").append(name);
      }
    }
  }
  return patterns;
}

std::string completionValues() {
  std::string out = "  case \"$verb:$prev\" in\n";
  auto branch = [&](const std::string& patterns, const std::string& action) {
    // An empty pattern list would leave a bare ")" in the case, a syntax error in the shell, so
    // such a branch is dropped. The return leaves the whole completion function, not just the
    // case.
    if (!patterns.empty()) out += "    " + patterns + ")\n      " + action + "\n      return ;;\n";
  };
  branch(valuePatterns(ValueKind::file), "COMPREPLY=($(compgen -f -- \"$cur\"))");
  branch(valuePatterns(ValueKind::directory), "COMPREPLY=($(compgen -d -- \"$cur\"))");
  for (const OptionRow& row : optionTable()) {
    if (row.kind != ValueKind::choice) continue;
    // Rows with equal choices produce the same branch again; the shell takes the first that
    // matches.
    branch(valuePatterns(ValueKind::choice, row.choices),
           "COMPREPLY=($(compgen -W \"" + std::string(row.choices) + "\" -- \"$cur\"))");
  }
  // The character sets iconv knows, listed one a line or between commas, with "//" behind
  // each; typed in any case, as iconv takes them.
  branch(valuePatterns(ValueKind::charset),
         "COMPREPLY=($(compgen -W \"$(iconv -l 2>/dev/null | tr ', ' '\\n\\n' | "
         "sed 's|//*$||')\" -- \"${cur^^}\"))");
  // Values that cannot be suggested share one branch with an empty reply. Without it the script
  // would go on to offer options or file names in their place.
  std::string free = valuePatterns(ValueKind::text);
  for (ValueKind kind :
       {ValueKind::command, ValueKind::keys, ValueKind::line, ValueKind::tabStop}) {
    std::string more = valuePatterns(kind);
    if (!more.empty()) free += (free.empty() ? "" : "|") + more;
  }
  branch(free, "COMPREPLY=()");
  return out + "  esac\n";
}

}  // namespace

std::string manPage() {
  // Left-aligned: the long usage lines would otherwise be stretched out with blanks.
  std::string out =
      ".TH MERVALO 1 \"\" \"mervalo " + std::string(toolVersion()) +
      "\" \"User Commands\"\n.ad l\n.SH NAME\nmervalo \\- turn a text file into a small "
      "DOS executable that shows it, and show it here\n.SH SYNOPSIS\n";
  for (const VerbRow& verb : verbTable()) out += synopsis(verb);
  // The literals here are troff already, with their dashes escaped by hand; passing them through
  // roff would escape them twice.
  out += ".br\nmervalo help [VERB]\n.br\nmervalo \\-\\-version\n.SH DESCRIPTION\n";
  out += prose(commandAbout());
  out += ".SH VERBS\n";
  for (const VerbRow& verb : verbTable()) out += verbSection(verb);
  out += ".SH OPTIONS\nEvery option, and the verbs that take it.\n";
  // Unlike the sections of the verbs, this list has each row once, followed by the verbs that
  // accept it.
  for (const OptionRow& row : optionTable()) {
    out += optionItem(row) + ".br\n(" + verbNames(row.verbs) + ")\n";
  }
  out += ".TP\n.B " + roff(std::string(kHelpAlias) + ", " + std::string(kHelpOption)) +
         "\nthe help of the verb, or of mervalo\n.TP\n.B \\-\\-version\nthe version of mervalo\n";
  out += ".SH KEYS\n" + prose(viewerKeys());
  out += ".SH EXIT STATUS\n" + prose(exitStatuses());
  out += ".SH EXAMPLES\n" + prose(commandExamples());
  out += ".SH ENVIRONMENT\n" + prose(environmentVariables());
  out += ".SH FILES\n" + prose(filesUsed());
  out += ".SH SEE ALSO\n" + prose(seeAlso());
  return out;
}

std::string bashCompletion() {
  std::string verbs;
  // Each name brings a trailing blank, so "help" can follow directly in the word list below.
  for (const VerbRow& verb : verbTable()) verbs += std::string(verb.name) + " ";
  // The order of the script's tests matters: the first word can only be a verb, help takes one
  // verb and nothing else, and the value of a preceding option is settled before options or files
  // are offered.
  std::string out =
      "# bash completion for mervalo: verbs, options and files; made from its option table.\n"
      "_mervalo() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  local verb=${COMP_WORDS[1]}\n"
      "  if ((COMP_CWORD == 1)); then\n"
      "    COMPREPLY=($(compgen -W \"" +
      verbs +
      "help --help -h --version\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  if [[ $verb == help ]]; then\n"
      "    ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"" +
      verbs +
      "\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n" +
      completionValues() + "  local options\n  case $verb in\n";
  // One branch a verb sets the options offered; any other first word returns without suggestions.
  for (const VerbRow& verb : verbTable()) {
    out.append("    ").append(verb.name).append(") options=\"");
    out.append(optionWords(verb)).append("\" ;;\n");
  }
  // The pattern "-?*" needs a character behind the dash, so a lone "-" is completed as a file
  // name.
  out +=
      "    *) return ;;\n"
      "  esac\n"
      "  if [[ $cur == -?* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -o filenames -F _mervalo mervalo\n";
  return out;
}
