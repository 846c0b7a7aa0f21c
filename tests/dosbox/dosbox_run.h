// Running a few DOS commands under DOSBox, headless, on a drive C: of our own, and reading
// back what they left on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// DOSBox is missing, did not end in time, or failed; the message says which, with its log.
class DosboxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Files by DOS name (upper case, 8.3), in a directory as "DIR/NAME.EXT".
using DriveFiles = std::map<std::string, std::vector<uint8_t>>;

struct DosboxJob {
  DriveFiles files;  // put on C: before DOSBox starts
  // Run at C:\ in order, from a batch file; DOSBox exits after the last.
  std::vector<std::string> commands;
  std::chrono::seconds timeout{30};
};

// Runs the job in a fresh temporary directory mounted as C: and returns every file on C:
// afterwards (the job's own included). Throws DosboxError.
DriveFiles runDosbox(const DosboxJob& job);
