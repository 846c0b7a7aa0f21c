// A document of 400 KB in the large layout's executable under DOSBox's BIOS and DOS, against
// the host build on the same executable: the lines beyond the segment's first 64 KiB (the
// end, a search hit, a bookmark, a line gone to by number) show alike cell for cell, and T
// writes the whole text, in parts, byte for byte; and the packed executable of it, restored
// by its unpacker past 64 KiB, does the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/executable.h"
#include "converter/packing.h"
#include "converter/text_conversion.h"
#include "platform/host/key_script.h"
#include "tests/dosbox/dosbox_run.h"
#include "tests/dosbox/dosbox_viewer.h"

namespace {

// 10,000 lines of 40 bytes with their CR LF; a needle in line 9,000 and a bookmark for F5 at
// the start of line 8,000.
std::vector<uint8_t> largeExecutable() {
  std::string text;
  for (int n = 1; n <= 10'000; ++n) {
    std::string line = "Line " + std::to_string(n) + " of 10000";
    if (n == 9'000) line += " needle";
    if (n == 8'000) line = "~#5" + line + " bookmark";
    line.resize(38, '.');
    text += line + "\n";
  }
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return buildExecutable(convertDocument(bytes, {InputEncoding::utf8}), makeTitleField("LARGE"),
                         ViewerKind::large);
}

TEST(LargeDocumentUnderDosbox, ShowsAndWritesWhatTheHostBuildDoes) {
  std::vector<uint8_t> executable = largeExecutable();
  ASSERT_GT(executable.size(), 400'000u);
  std::vector<uint8_t> packed = packExecutable(executable);
  const std::vector<std::string> scripts = {
      "End",
      "PgDn PgDn Down",
      R"(F "needle" Enter)",
      R"(End F "line 2 " Enter C)",
      "F5 Right",
      R"(N "9999" Enter Down)",
      R"(End T "ALL.TXT" Enter)",
  };
  std::vector<ViewerRun> runs;
  for (const std::vector<uint8_t>* file : {&executable, &packed}) {
    for (const std::string& script : scripts) runs.push_back({*file, parseKeyScript(script)});
  }
  std::vector<ViewerScreens> screens = runUnderDosbox(runs);
  ASSERT_EQ(screens.size(), runs.size());
  for (size_t k = 0; k < runs.size(); ++k) {
    bool isPacked = k >= scripts.size();
    SCOPED_TRACE("keys: " + scripts[k % scripts.size()] + (isPacked ? ", packed" : ""));
    expectSameRun(hostScreens(executable, runs[k].keys), screens[k]);
    if (k % scripts.size() + 1 == scripts.size()) {
      ASSERT_EQ(screens[k].written.count("ALL.TXT"), 1u) << "T wrote no file under DOS";
      EXPECT_EQ(screens[k].written.at("ALL.TXT").size(), 400'000u);
    }
  }
}

}  // namespace
