// The one way the host writes a file that must never be left half-written: every output of
// the mervalo command (build, extract, html, the pictures) and T's files.
//
// - A new name or a regular file is replaced whole: the bytes go to a temporary file in the
//   same directory, which is then renamed over it. A new file gets mode 0666 less the umask;
//   a replaced one keeps its permissions (and, where root writes it, its owner).
// - A symbolic link is followed, and the file it names is written; the link stays. A link
//   to nothing is refused.
// - A FIFO or a device is written into, never replaced.
// - A directory is refused.
// The terminating signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held while a file is
// written, so that it is whole or untouched when they act; one that comes before the
// temporary file is renamed leaves the old file as it was. A FIFO or a terminal that takes
// no bytes does not hold them: the wait ends as soon as one comes, and where a front end
// offers it, Esc gives the wait up (see waiting.h).
//
// Each function returns nothing when all went well, or why not, as strerror says it or in
// words of its own.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/host/waiting.h"

using WriteFailure = std::optional<std::string>;

// How a write into a FIFO or a device may wait.
struct StreamWaits {
  WaitWatch* watch = nullptr;  // a front end that shows the wait and lets the user give up
  bool forReader = false;      // a FIFO nobody reads yet: wait for one, as cp does, or fail
};

// What stands where a name leads.
struct Destination {
  enum class Kind { none, regular, stream, directory };
  Kind kind = Kind::none;
  std::string path;       // a regular file's own path, links resolved; otherwise as named
  struct stat status {};  // of what stands there
};

// Writes all of `bytes` to the regular file open on `fd`, from its position; false with
// errno set when a write fails.
bool writeAll(int fd, std::span<const uint8_t> bytes);

// Looks at what `path` names, following symbolic links; fills `destination`.
WriteFailure lookAt(const std::string& path, Destination& destination);

// Why no temporary file can be made beside `destination`, or nothing when one can.
WriteFailure roomBeside(const Destination& destination);

// Writes `bytes` as a new file in place of `destination` (none or regular), through a
// temporary file beside it.
WriteFailure replaceFile(const Destination& destination, std::span<const uint8_t> bytes);

// The same for the file `name` in the directory open on `directory` (a name without a
// slash), whatever stands for `destination`'s kind and status: the temporary file is made,
// renamed and, on any failure, removed in that directory, wherever it has been moved to and
// whatever a name on the way to it now leads to.
WriteFailure replaceFileAt(int directory, const std::string& name, const Destination& destination,
                           std::span<const uint8_t> bytes);

// Opens the FIFO or device at `path` for writing, into `fd`. A FIFO nobody reads fails at
// once with ENXIO's reason, unless `waits.forReader` says to wait for a reader.
WriteFailure openStream(const std::string& path, const std::string& name, const StreamWaits& waits,
                        int& fd);

// Writes all of `bytes` into the FIFO or device open on `fd`, however slowly it takes them.
// A wait that is ended says how much went in.
WriteFailure writeStream(int fd, std::span<const uint8_t> bytes, const std::string& name,
                         const StreamWaits& waits);

// Writes `bytes` over the regular file open on `fd` from its start, where no temporary file
// can be made beside it: what is behind them stays, unless `ended` says to end the file
// there. It is first made sure that the file system has room for them, so that the file is
// either as it was or holds them all; where the file system does not tell, and the write
// fails midway all the same, the failure says what the file now holds.
WriteFailure writeInPlace(int fd, std::span<const uint8_t> bytes, bool ended);

// `bytes` to whatever `path` names, by the rules above.
WriteFailure writeFileSafely(const std::string& path, std::span<const uint8_t> bytes,
                             const StreamWaits& waits);
