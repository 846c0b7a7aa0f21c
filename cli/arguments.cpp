/*
 * Walks a verb's arguments once, left to right, and sorts them into flags, option values and
 * operands. Each option is looked up by exact name in `known`, and the first argument that breaks
 * a rule ends the parse with a UsageError.
 */
#include "cli/arguments.h"

#include <algorithm>

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<OptionSpec>& known) {
  bool optionsEnded = false;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    // A lone "-" is shorter than two characters and so counts as an operand.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // "--title=a=b" splits at the first '=' into "--title" and "a=b"; single-dash options are not
    // split.
    if (size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    auto option = std::find_if(known.begin(), known.end(),
                               [&](const OptionSpec& o) { return o.name == name; });
    if (option == known.end()) throw UsageError("unknown option " + name);
    if (has(name)) throw UsageError(name + " is given twice");
    if (!option->takesValue) {
      if (inlineValue) throw UsageError(name + " takes no value");
      flags_.insert(name);
    } else if (inlineValue) {
      values_[name] = *inlineValue;
    } else if (k + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even if it begins with a dash.
      values_[name] = args[++k];
    } else {
      throw UsageError(name + " needs a value");
    }
  }
}

std::optional<std::string> Arguments::value(const std::string& name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}
