// What the converter throws for input it cannot make a document of: every problem as a
// diagnostic, and one message for the user.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "converter/diagnostic.h"

// Bad input for the converter: every problem as a record, and a message ready for the user
// that lists the first kMaxListed of them, one a line, then how many more there are.
class BuildError : public std::runtime_error {
 public:
  static constexpr size_t kMaxListed = 20;

  // One problem with no place in the text (a document too large, say).
  explicit BuildError(const std::string& message);
  // The text's problems, in its order; there is at least one.
  explicit BuildError(std::vector<Diagnostic> problems);

  const std::vector<Diagnostic>& problems() const { return problems_; }

  // The same problems, with every line of the message beginning with `prefix`.
  BuildError prefixed(const std::string& prefix) const;

 private:
  BuildError(const std::string& message, std::vector<Diagnostic> problems);
  std::vector<Diagnostic> problems_;
};

// `message` with `prefix` in front of each of its lines.
std::string prefixLines(const std::string& prefix, const std::string& message);
