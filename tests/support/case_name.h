// Names for parameterized cases.
#pragma once

#include <cctype>
#include <string>

// A gtest-safe name made of a case's description: letters and digits, "_" for the rest.
inline std::string caseName(const std::string& description) {
  std::string name;
  for (char c : description) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}
