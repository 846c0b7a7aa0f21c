#include "platform/host/disk_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

// Whether the file may be written: by the system's rules, and, as DOS keeps a read-only
// file for everyone, never when no write permission is set at all.
bool mayWrite(const std::string& path, const struct stat& status) {
  return (status.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// A byte of a name as a message shows it: '*', or 0x09 for a control byte.
std::string shownByte(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return hex;
  }
  return std::string("'") + static_cast<char>(byte) + "'";
}

// 20504 as "20,504".
std::string groupedThousands(size_t number) {
  std::string digits = std::to_string(number);
  for (auto at = static_cast<ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits;
}

// "cannot write NAME: why", the name's control bytes shown as \xNN.
std::string cannotWrite(const std::string& name, const std::string& why) {
  std::string shown;
  for (char c : name) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return "cannot write " + (shown.empty() ? std::string("''") : shown) + ": " + why;
}

// The directory that stands for the drive's root, with its symbolic links resolved, so
// that where a name leads can be compared with it; as given when it cannot be resolved.
std::string driveRoot(const std::string& directory) {
  if (directory.empty()) return directory;
  char resolved[PATH_MAX];
  return ::realpath(directory.c_str(), resolved) != nullptr ? resolved : directory;
}

// The parts of a DOS path below the drive's root: a drive letter names this drive, `\` and
// `/` separate, "." stays and ".." goes up, but never above the root.
std::vector<std::string> driveParts(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    name.remove_prefix(2);
  }
  std::vector<std::string> parts;
  while (!name.empty()) {
    size_t end = name.find_first_of("/\\");
    std::string_view part = name.substr(0, end);
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
  }
  return parts;
}

bool isWithin(const std::string& path, const std::string& root) {
  return path == root || (path.starts_with(root) && (root == "/" || path[root.size()] == '/'));
}

}  // namespace

DiskFileSink::DiskFileSink(std::string directory, std::array<PrintCommand, 2> printers)
    : root_(driveRoot(directory)), printers_(std::move(printers)) {}

// Whatever is still open was never finished: it is dropped, and no file is touched.
DiskFileSink::~DiskFileSink() {
  for (auto& [number, handle] : handles_) {
    if (handle.fd >= 0) ::close(handle.fd);
  }
}

DiskFileSink::Located DiskFileSink::locate(const std::string& name) const {
  if (root_.empty()) return {name};
  std::vector<std::string> parts = driveParts(name);
  if (parts.empty()) return {"", reason(EISDIR)};
  std::string path = root_ == "/" ? "" : root_;
  for (size_t k = 0; k < parts.size(); ++k) {
    path += "/" + parts[k];
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT && k + 1 == parts.size()) return {path};  // a new file
      return {"", reason(errno)};
    }
    if (!S_ISLNK(status.st_mode)) continue;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
      return {"", errno == ENOENT ? "a symbolic link to nothing" : reason(errno)};
    }
    if (!isWithin(resolved, root_)) {
      return {"", "a symbolic link that leads out of the files directory"};
    }
    path = resolved;
  }
  return {path};
}

int16_t DiskFileSink::add(Handle handle) {
  handles_.emplace(nextHandle_, std::move(handle));
  return nextHandle_++;
}

int16_t DiskFileSink::refuse(const std::string& name, const std::string& why) {
  refusedName_ = name;
  refusedWhy_ = why;
  return -1;
}

// Why DOS takes no file by the name, or nothing when it is a file's name.
std::optional<std::string> DiskFileSink::notAFile(const DosName& taken) {
  switch (taken.kind) {
    case DosNameKind::file:
    case DosNameKind::printer:
    case DosNameKind::discard:
      return std::nullopt;
    case DosNameKind::device:
      return "a DOS device that is neither a printer port nor NUL";
    case DosNameKind::blank:
      return "the name is blank";
    case DosNameKind::badByte:
      return "DOS takes no " + shownByte(taken.bad) + " in a name";
    case DosNameKind::directory:
      return reason(EISDIR);
  }
  return std::nullopt;
}

// The handle of the device a name stands for: 0 for a file's name, -1 when it is none.
int16_t DiskFileSink::deviceHandle(const std::string& name, const DosName& taken) {
  if (taken.kind == DosNameKind::printer) {
    return add({.target = Target::printer, .name = name, .port = taken.port});
  }
  if (taken.kind == DosNameKind::discard) return add({.target = Target::discard, .name = name});
  return taken.kind == DosNameKind::file ? 0 : -1;
}

