// What the converter throws for a file that is not the executable it takes it for.
#pragma once

#include <stdexcept>
#include <string>

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A word as load errors write it, such as a position: "0x01A0".
std::string hexWord(unsigned value);
