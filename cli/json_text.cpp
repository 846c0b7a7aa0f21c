/*
 * Prints through dump, whose default handler throws on invalid UTF-8.
 */
#include "cli/json_text.h"

std::string jsonText(const nlohmann::ordered_json& json) {
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
