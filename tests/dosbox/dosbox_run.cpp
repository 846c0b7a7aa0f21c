#include "tests/dosbox/dosbox_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/support/bytes.h"
#include "tests/support/temporary_directory.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kMissingDosbox =
    "dosbox is not installed: the DOSBox smoke test needs Debian's dosbox "
    "(scripts/setup installs it)";

// Takes the first executable match in PATH order and skips empty entries, so "/usr/bin::/bin"
// searches just the two named directories.
std::string dosboxProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    // The last entry has no colon after it, so the end is clamped to the string's length and the
    // next start passes it, ending the loop. For "/a:/b" the entries are 0 to 2 and 3 to 5, then
    // start is 6.
    size_t end = std::min(dirs.find(':', start), dirs.size());
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / "dosbox";
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  throw DosboxError(kMissingDosbox);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this check covers it too.
  if (!out) throw DosboxError("cannot write " + path.string());
}

// No window, no sound devices, a fixed CPU speed well above what the programs need; the
// shell mounts the drive and calls the job's batch file on drive D:, then leaves DOSBox. The
// commands stand in a batch file rather than in the configuration's own start-up commands,
// which DOSBox holds in 4 KB: a longer list ran nothing at all.
std::string configuration(const fs::path& drive, const fs::path& batchDrive) {
  return "[sdl]\nfullscreen=false\n"
         "[cpu]\ncore=normal\ncycles=fixed 100000\n"
         "[mixer]\nnosound=true\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[midi]\nmpu401=none\nmididevice=none\n"
         "[autoexec]\n"
         "mount c \"" +
         drive.string() + "\"\nmount d \"" + batchDrive.string() +
         "\"\nc:\ncall d:\\JOB.BAT\nexit\n";
}

// The job's commands, one a line with DOS's line ends.
std::string batchFile(const std::vector<std::string>& commands) {
  std::string text;
  for (const std::string& command : commands) text += command + "\r\n";
  return text;
}

// Our environment with SDL's video and audio on dummy drivers and HOME in the run's
// directory, where DOSBox may keep its own configuration.
std::vector<std::string> environment(const fs::path& home) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    // The old values are left out rather than added to, because with two entries of one name it is
    // up to the reader which one counts.
    if (variable.starts_with("SDL_VIDEODRIVER=") || variable.starts_with("SDL_AUDIODRIVER=") ||
        variable.starts_with("HOME=")) {
      continue;
    }
    variables.emplace_back(variable);
  }
  variables.push_back("SDL_VIDEODRIVER=dummy");
  variables.push_back("SDL_AUDIODRIVER=dummy");
  variables.push_back("HOME=" + home.string());
  return variables;
}

// The result borrows the strings' own storage, so they must outlive it and stay unchanged. The
// closing null marks the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Starts DOSBox in a process group of its own, output to `log`, input from /dev/null.
pid_t spawnDosbox(const fs::path& config, const fs::path& log, const fs::path& home) {
  std::vector<std::string> arguments = {dosboxProgram(), "-conf", config.string()};
  std::vector<std::string> variables = environment(home);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so descriptor 1 is already the log when 2 is
  // made a copy of it. Sharing one file offset, the two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered after the child itself, which is what lets waitFor signal
  // the group as -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  int error = posix_spawn(&pid, arguments[0].c_str(), &actions, &attributes,
                          pointers(arguments).data(), pointers(variables).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) throw DosboxError("cannot start dosbox: " + std::string(strerror(error)));
  return pid;
}

// The wait status, or nothing when the timeout passed; DOSBox is then killed.
std::optional<int> waitFor(pid_t pid, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WNOHANG makes this return 0 while DOSBox still runs. Asking before looking at the clock
    // means that even a timeout of zero gets one check.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw DosboxError("waitpid: " + std::string(strerror(errno)));
    if (std::chrono::steady_clock::now() >= deadline) {
      // The negative number reaches the whole process group, including processes DOSBox started
      // that stayed in it. The wait that follows reaps DOSBox so that no zombie remains.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Keys are paths relative to the drive with forward slashes, such as "OUT/A.TXT". Directories get
// no entry of their own, so an empty one does not show.
DriveFiles driveFiles(const fs::path& drive) {
  DriveFiles files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(drive)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = fileText(entry.path());
    files[entry.path().lexically_relative(drive).generic_string()] =
        std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  return files;
}

}  // namespace

DriveFiles runDosbox(const DosboxJob& job) {
  dosboxProgram();  // before any work, so that a missing DOSBox says just that
  TemporaryDirectory run("mervalo-dosbox");
  fs::path drive = run.path() / "c";
  fs::create_directory(drive);
  for (const auto& [name, bytes] : job.files) {
    fs::path path = drive / name;
    fs::create_directories(path.parent_path());
    writeFile(path, std::string(bytes.begin(), bytes.end()));
  }
  fs::path batchDrive = run.path() / "d";
  fs::create_directory(batchDrive);
  writeFile(batchDrive / "JOB.BAT", batchFile(job.commands));
  fs::path config = run.path() / "dosbox.conf";
  fs::path log = run.path() / "dosbox.log";
  writeFile(config, configuration(drive, batchDrive));
  std::optional<int> status = waitFor(spawnDosbox(config, log, run.path()), job.timeout);
  if (!status) {
    throw DosboxError("dosbox did not end within " + std::to_string(job.timeout.count()) +
                      " s; its output:\n" + fileText(log));
  }
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    throw DosboxError("dosbox failed (wait status " + std::to_string(*status) + "); its output:\n" +
                      fileText(log));
  }
  return driveFiles(drive);
}