int16_t DiskFileSink::create(const std::string& given) {
  DosName taken = takeDosName(given);
  std::string name = given.substr(0, taken.length);
  if (std::optional<std::string> why = notAFile(taken)) return refuse(name, *why);
  if (int16_t device = deviceHandle(name, taken); device != 0) return device;
  Located located = locate(name);
  if (!located.why.empty()) return refuse(name, located.why);
  Destination destination;
  if (WriteFailure why = lookAt(located.path, destination)) return refuse(name, *why);
  switch (destination.kind) {
    case Destination::Kind::directory:
      return refuse(name, reason(EISDIR));
    case Destination::Kind::stream: {
      int fd = -1;
      if (WriteFailure why = openStream(destination.path, name, {watch_}, fd)) {
        return refuse(name, *why);
      }
      return add({.target = Target::stream, .name = name, .destination = destination, .fd = fd});
    }
    case Destination::Kind::regular:
      if (!mayWrite(destination.path, destination.status)) {
        return refuse(name, "the file is read-only");
      }
      break;
    case Destination::Kind::none:
      break;
  }
  if (WriteFailure why = roomBeside(destination)) return refuse(name, *why);
  return add({.target = Target::replace, .name = name, .destination = destination});
}

int16_t DiskFileSink::open(const std::string& given) {
  DosName taken = takeDosName(given);
  std::string name = given.substr(0, taken.length);
  std::string why = refusedName_ == name ? refusedWhy_ : "";
  refusedName_.clear();
  refusedWhy_.clear();
  auto refused = [&](const std::string& own) {
    fail(cannotWrite(name, why.empty() ? own : why));
    return int16_t{-1};
  };
  if (std::optional<std::string> own = notAFile(taken)) return refused(*own);
  if (int16_t device = deviceHandle(name, taken); device != 0) return device;
  Located located = locate(name);
  if (!located.why.empty()) return refused(located.why);
  int fd = -1;
  if (WriteFailure own = openStream(located.path, name, {watch_}, fd)) return refused(*own);
  struct stat status;
  if (::fstat(fd, &status) != 0 || (S_ISREG(status.st_mode) && (status.st_mode & 0222) == 0)) {
    ::close(fd);
    return refused("the file is read-only");
  }
  return add({.target = S_ISREG(status.st_mode) ? Target::inPlace : Target::stream,
              .name = name,
              .fd = fd});
}

void DiskFileSink::write(int16_t number, std::span<const uint8_t> bytes) {
  auto found = handles_.find(number);
  if (found == handles_.end()) return;
  Handle& handle = found->second;
  handle.bytes.insert(handle.bytes.end(), bytes.begin(), bytes.end());
  if (bytes.empty()) handle.ended = true;
}

void DiskFileSink::close(int16_t number) {
  auto found = handles_.find(number);
  if (found == handles_.end()) return;
  Handle handle = std::move(found->second);
  handles_.erase(found);
  std::optional<std::string> failure = commit(handle);
  if (handle.fd >= 0) ::close(handle.fd);
  if (!failure) return tellWritten(handle);
  if (handle.target == Target::printer) {
    fail("cannot print to LPT" + std::to_string(handle.port) + ": " + *failure);
  } else {
    fail(cannotWrite(handle.name, *failure));
  }
}

// Kept for the end of the run, and told at once to a front end that tells it.
void DiskFileSink::fail(std::string message) {
  failures_.push_back(message);
  if (watch_ == nullptr) return;
  message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  watch_->tellOutcome(message);
}

void DiskFileSink::tellWritten(const Handle& handle) {
  if (watch_ == nullptr) return;
  if (handle.target == Target::printer) {
    std::string command;
    for (const std::string& word : printers_[static_cast<size_t>(handle.port - 1)]) {
      command += (command.empty() ? "" : " ") + word;
    }
    watch_->tellOutcome("Printed to LPT" + std::to_string(handle.port) + " with '" + command + "'");
    return;
  }
  watch_->tellOutcome("Written to " + handle.name + " (" + groupedThousands(handle.bytes.size()) +
                      " bytes)");
}

std::optional<std::string> DiskFileSink::commit(Handle& handle) {
  switch (handle.target) {
    case Target::replace:
      return replaceFile(handle.destination, handle.bytes);
    case Target::inPlace:
      return writeInPlace(handle.fd, handle.bytes, handle.ended);
    case Target::stream:
      return writeStream(handle.fd, handle.bytes, handle.name, {watch_});
    case Target::printer:
      return print(handle);
    case Target::discard:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> DiskFileSink::print(const Handle& handle) {
  return runPrintCommand(printers_[static_cast<size_t>(handle.port - 1)], handle.bytes,
                         "LPT" + std::to_string(handle.port), watch_);
}
