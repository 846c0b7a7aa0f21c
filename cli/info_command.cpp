/*
 * Describes one document, as aligned rows of text or, with --json, as one JSON object. runInfo
 * takes the command line and the operand, described opens the document and gathers its figures,
 * and infoText or infoJson forms the whole answer before anything is written. Both forms draw on
 * the same DocumentInfo and ArtFacts, so a new fact needs a place in each. With --json, a document
 * that cannot be read or built still gets an answer, formed by errorJson.
 */
#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/option_table.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/diagnostic.h"
#include "converter/document_info.h"
#include "converter/loader.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "converter/stored_document.h"

namespace {

// The text starts as one minus sign or none and gets the digits of the absolute value. withCommas
// takes a size_t, so -1234 passed straight to it would turn into a huge number.
std::string signedWithCommas(long value) {
  std::string text(value < 0 ? 1 : 0, '-');
  text += withCommas(static_cast<size_t>(std::labs(value)));
  return text;
}

std::string hex2(uint8_t value) {
  // Two hex digits and the terminating zero: a uint8_t goes no higher than FF, so three bytes are
  // enough. 7 gives "07".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// A key's places are listed up to a handful and the rest counted, as check groups its
// repeats: a large document may give one key thousands of places.
constexpr size_t kPlacesListed = 5;

size_t placesListed(const std::vector<BookmarkPlace>& places) {
  return std::min(places.size(), kPlacesListed);
}

std::string placesText(const std::vector<BookmarkPlace>& places) {
  std::string text;
  for (size_t k = 0; k < placesListed(places); ++k) {
    text +=
        (text.empty() ? "line " : ", then line ") + withCommas(static_cast<size_t>(places[k].line));
  }
  if (places.size() > kPlacesListed) {
    text += ", and " + withCommas(places.size() - kPlacesListed) + " more";
  }
  return text;
}

// What a SAUCE record and the viewer add to the figures.
struct ArtFacts {
  std::optional<SauceRecord> sauce;
  ViewerKind viewer = ViewerKind::standard;
};

std::string bitSeven(ViewerKind viewer) {
  return showsBrightBackgrounds(viewer)
             ? "a bright background: the executable switches the PC to it at start"
             : "blinking, as the PC's text mode starts";
}

void sauceRows(const SauceRecord& sauce,
               const std::function<void(const std::string&, const std::string&)>& row) {
  row("sauce title", sauce.title);
  row("author", sauce.author);
  row("group", sauce.group);
  row("date", sauceDateText(sauce.date));
  row("width", std::to_string(sauce.width) + " columns");
  row("ice colours",
      sauce.brightBackgrounds() ? "yes: bit 7 is a bright background" : "no: bit 7 blinks");
  for (const std::string& line : sauce.comments) {
    // The address tells the first comment from the rest, which get an empty name and so stand
    // beneath it. The loop must go by reference for this: a copy would have an address of its own.
    row(&line == &sauce.comments.front() ? "comments" : "", line);
  }
}

std::string infoText(const std::string& path, const DocumentInfo& info, const ArtFacts& art) {
  std::string out;
  auto row = [&](const std::string& name, const std::string& value) {
    // Values begin after 14 characters. A longer name would wrap the unsigned subtraction to a
    // huge count and make std::string throw; the longest one here, "longest line", has 12.
    out += name + std::string(14 - name.size(), ' ') + value + "\n";
  };
  row("file", path);
  row("title", info.title);
  row("lines", withCommas(info.lines));
  row("text", withCommas(info.textBytes) + " bytes");
  row("line table", withCommas(info.lineTableBytes) + " bytes");
  row("viewer", withCommas(info.viewerBytes) + " bytes");
  row("layout", info.large ? "large: the text runs past the 64 KiB segment; DOS must have " +
                                 withCommas(info.memoryBytes) + " bytes free"
                           : "standard: one 64 KiB segment");
  row("executable",
      withCommas(info.executableBytes) + " bytes" +
          (info.unpackedBytes == 0 ? ""
                                   : ", packed (" + withCommas(info.unpackedBytes) + " unpacked)"));
  // A negative roomLeft counts as 0, so the use is then shown as the whole room. With a room of
  // 60,000 and 15,000 left, 45,000 are used, which is 75%. The 1 below keeps a room of 0 from
  // dividing by zero.
  size_t used = info.documentRoom - static_cast<size_t>(std::max(0L, info.roomLeft));
  row("room left", signedWithCommas(info.roomLeft) + " bytes of " + withCommas(info.documentRoom) +
                       " (" + std::to_string(used * 100 / std::max<size_t>(1, info.documentRoom)) +
                       "% used)");
  if (info.bookmarks.empty()) row("bookmarks", "none");
  for (const BookmarkKey& key : info.bookmarks) {
    // Only the first key's row carries the heading. F1 to F9 are followed by two spaces and F10 by
    // one, so that the places line up.
    row(&key == &info.bookmarks.front() ? "bookmarks" : "",
        functionKeyName(key.functionKey) + (key.functionKey < 10 ? "  " : " ") +
            placesText(key.places));
  }
  if (info.colours.empty()) row("colours", "none set");
  for (const ColourUse& colour : info.colours) {
    row(&colour == &info.colours.front() ? "colours" : "",
        hex2(colour.attribute) + "  " + attributeDescription(colour.attribute) + " (" +
            withCommas(colour.escapes) + (colour.escapes == 1 ? " escape)" : " escapes)"));
  }
  if (info.longest.line == 0) {
    row("longest line", "none");
  } else {
    row("longest line", "line " + withCommas(static_cast<size_t>(info.longest.line)) + ": " +
                            withCommas(info.longest.cells) + " columns (" +
                            withCommas(info.longest.bytes) + " bytes)");
  }
  row("bit 7", bitSeven(art.viewer));
  if (art.sauce) sauceRows(*art.sauce, row);
  return out;
}

nlohmann::ordered_json sauceJson(const SauceRecord& sauce) {
  return {{"title", sauce.title},      {"author", sauce.author},
          {"group", sauce.group},      {"date", sauceDateText(sauce.date)},
          {"width", sauce.width},      {"iceColours", sauce.brightBackgrounds()},
          {"comments", sauce.comments}};
}

nlohmann::ordered_json infoJson(const std::string& path, const DocumentInfo& info,
                                const ArtFacts& art) {
  // The ordered type keeps the keys in the order written here. unpackedBytes is null, not 0, for
  // an executable that is not packed, and both branches are wrapped as JSON because a number and
  // nullptr have no common type.
  nlohmann::ordered_json json = {
      {"file", path},
      {"version", toolVersion()},
      {"title", info.title},
      {"lines", info.lines},
      {"textBytes", info.textBytes},
      {"lineTableBytes", info.lineTableBytes},
      {"viewerBytes", info.viewerBytes},
      {"executableBytes", info.executableBytes},
      {"packed", info.unpackedBytes != 0},
      {"unpackedBytes", info.unpackedBytes != 0 ? nlohmann::ordered_json(info.unpackedBytes)
                                                : nlohmann::ordered_json(nullptr)},
      {"layout", info.large ? "large" : "standard"},
      {"memoryBytes", info.memoryBytes},
      {"documentRoom", info.documentRoom},
      {"roomLeft", info.roomLeft}};
  json["bookmarks"] = nlohmann::ordered_json::array();
  for (const BookmarkKey& key : info.bookmarks) {
    nlohmann::ordered_json places = nlohmann::ordered_json::array();
    for (size_t k = 0; k < placesListed(key.places); ++k) {
      places.push_back({{"line", key.places[k].line}, {"column", key.places[k].column}});
    }
    nlohmann::ordered_json entry = {{"key", functionKeyName(key.functionKey)}, {"places", places}};
    // The key appears only when places were left out: seven places give five records and a
    // morePlaces of 2.
    if (key.places.size() > kPlacesListed) entry["morePlaces"] = key.places.size() - kPlacesListed;
    json["bookmarks"].push_back(entry);
  }
  json["colours"] = nlohmann::ordered_json::array();
  for (const ColourUse& colour : info.colours) {
    // An attribute of 0x9F gives foreground 15, background 1 and blink true. blink is bit 7 as it
    // stands, whichever way the viewer shows it; brightBackgrounds, further down, says which.
    json["colours"].push_back({{"attribute", hex2(colour.attribute)},
                               {"foreground", colour.attribute & 0x0F},
                               {"background", (colour.attribute >> 4) & 0x07},
                               {"blink", (colour.attribute & 0x80) != 0},
                               {"description", attributeDescription(colour.attribute)},
                               {"escapes", colour.escapes}});
  }
  json["longestLine"] = nullptr;
  if (info.longest.line != 0) {
    json["longestLine"] = {{"line", info.longest.line},
                           {"columns", info.longest.cells},
                           {"bytes", info.longest.bytes}};
  }
  json["brightBackgrounds"] = showsBrightBackgrounds(art.viewer);
  json["sauce"] = art.sauce ? sauceJson(*art.sauce) : nullptr;
  return json;
}

// What a script reads when there is no document to describe: the message, and each
// problem as a record where the converter gave them, repeated ones counted as check counts
// them.
nlohmann::ordered_json errorJson(const std::string& path, const std::exception& error) {
  nlohmann::ordered_json json = {
      {"file", path}, {"version", toolVersion()}, {"error", error.what()}};
  json["problems"] = nlohmann::ordered_json::array();
  // Only a BuildError carries single problems. For other exceptions "problems" stays an empty
  // array, so a script can read it without testing for the key.
  if (const auto* build = dynamic_cast<const BuildError*>(&error)) {
    for (const Diagnostic& problem : groupRepeated(build->problems())) {
      json["problems"].push_back({{"line", problem.line},
                                  {"column", problem.column},
                                  {"severity", severityName(problem.severity)},
                                  {"message", problem.message}});
    }
  }
  return json;
}

std::string described(const DocumentInput& input, const DocumentOptions& options,
                      const ParsedArguments& arguments) {
  OpenedDocument document = openDocument(input.bytes, input.name, options);
  StoredDocument stored = storedDocument(document);
  DocumentInfo info = describeDocument(stored);
  // A text's SAUCE record, or the one an executable carries from the art it was built of.
  ArtFacts art{stored.sauce, document.viewer};
  if (document.converted) art.sauce = document.converted->sauce;
  if (arguments.has(Option::json)) return jsonText(infoJson(input.name, info, art));
  return infoText(input.name, info, art);
}

}  // namespace

int runInfo(const ParsedArguments& arguments) {
  const std::string& operand = arguments.operands().front();
  // A usage error is one whatever the output's form: the command line is read first.
  DocumentOptions options = documentOptions(arguments);
  if (!arguments.has(Option::json)) {
    // Errors are not caught here: they pass to the caller, which main wraps in reportingErrors.
    writeStandardOutput(described(readDocumentOperand(operand), options, arguments));
    return kExitOk;
  }
  std::string out;
  // Only the making of the answer is inside the try. A failed write of `out` happens after it, and
  // so is not answered with a second JSON object on the same output.
  try {
    out = described(readDocumentOperand(operand), options, arguments);
  } catch (const std::exception& error) {
    // The operand's name is used because the exception may have come before there was a
    // DocumentInput to name.
    writeStandardOutput(jsonText(errorJson(operandName(operand), error)));
    reportError(error.what());
    return kExitFailure;
  }
  writeStandardOutput(out);
  return kExitOk;
}
