#include "platform/host/disk_files.h"

#include <dirent.h>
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

#include "platform/host/beneath.h"
#include "text/figures.h"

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

constexpr const char* kLeadsOut = "a symbolic link that leads out of the files directory";
constexpr const char* kToNothing = "a symbolic link to nothing";
// How many symbolic links a name may go through, as the kernel allows.
constexpr int kMostLinks = 40;

// Why a path beneath the drive's root leads nowhere: the kernel says EXDEV for a link
// that leads out of it.
std::string whyNot(int error) {
  return error == EXDEV ? kLeadsOut : reason(error);
}

std::string upperAscii(std::string name) {
  for (char& c : name) c = static_cast<char>(dosname::upper(static_cast<uint8_t>(c)));
  return name;
}

// The Linux name that the DOS name `part` finds in the directory open on `directory`: one
// that is `part` in any letter case, spelt as `part` itself where there are several (else
// the first in byte order), or `part`, for a new file, where none is or the directory
// cannot be read.
std::string entryFor(int directory, const std::string& part) {
  int listed = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (entries == nullptr) {
    if (listed >= 0) ::close(listed);
    return part;
  }
  std::string found;
  while (const dirent* entry = ::readdir(entries)) {
    std::string name = entry->d_name;
    if (upperAscii(name) != part) continue;
    if (name == part) {
      found = name;
      break;
    }
    if (found.empty() || name < found) found = name;
  }
  ::closedir(entries);
  return found.empty() ? part : found;
}

// The DOS name `part` stores as, or empty where DOS takes none.
std::string storedPart(const std::string& part) {
  DosPathPart stored = dosPathPart(reinterpret_cast<const uint8_t*>(part.data()), part.size());
  return {reinterpret_cast<const char*>(stored.bytes), stored.length};
}

}  // namespace

