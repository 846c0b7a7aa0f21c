// Running the mervalo command as a user runs it, each test in a directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a "/", which must not make a directory of its own
    // that TearDown would leave behind.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    dir_ = fs::temp_directory_path() / ("mervalo-cli-" + std::to_string(::getpid()) + "-" + test);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Runs mervalo with `arguments` (already quoted for the shell), standard input read from
  // `input`; `output` redirects its standard output elsewhere than the file that is read back.
  Outcome run(const std::string& arguments, const std::string& input = "/dev/null",
              const std::string& output = "") {
    fs::path out = dir_ / "stdout";
    fs::path err = dir_ / "stderr";
    std::string command = std::string(MERVALO_BINARY) + " " + arguments + " >" +
                          (output.empty() ? out.string() : output) + " 2>" + err.string() + " <" +
                          input;
    return finished(std::system(command.c_str()));
  }

  // The same, behind shell settings (such as "umask 077;").
  Outcome runShell(const std::string& settings, const std::string& arguments) {
    fs::path out = dir_ / "stdout";
    fs::path err = dir_ / "stderr";
    std::string command = settings + " " + std::string(MERVALO_BINARY) + " " + arguments + " >" +
                          out.string() + " 2>" + err.string() + " </dev/null";
    return finished(std::system(command.c_str()));
  }

  Outcome finished(int status) {
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText(dir_ / "stdout"),
            fileText(dir_ / "stderr")};
  }

  // The files in the test's directory other than the captured output.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name != "stdout" && name != "stderr") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};
