/*
 * Formats a value as 0x and at least four hex digits.
 */
#include "converter/load_error.h"

#include <cstdio>

std::string hexWord(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "0x%04X", value);
  return text;
}
