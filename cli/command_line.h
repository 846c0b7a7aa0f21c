// A verb's command line, parsed by the rows of the option table that the verb takes.
#pragma once

#include <array>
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
  // Whether `option` was given; never, where the verb does not take it.
  bool has(Option option) const { return given(option).has_value(); }
  // Its value, if it was given: "" for a flag.
  std::optional<std::string> value(Option option) const { return given(option); }
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  const std::optional<std::string>& given(Option option) const {
    return given_[static_cast<size_t>(option)];
  }
  // Reads the options and operands of `args` into given_ and operands_.
  void take(const VerbRow& verb, const std::vector<std::string>& args);

  bool helpAsked_ = false;
  std::array<std::optional<std::string>, kOptionCount> given_;
  std::vector<std::string> operands_;
};

// The candidate nearest to `typed`, when it is near enough to be what was meant: a letter
// or two wrong, missing, extra or swapped.
std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& candidates);
