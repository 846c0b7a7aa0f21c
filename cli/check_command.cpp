#include <cstdio>

#include "cli/arguments.h"
#include "cli/standard_output.h"
#include "cli/verbs.h"
#include "converter/check.h"
#include "converter/document_file.h"

namespace {

constexpr const char* kHelp =
    R"(usage: mervalo check FILE.txt [--cp437] [--transliterate]

Reports the problems of a document's text, one a line, as
FILE:LINE:COLUMN: warning: WHAT, then how much of the room for a document it
takes. Exits with 0 when there is no warning, 1 when there is one or more.
build prints the same warnings, and builds all the same.

It warns of:
  - a tilde and one hex digit without a second: the tilde is dropped
  - a tilde, or a tilde and a number sign, at the end of a line
  - a bookmark for a character no F key goes to (only 1 to 9 and 0)
  - a second bookmark for the same F key (and says which press goes where)
  - text past the last column that Right can reach: Right stops 1,020
    columns in, so about 1,100 columns of a line can be seen
  - a tab, which shows as one cell, not as spaces
  - a colour escape whose foreground is its background: invisible text

  --cp437, --transliterate
                  as for build
)";

int check(const std::vector<std::string>& args) {
  Arguments arguments(args, {{"--cp437", false}, {"--transliterate", false}, {"--help", false}});
  if (arguments.has("--help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (arguments.operands().size() != 1) throw UsageError("give one FILE.txt");
  const std::string& path = arguments.operands().front();
  ConvertedText converted = convertTextFile(path, documentOptions(arguments));
  std::vector<DocumentWarning> warnings = checkDocument(converted.text, converted.conversion);
  std::string out;
  for (const DocumentWarning& warning : warnings) out += formatWarning(path, warning) + "\n";
  if (converted.conversion.transliterated > 0) {
    out += transliterationNote(path, converted.conversion.transliterated) + "\n";
  }
  SizeUse use = sizeUse(converted.text);
  out += formatSizeUse(path, use) + "\n";
  writeStandardOutput(out);
  return warnings.empty() && use.used <= use.room ? kExitOk : kExitWarnings;
}

}  // namespace

int runCheck(const std::vector<std::string>& args) {
  return reportingErrors("check", check, args);
}