DiskFileSink::DiskFileSink(std::string directory, std::array<PrintCommand, 2> printers)
    : root_(driveRoot(directory)), printers_(std::move(printers)) {
  if (!root_.empty()) rootFd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Whatever is still open was never finished: it is dropped, and no file is touched.
DiskFileSink::~DiskFileSink() {
  for (auto& [number, handle] : handles_) {
    if (handle.fd >= 0) ::close(handle.fd);
    if (handle.directory >= 0) ::close(handle.directory);
  }
  if (rootFd_ >= 0) ::close(rootFd_);
}

// `path`, relative to the drive's root, opened with `flags` beneath the root all the way
// (platform/host/beneath.h).
int DiskFileSink::beneath(const std::string& path, int flags) const {
  return openBeneath(rootFd_, path, flags);
}

// The DOS path `name`, part by part: each part found in the directory before it, which is
// opened beneath the root; the last part is then followed through its links.
DiskFileSink::Located DiskFileSink::onDrive(const std::string& name) const {
  std::vector<std::string> parts = driveParts(name);
  if (parts.empty()) return {"", reason(EISDIR)};
  std::string linuxPath;
  for (size_t k = 0;; ++k) {
    std::string part = storedPart(parts[k]);
    if (part.empty()) return {"", "DOS takes no name that begins with a dot"};
    int directory = beneath(linuxPath, O_RDONLY | O_DIRECTORY);
    if (directory < 0 && errno == EACCES) directory = beneath(linuxPath, O_PATH | O_DIRECTORY);
    if (directory < 0) return {"", whyNot(errno)};
    std::string entry = entryFor(directory, part);
    if (k + 1 == parts.size()) return followed(directory, linuxPath, entry);
    ::close(directory);
    linuxPath += (linuxPath.empty() ? "" : "/") + entry;
  }
}

// Where the name `last` in `directory` (at `linuxPath` from the root) leads through its
// symbolic links: the directory that holds what they name, and its name there.
DiskFileSink::Located DiskFileSink::followed(int directory, std::string linuxPath,
                                             std::string last) const {
  for (int hop = 0;; ++hop) {
    struct stat status {};
    if (::fstatat(directory, last.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      int error = errno;
      if (error == ENOENT && hop == 0) return {last, "", directory};  // a new file
      ::close(directory);
      return {"", error == ENOENT ? kToNothing : reason(error)};
    }
    if (!S_ISLNK(status.st_mode)) return {last, "", directory};
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(directory, last.c_str(), target, sizeof target - 1);
    ::close(directory);
    if (length < 0) return {"", reason(errno)};
    if (hop == kMostLinks) return {"", reason(ELOOP)};
    std::string joined = std::string(target, static_cast<size_t>(length));
    if (joined.starts_with('/')) return {"", kLeadsOut};
    if (!linuxPath.empty()) joined = linuxPath + "/" + joined;
    size_t slash = joined.find_last_of('/');
    linuxPath = slash == std::string::npos ? "" : joined.substr(0, slash);
    last = slash == std::string::npos ? joined : joined.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
      // A link to a directory: no file, but say whether it leads out.
      int fd = beneath(joined, O_PATH);
      if (fd < 0) return {"", errno == ENOENT ? kToNothing : whyNot(errno)};
      ::close(fd);
      return {"", reason(EISDIR)};
    }
    directory = beneath(linuxPath, O_PATH | O_DIRECTORY);
    if (directory < 0) return {"", errno == ENOENT ? kToNothing : whyNot(errno)};
  }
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
  if (!root_.empty()) return createOnDrive(name);
  Destination destination;
  if (WriteFailure why = lookAt(name, destination)) return refuse(name, *why);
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

// Create on the drive: everything relative to the directory that holds the file. What stands
// at the name is looked at without following it (its links are followed already); a link
// put there since is replaced itself, in that directory.
int16_t DiskFileSink::createOnDrive(const std::string& name) {
  Located located = onDrive(name);
  if (!located.why.empty()) return refuse(name, located.why);
  int directory = located.directory;
  const std::string& entry = located.path;
  auto refused = [&](const std::string& why) {
    ::close(directory);
    return refuse(name, why);
  };
  Destination destination{.path = entry};
  if (::fstatat(directory, entry.c_str(), &destination.status, AT_SYMLINK_NOFOLLOW) == 0) {
    mode_t mode = destination.status.st_mode;
    if (S_ISDIR(mode)) return refused(reason(EISDIR));
    if (S_ISREG(mode)) {
      destination.kind = Destination::Kind::regular;
    } else if (!S_ISLNK(mode)) {
      int fd = ::openat(directory, entry.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) return refused(reason(errno));
      ::close(directory);
      return add({.target = Target::stream, .name = name, .fd = fd});
    }
  } else if (errno != ENOENT) {
    return refused(reason(errno));
  }
  if (destination.kind == Destination::Kind::regular &&
      ((destination.status.st_mode & 0222) == 0 ||
       ::faccessat(directory, entry.c_str(), W_OK, 0) != 0)) {
    return refused("the file is read-only");
  }
  if (::faccessat(directory, ".", W_OK | X_OK, 0) != 0) return refused(reason(errno));
  return add({.target = Target::replace,
              .name = name,
              .destination = destination,
              .directory = directory,
              .entry = entry});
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
  int fd = -1;
  if (root_.empty()) {
    if (WriteFailure own = openStream(name, name, {watch_}, fd)) return refused(*own);
  } else {
    Located located = onDrive(name);
    if (!located.why.empty()) return refused(located.why);
    fd = ::openat(located.directory, located.path.c_str(),
                  O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    int error = errno;
    ::close(located.directory);
    if (fd < 0) return refused(reason(error));
  }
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
  if (handle.directory >= 0) ::close(handle.directory);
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
  watch_->tellOutcome("Written to " + handle.name + " (" + withCommas(handle.bytes.size()) +
                      " bytes)");
}

std::optional<std::string> DiskFileSink::commit(Handle& handle) {
  switch (handle.target) {
    case Target::replace:
      if (handle.directory >= 0) {
        return replaceFileAt(handle.directory, handle.entry, handle.destination, handle.bytes);
      }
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
