#include <cstdio>
#include <string>

#include "cli/verbs.h"

void reportError(const std::string& message) {
  // One "mervalo: " a line, so that every line of a list of problems says who speaks.
  std::string lines = "mervalo: ";
  for (char c : message) lines += c == '\n' ? std::string("\nmervalo: ") : std::string(1, c);
  lines += '\n';
  std::fwrite(lines.data(), 1, lines.size(), stderr);
}
