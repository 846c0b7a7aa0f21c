// The verbs of the mervalo command, which their rows in the verb table carry; each returns
// the process's exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"

int runBuild(const ParsedArguments& arguments);
int runHtml(const ParsedArguments& arguments);
int runCheck(const ParsedArguments& arguments);
int runExtract(const ParsedArguments& arguments);
int runInfo(const ParsedArguments& arguments);
int runScreen(const ParsedArguments& arguments);
int runView(const ParsedArguments& arguments);

// Exit statuses shared by the verbs.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // bad input: a file that cannot be read or converted
inline constexpr int kExitUsage = 2;    // the command line itself is wrong
// What a verb found could not be written out (standard output full or closed): the same
// status as an error, so that no script takes the lost result for a pass.
inline constexpr int kExitOutputFailed = 2;

// Prints "mervalo: <message>" on stderr.
void reportError(const std::string& message);

struct DocumentOptions;
class DiskFileSink;

// A verb's FILE operand, read: a path, or "-" for standard input, named "stdin" in messages
// and in the default title. Read only as far as a document can reach: a pipe may never end.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};
struct DocumentInput {
  std::string name;
  std::vector<uint8_t> bytes;
  std::optional<FileIdentity> identity;  // a regular file's, so that no output replaces it
};
DocumentInput readDocumentOperand(const std::string& operand);
inline constexpr const char* kStandardInputName = "stdin";
// The name of a FILE operand in messages: kStandardInputName for "-".
std::string operandName(const std::string& operand);

// --title, --cp437, --encoding, --transliterate and the rest, shared by every verb that
// converts a text file. Where `cp437Reads` is false, --cp437 is about what the verb writes
// (extract's), and a text FILE is read as UTF-8 or as --encoding says.
DocumentOptions documentOptions(const ParsedArguments& arguments, bool cp437Reads = true);

// The options of the verbs that run the viewer on the host's files: --lpt1 and --lpt2.
inline constexpr Option kPrintOptions[] = {Option::lpt1, Option::lpt2};

// Where T writes: names relative to `directory` (empty: the current one), and the print
// commands of --lpt1 and --lpt2 (default: lp).
DiskFileSink hostFiles(const ParsedArguments& arguments, const std::string& directory);

// Says on stderr, in one line, what T could not write, if anything.
void reportWriteFailures(const char* verb, const DiskFileSink& files);

// Runs `body` and turns what it throws into a message and an exit status.
int reportingErrors(std::string_view verb, const std::function<int()>& body);
