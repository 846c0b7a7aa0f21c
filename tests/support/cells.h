// Compact notations for expected cells in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "07*3 2F" is three cells of 07 and one of 2F.
std::vector<uint8_t> attributeRuns(const std::string& runs);

// A gtest-safe name made of a case's description: letters and digits, "_" for the rest.
std::string caseName(const std::string& description);

// `bytes` with control bytes and bytes above 0x7E written as \xNN, for failure messages.
std::string escaped(const std::string& bytes);
