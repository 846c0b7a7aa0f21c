// Compact notations for expected cells in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

// "07*3 2F" is three cells of 07 and one of 2F.
std::vector<uint8_t> attributeRuns(const std::string& runs);

// `bytes` with control bytes and bytes above 0x7E written as \xNN, for failure messages.
std::string escaped(const std::string& bytes);
