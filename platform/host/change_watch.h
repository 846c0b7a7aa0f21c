// Changes to one file on disk, told once they have settled.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

// A timer as a descriptor that becomes readable when it expires.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int fd() const { return fd_; }
  // Expires once after `after`, and then every `every` if that is not zero.
  void start(std::chrono::milliseconds after,
             std::chrono::milliseconds every = std::chrono::milliseconds::zero());
  void stop() { start(std::chrono::milliseconds::zero()); }
  // Whether it has expired since this was last asked.
  bool expired();

 private:
  int fd_;
};

// Changes to one file, seen through its directory, so that a file an editor replaces by
// renaming a new one over it is still followed; a directory removed and made again is
// watched again once it is back. A change settles once the file has been quiet for a moment,
// so that a file written piece by piece is told once, whole; but a file written without
// pause is still told every second.
class ChangeWatch {
 public:
  // Throws std::runtime_error when the file's directory cannot be watched.
  explicit ChangeWatch(const std::string& path);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Readable when there is something to look at: a descriptor to wait on beside others.
  int fd() const { return events_; }

  // Takes what has come; true when a change has settled and the file is to be read again.
  bool settled();

 private:
  bool watchDirectory();
  void changed();
  bool readEvents();
  void closeAll();

  std::string name_;
  std::filesystem::path directory_;
  int inotify_;
  int events_;
  int watch_ = -1;
  Timer settle_;
  Timer rewatch_;
  std::optional<std::chrono::steady_clock::time_point> burst_;
};
