#include "converter/build_error.h"

namespace {

// The message of a list of problems: the first kMaxListed, one a line, then how many more.
std::string listed(const std::vector<Diagnostic>& problems) {
  // Appended piece by piece: GCC 12 takes "text" + std::to_string(...) at -O3 for an
  // overlapping copy.
  std::string message;
  for (size_t k = 0; k < problems.size() && k < BuildError::kMaxListed; ++k) {
    const Diagnostic& problem = problems[k];
    if (k > 0) message += '\n';
    if (problem.line > 0) {
      message += "line ";
      message += std::to_string(problem.line);
      message += ", column ";
      message += std::to_string(problem.column);
      message += ": ";
    }
    message += problem.message;
  }
  if (problems.size() > BuildError::kMaxListed) {
    message += '\n';
    message += std::to_string(problems.size() - BuildError::kMaxListed);
    message += " more not listed (";
    message += std::to_string(problems.size());
    message += " in all)";
  }
  return message;
}

}  // namespace

std::string prefixLines(const std::string& prefix, const std::string& message) {
  std::string out = prefix;
  for (char c : message) {
    out += c;
    if (c == '\n') out += prefix;
  }
  return out;
}

BuildError::BuildError(const std::string& message)
    : BuildError(message, {{0, 0, Severity::error, message}}) {}

BuildError::BuildError(std::vector<Diagnostic> problems)
    : std::runtime_error(listed(problems)), problems_(std::move(problems)) {}

BuildError::BuildError(const std::string& message, std::vector<Diagnostic> problems)
    : std::runtime_error(message), problems_(std::move(problems)) {}

BuildError BuildError::prefixed(const std::string& prefix) const {
  return BuildError(prefixLines(prefix, what()), problems_);
}
