// A small parser for one verb's arguments: long options (with a value or without) and
// positional operands, with errors worded for the user.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;  // "--title" or "-o"
  bool takesValue;
};

class Arguments {
 public:
  // Throws UsageError for unknown options, a missing value, or an option given twice.
  Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& known);

  bool has(const std::string& name) const { return flags_.count(name) || values_.count(name); }
  std::optional<std::string> value(const std::string& name) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::set<std::string> flags_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> operands_;
};
