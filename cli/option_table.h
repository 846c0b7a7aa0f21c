// The mervalo command's verbs and options, each written down once: parsing, the usage lines,
// `mervalo help`, every VERB --help, the man page and the bash completion all come from these
// two tables, so that none of them can say what another does not.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A set of verbs, one bit each, so that an option row can name the verbs that take it.
using VerbSet = unsigned;
namespace verbs {
inline constexpr VerbSet build = 1u << 0;
inline constexpr VerbSet view = 1u << 1;
inline constexpr VerbSet screen = 1u << 2;
inline constexpr VerbSet html = 1u << 3;
inline constexpr VerbSet extract = 1u << 4;
inline constexpr VerbSet info = 1u << 5;
inline constexpr VerbSet check = 1u << 6;
inline constexpr VerbSet all = (1u << 7) - 1;
// The verbs that convert a text FILE as build does and take all of its options; extract
// converts one too, but its --cp437 is about the text it writes.
inline constexpr VerbSet converting = build | view | screen | html | info | check;
}  // namespace verbs

// Each option as the verbs ask for it: a name mistyped here does not compile, where a
// mistyped "--name" would read as an option not given. Rows of one name share one: --cp437
// means one thing to the verbs that convert and another to extract, and no verb takes both.
enum class Option {
  output,
  title,
  cp437,
  encoding,
  transliterate,
  plain,
  tabs,
  ansi,
  steadyColours,
  brightBackgrounds,
  large,
  pack,
  text,
  watch,
  rows,
  line,
  lessKeys,
  lineNumbers,
  mouse,
  keys,
  waiting,
  attrs,
  png,
  html,
  files,
  lpt1,
  lpt2,
  json,
  quiet,
};
inline constexpr size_t kOptionCount = static_cast<size_t>(Option::quiet) + 1;

// What an option's value is, for its check and for completing it in a shell.
enum class ValueKind {
  none,       // a flag: no value
  text,       // any text
  file,       // a path; "-" names standard output where the verb writes there
  directory,  // a directory's path
  command,    // a program and its arguments, which must not be empty
  keys,       // a key script, or @PATH for one in a file
  choice,     // one of the words in `choices`
  line,       // a line number that the viewer's Go to line takes: 1 to 9999
  tabStop,    // columns from one tab stop to the next: 1 to 80, the screen's width
  charset,    // a character set's name, as iconv knows it
};

struct OptionRow {
  Option id;
  std::string_view name;     // "--output"
  std::string_view aliases;  // other names, space-separated: "-o"; empty for none
  std::string_view value;    // the value's name in usage lines: "OUTPUT"; empty for a flag
  ValueKind kind;
  std::string_view choices;  // for ValueKind::choice: the words allowed, space-separated
  std::string_view help;     // what it does, one paragraph (wrapped where it is shown)
  VerbSet verbs;             // the verbs that take it
  VerbSet requiredBy;        // the verbs that cannot do without it
  // A prefix that the value may also follow at once, as one word among the operands: "+"
  // for less's +LINE. Empty for none.
  std::string_view glued = {};
};

class ParsedArguments;

// What a verb does with its command line; returns the process's exit status.
using VerbBody = int (*)(const ParsedArguments& arguments);

// How many operands a verb takes. With oneOrMoreOrStandardInput, a command line without one
// reads standard input, as "-" does, when standard input is not a terminal: `ls | mervalo
// view`.
enum class OperandCount { one, oneOrMore, oneOrMoreOrStandardInput };

struct VerbRow {
  std::string_view name;     // "build"
  VerbSet bit;               // its bit in VerbSet
  std::string_view operand;  // the operand's name in usage lines: "FILE"
  OperandCount operands;
  std::string_view summary;  // one line for `mervalo help`
  std::string_view about;    // the paragraphs VERB --help begins with, wrapped at 80
  std::string_view details;  // the paragraphs it ends with, wrapped at 80; may be empty
  VerbBody run;
};

std::span<const OptionRow> optionTable();
std::span<const VerbRow> verbTable();

// The verb named `name`, if there is one.
const VerbRow* findVerb(std::string_view name);

// The option row that `verb` takes under `name` (its name or an alias), if any.
const OptionRow* findOption(const VerbRow& verb, std::string_view name);

// Every name of a row: its aliases and then its name, "-o" before "--output".
std::vector<std::string_view> optionNameList(const OptionRow& row);

// The same, joined with `separator`: "-o, --output".
std::string optionNames(const OptionRow& row, std::string_view separator = ", ");

// Whether `name` is one of a row's names.
bool hasName(const OptionRow& row, std::string_view name);

// The first of a row's names, which usage lines show: "-o" rather than "--output".
std::string_view shortestName(const OptionRow& row);

// The names of the verbs in `set`, in table order, joined with `separator`.
std::string verbNames(VerbSet set, std::string_view separator = ", ");

// What every verb takes besides its table rows: -h and --help.
inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kHelpAlias = "-h";

// The paragraphs that `mervalo help` and the man page say of the command as a whole.
std::string_view commandAbout();
// The keys of the viewer, as the man page and the general help list them.
std::string_view viewerKeys();
// What each exit status means.
std::string_view exitStatuses();
// The man page's examples, the environment it reads, the files it uses and its neighbours.
std::string_view commandExamples();
std::string_view environmentVariables();
std::string_view filesUsed();
std::string_view seeAlso();

// The version that --version prints.
std::string_view toolVersion();
