#include "converter/build_error.h"

#include "converter/document_info.h"

namespace {

void appendProblem(std::string& message, const Diagnostic& problem) {
  // Appended piece by piece: GCC 12 takes "text" + std::to_string(...) at -O3 for an
  // overlapping copy.
  if (!message.empty()) message += '\n';
  if (problem.line > 0) {
    message += "line ";
    message += std::to_string(problem.line);
    message += ", column ";
    message += std::to_string(problem.column);
    message += ": ";
  }
  message += problem.message;
}

// The message of a list of problems, repeated ones grouped: the first kMaxListed of those at
// a place, one a line, then how many more, then every one about the input as a whole (its
// size, a hint for all of the above), however many stand above it.
std::string listed(const std::vector<Diagnostic>& all) {
  std::vector<Diagnostic> problems = groupRepeated(all);
  std::string message;
  size_t placed = 0;
  for (const Diagnostic& problem : problems) {
    if (problem.line == 0) continue;
    if (++placed <= BuildError::kMaxListed) appendProblem(message, problem);
  }
  if (placed > BuildError::kMaxListed) {
    message += '\n';
    message += withCommas(placed - BuildError::kMaxListed);
    message += " more not listed (";
    message += withCommas(placed);
    message += " in all)";
  }
  for (const Diagnostic& problem : problems) {
    if (problem.line == 0) appendProblem(message, problem);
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
