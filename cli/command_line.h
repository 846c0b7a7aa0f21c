// A verb's command line, parsed by the rows of the option table that the verb takes.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

// The command line itself is wrong: the message says how, for "mervalo: VERB: ...".
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ParsedArguments {
 public:
  // Parses `args`, what follows the verb, by the options `verb` takes. Throws UsageError for
  // an unknown option (suggesting the nearest one), a missing or wrong value, an option
  // given twice, a required option missing, or the wrong number of operands.
  ParsedArguments(const VerbRow& verb, const std::vector<std::string>& args);

  // Whether -h or --help was given; nothing else is then checked.
  bool helpAsked() const { return helpAsked_; }
  // Whether the option whose row is named `name` ("--output") was given.
  bool has(std::string_view name) const { return given_.count(std::string(name)) != 0; }
  // Its value, if it takes one and was given.
  std::optional<std::string> value(std::string_view name) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  bool helpAsked_ = false;
  std::map<std::string, std::string> given_;  // row name -> value ("" for a flag)
  std::vector<std::string> operands_;
};

// The candidate nearest to `typed`, when it is near enough to be what was meant: a letter
// or two wrong, missing, extra or swapped.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& candidates);
