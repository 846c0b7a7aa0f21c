// The one form in which the verbs' --json output is printed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// `json` as a document of its own, indented by two and ended by a newline. Texts come from
// the user's files and names, which may hold bytes that are no UTF-8; each such byte is
// printed as U+FFFD, the replacement character, so that the output is always valid JSON.
std::string jsonText(const nlohmann::ordered_json& json);
