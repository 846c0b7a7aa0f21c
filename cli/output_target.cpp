#include "cli/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cli/output_file.h"
#include "cli/standard_output.h"

namespace {

std::runtime_error systemError(const std::string& name) {
  return std::runtime_error(name + ": " + std::strerror(errno));
}

void refuseTheInput(const std::string& name, const struct stat& output,
                    const DocumentInput& input) {
  if (input.identity && input.identity->device == output.st_dev &&
      input.identity->inode == output.st_ino) {
    std::string what = input.name == kStandardInputName ? "the file standard input reads"
                                                        : "the input file " + input.name;
    throw std::runtime_error(name + ": the output is " + what +
                             " itself: nothing was written, so as not to lose it");
  }
}

// A device, FIFO or socket that the name stands for, opened for writing; -1 for a regular
// file, a directory or a new name, which writeFileAtomically deals with.
int openedStream(const std::string& output, const struct stat& info) {
  if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return -1;
  int fd = ::open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw systemError(output);
  return fd;
}

void writeStream(int fd, const std::string& output, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      throw systemError(output);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) throw systemError(output);
}

}  // namespace

void writeOutput(const std::string& output, std::span<const uint8_t> bytes,
                 const DocumentInput& input) {
  struct stat info {};
  if (output == "-") {
    if (::fstat(STDOUT_FILENO, &info) == 0) refuseTheInput("standard output", info, input);
    writeStandardOutput(bytes);
    return;
  }
  if (::stat(output.c_str(), &info) != 0) {
    writeFileAtomically(output, bytes);  // a new name, or one it explains the trouble with
    return;
  }
  refuseTheInput(output, info, input);
  int fd = openedStream(output, info);
  if (fd < 0) {
    writeFileAtomically(output, bytes);
  } else {
    writeStream(fd, output, bytes);
  }
}
