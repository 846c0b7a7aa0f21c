// The file services over the host's own files and printers, for the viewer that `mervalo
// view` and `mervalo screen` run: what DOS would write to a file or a printer port goes to a
// Linux file or a print command.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/file_writer.h"
#include "platform/host/machine.h"
#include "platform/host/print_command.h"
#include "platform/host/waiting.h"

// A name is taken as DOS takes it (platform/dos_names.h): trailing blanks dropped, a blank
// name and the bytes DOS refuses in names refused. The names DOS gives its printer ports
// print: the text goes to the port's print command on its standard input; NUL takes the
// text and keeps nothing; the other DOS devices are a failed write. Any other name is a
// Linux path, relative to the current directory, `\` an ordinary character in it; or, for a
// sink given a directory, a DOS path on a drive whose root is that directory: `\` and `/`
// separate, a drive letter and a leading separator are the root, ".." at the root stays
// there, and each part is a DOS name, as DOS stores it (capitals, 8.3, a trailing dot
// dropped): it finds a file or directory whose Linux name is that in any letter case, and
// a new file gets it in capitals. The path is followed beneath the directory
// (platform/host/beneath.h), a symbolic link included, and a link that leads out of it
// (an absolute one among them) is refused, as DOS refuses a path that does not exist; the file is
// then made, renamed and removed relative to the directory that holds it, so that nothing outside
// the drive is ever written, however its directories and links are swapped meanwhile.
//
// Create and open keep their DOS meaning, in the safe form of file_writer.h: create
// replaces a regular file whole or makes a new one; it fails on a directory, a file without
// write permission (read-only, as DOS has it, also for root) or where the directory cannot
// take the temporary file. Open, which the viewer tries next, writes an existing file in
// place, where there is room for the text. A FIFO or a device is written into by either; one
// that takes the text slowly, or not at all, is waited on as file_writer.h says, and in
// `view` the status row says so and Esc gives up. Nothing reaches a file before its handle
// is closed.
class DiskFileSink : public FileSink {
 public:
  // `printers` holds the commands of LPT1 and LPT2; an empty `directory` is the current
  // directory, with Linux paths.
  DiskFileSink(std::string directory, std::array<PrintCommand, 2> printers);
  ~DiskFileSink() override;
  DiskFileSink(const DiskFileSink&) = delete;
  DiskFileSink& operator=(const DiskFileSink&) = delete;

  int16_t create(const std::string& name) override;
  int16_t open(const std::string& name) override;
  void write(int16_t handle, std::span<const uint8_t> bytes) override;
  void close(int16_t handle) override;
  void watchWaits(WaitWatch* watch) override { watch_ = watch; }

  // What went wrong, one message for each name that was not written or printed, oldest
  // first: "cannot write NAME: why" or "cannot print to LPTn: why".
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  enum class Target {
    replace,  // a regular file or a new name: written whole through a temporary file
    inPlace,  // an existing regular file, opened: written over from its start
    stream,   // a FIFO or a device: written into
    printer,  // a printer port: the bytes go to its print command
    discard,  // NUL: the bytes go nowhere
  };
  struct Handle {
    Target target = Target::replace;
    std::string name;           // as the viewer gave it
    Destination destination{};  // for replace: the file, or the new name, links resolved
    int fd = -1;
    int directory = -1;   // on the drive, for replace: the directory that holds it
    std::string entry{};  // ... and the name in it
    int port = 0;
    std::vector<uint8_t> bytes{};  // written from the start of the file
    bool ended = false;            // a write of no bytes ended the file behind `bytes`
  };

  // Where a name on the drive leads: the directory that holds it (open, and the caller's to
  // close) and its name there, or why it leads nowhere.
  struct Located {
    std::string path;
    std::string why{};
    int directory = -1;
  };
  Located onDrive(const std::string& name) const;
  Located followed(int directory, std::string linuxPath, std::string last) const;
  int beneath(const std::string& path, int flags) const;
  int16_t createOnDrive(const std::string& name);
  int16_t openOnDrive(const std::string& name, const std::string& why);
  static std::optional<std::string> notAFile(const DosName& taken);
  int16_t deviceHandle(const std::string& name, const DosName& taken);
  int16_t add(Handle handle);
  int16_t refuse(const std::string& name, const std::string& why);
  std::optional<std::string> commit(Handle& handle);
  std::optional<std::string> print(const Handle& handle);
  void fail(std::string message);
  void tellWritten(const Handle& handle);

  std::string root_;  // the drive's root, or empty for Linux paths
  int rootFd_ = -1;   // the drive's root, open
  WaitWatch* watch_ = nullptr;
  std::array<PrintCommand, 2> printers_;
  std::map<int16_t, Handle> handles_;
  int16_t nextHandle_ = 5;
  std::string refusedName_;  // the last create that failed, and why
  std::string refusedWhy_;
  std::vector<std::string> failures_;
};
