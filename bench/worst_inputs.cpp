// Writes the converter's worst inputs, each as large as a document may be, into DIR: one
// file a case, named for it, and "cases.tsv" with each file's name, --encoding and case;
// bench/inputs times the command on them.
//
//   worst_inputs DIR
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/open_document.h"
#include "tests/support/worst_inputs.h"

namespace {

namespace fs = std::filesystem;

std::string fileNameOf(const WorstInput& input) {
  std::string name;
  for (char c : input.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + fs::path(input.fileName).extension().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: worst_inputs DIR\n", stderr);
    return 2;
  }
  fs::path dir = argv[1];
  fs::create_directories(dir);
  std::ofstream list(dir / "cases.tsv");
  for (const WorstInput& input : worstInputs(documentInputLimit())) {
    std::string name = fileNameOf(input);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.bytes.data()),
               static_cast<std::streamsize>(input.bytes.size()));
    list << name << '\t' << input.characterSet.value_or("") << '\t' << input.name << '\n';
  }
  return 0;
}
