/*
 * Turns the run notation for expected cells into attribute bytes, and raw bytes into text a
 * failure message can show.
 */
#include "tests/support/cells.h"

#include <cstdio>
#include <sstream>

std::vector<uint8_t> attributeRuns(const std::string& runs) {
  std::vector<uint8_t> attributes;
  std::istringstream in(runs);
  std::string run;
  while (in >> run) {
    size_t star = run.find('*');
    // The value is hexadecimal but the count after the star is decimal: 07*10 is ten cells, not
    // sixteen.
    auto value = static_cast<uint8_t>(std::stoi(run.substr(0, 2), nullptr, 16));
    int count = star == std::string::npos ? 1 : std::stoi(run.substr(star + 1));
    attributes.insert(attributes.end(), static_cast<size_t>(count), value);
  }
  return attributes;
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}
