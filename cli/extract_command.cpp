#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "cli/command_line.h"
#include "cli/output_target.h"
#include "cli/verbs.h"
#include "converter/ansi_export.h"
#include "converter/extract.h"
#include "converter/loader.h"
#include "converter/open_document.h"
#include "converter/sauce.h"
#include "converter/stored_document.h"

namespace {

// The last second SAUCE's "CCYYMMDD" can hold: 9999-12-31 23:59:59 UTC.
constexpr long long kLastSauceSecond = 253402300799;

// SOURCE_DATE_EPOCH as the seconds since 1970 it must be: digits only, up to the last day a
// SAUCE date holds. Anything else is refused rather than read as some other day, so that a
// build meant to be repeated never quietly stamps a wrong date.
std::time_t sourceDateEpoch(const std::string& value) {
  long long seconds = 0;
  bool whole = !value.empty() && value.size() <= 12;
  for (char c : value) {
    whole = whole && c >= '0' && c <= '9';
    if (whole) seconds = seconds * 10 + (c - '0');
  }
  if (!whole || seconds > kLastSauceSecond) {
    throw UsageError("SOURCE_DATE_EPOCH is '" + value +
                     "': it must be a whole number of seconds since 1970, at most " +
                     std::to_string(kLastSauceSecond) + " (the end of 9999)");
  }
  return static_cast<std::time_t>(seconds);
}

// Today as SAUCE writes a date, "CCYYMMDD"; SOURCE_DATE_EPOCH, where set (and not empty),
// stands for now, so that a build can be repeated byte for byte.
std::string sauceDate() {
  std::time_t now = std::time(nullptr);
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != 0) now = sourceDateEpoch(epoch);
  std::tm day{};
  gmtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &day);
  return text;
}

void warnOfInnerCrs(const std::string& path, const std::vector<int>& lines) {
  for (int line : lines) {
    reportError(path + ": line " + std::to_string(line) +
                " holds a CR inside it, which a text file cannot carry: built again, the line "
                "ends there (--cp437 keeps the bytes)");
  }
}

}  // namespace

int runExtract(const ParsedArguments& arguments) {
  DocumentInput input = readDocumentOperand(arguments.operands().front());
  const std::string& path = input.name;
  // Here --cp437 and --ansi say how to write the text, not how to read it.
  DocumentOptions options = documentOptions(arguments, false);
  options.ansi.reset();
  StoredDocument stored = storedDocument(openDocument(input.bytes, path, options));
  std::vector<uint8_t> out = stored.text;
  if (arguments.has(Option::ansi)) {
    AnsiExport ansi = exportAnsi(stored, sauceDate());
    for (const Diagnostic& note : ansi.notes) {
      std::fprintf(stderr, "%s\n", formatDiagnostic(path, note).c_str());
    }
    out = std::move(ansi.bytes);
  } else if (!arguments.has(Option::cp437)) {
    ExtractedText text = storedTextAsUtf8(stored.text);
    warnOfInnerCrs(path, text.linesWithInnerCr);
    out.assign(text.utf8.begin(), text.utf8.end());
  }
  // A SAUCE record the executable carries goes behind the text, where build reads it again,
  // so that the text builds the same executable.
  if (stored.sauce && !arguments.has(Option::ansi)) {
    SauceRecord record = *stored.sauce;
    record.fileSize = static_cast<uint32_t>(out.size());
    std::vector<uint8_t> bytes = sauceBytes(record);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  writeOutput(arguments.value(Option::output).value_or("-"), out, input);
  return kExitOk;
}
