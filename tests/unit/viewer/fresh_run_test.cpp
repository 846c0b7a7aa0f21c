// A run of the viewer starts from the state the executable stores, whatever an earlier run
// in the same process left behind: the host runs many documents one after the other.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/key_script.h"
#include "platform/host/screen_text.h"
#include "tests/support/runs.h"

namespace {

std::string screenAfter(const std::string& text, const std::string& keys) {
  RunResult result = runOnHost(executableFor(text), parseKeyScript(keys));
  return screenDump(result.screen(), true);
}

TEST(FreshRun, NothingOfAnEarlierRunCarriesOver) {
  // The second document has no colour escape, so its page shows the initial colour; its
  // number prompt opens empty and types over (insert mode off), and so does the name field.
  const std::string plain = "one\ntwo\nthree\n";
  const std::string keys = "PgDn N 1 Left 2";
  const std::string nameKeys = "T x Left y";
  std::string alone = screenAfter(plain, keys);
  std::string aloneName = screenAfter(plain, nameKeys);

  // An earlier run that changes the running colour, leaves text in the number and name
  // fields, turns insert mode on and moves the status digits.
  const std::string earlier = "PgDn Right N 9 9 Enter N Ins 1 Enter T \"OUT.TXT\" Enter";
  screenAfter("~1eCOLOUR\n" + std::string(40, '\n'), earlier);
  EXPECT_EQ(screenAfter(plain, keys), alone);
  screenAfter("~1eCOLOUR\n" + std::string(40, '\n'), earlier);
  EXPECT_EQ(screenAfter(plain, nameKeys), aloneName);
}

}  // namespace
