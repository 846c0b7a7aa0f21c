// Writes the man page, gzip-compressed as Debian installs man pages, and the bash
// completion, both made from the option table:
//     mervalo_docs MAN_PAGE.1 MAN_PAGE.1.gz COMPLETION
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "cli/command_docs.h"

namespace {

bool writeText(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// gzip -9n's form: no name and no time stamp in the header, so that builds are reproducible.
bool writeCompressed(const char* path, const std::string& text) {
  gzFile out = gzopen(path, "wb9");
  if (out == nullptr) return false;
  bool written = gzwrite(out, text.data(), static_cast<unsigned>(text.size())) ==
                 static_cast<int>(text.size());
  return gzclose(out) == Z_OK && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: mervalo_docs MAN_PAGE.1 MAN_PAGE.1.gz COMPLETION\n", stderr);
    return 2;
  }
  std::string page = manPage();
  if (!writeText(argv[1], page) || !writeCompressed(argv[2], page) ||
      !writeText(argv[3], bashCompletion())) {
    std::perror("mervalo_docs");
    return 1;
  }
  return 0;
}
