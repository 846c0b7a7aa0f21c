// Figures as a person reads them in messages: "243,320", the thousands separated.
#pragma once

#include <cstddef>
#include <string>

inline std::string withCommas(size_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out.push_back(',');
    out.push_back(digits[k]);
  }
  return out;
}
