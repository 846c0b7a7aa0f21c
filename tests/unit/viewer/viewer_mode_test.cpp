// The mode byte the viewer keeps for its host: at every key it reads, whether the key goes
// to a prompt's field, and to which, or the page waits for a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_script.h"
#include "tests/support/document_machine.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Answers key reads from a script, then with Esc, and notes the mode at each read: P for
// the page, F, N or T for that command's prompt, ? for anything else.
class ModeNotingKeys : public KeySource {
 public:
  explicit ModeNotingKeys(std::vector<uint16_t> keys) : keys_(std::move(keys)) {}

  uint16_t readKey() override {
    modes_ += letterOf(viewer.mode);
    if (next_ < keys_.size()) return keys_[next_++];
    if (++escapes_ > 8) throw std::runtime_error("the viewer did not end on Esc");
    return parseKeyScript("Esc").at(0);
  }
  const std::string& modes() const { return modes_; }

 private:
  static char letterOf(uint8_t mode) {
    switch (mode) {
      case kOnPage:
        return 'P';
      case kInFindPrompt:
        return 'F';
      case kInLinePrompt:
        return 'N';
      case kInWritePrompt:
        return 'T';
      default:
        return '?';
    }
  }

  std::vector<uint16_t> keys_;
  size_t next_ = 0;
  int escapes_ = 0;
  std::string modes_;
};

struct ModeCase {
  std::string keys;
  std::string modes;  // at each key read, the Esc reads that end the run included
  friend std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.keys; }
};

class ViewerModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ViewerModeTest, SaysAtEachKeyWhichPromptTakesIt) {
  const ModeCase& c = GetParam();
  DocumentMachine doc(numberedLines(60) + "~#1mark\n");
  ModeNotingKeys keys(parseKeyScript(c.keys));
  doc.machine().keys = &keys;
  runViewer();
  EXPECT_EQ(keys.modes(), c.modes);
  EXPECT_EQ(viewer.mode, kOnPage) << "once the viewer has ended";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewerModeTest,
    ::testing::Values(
        // Enter and Esc close a prompt; the keys of a movement command leave the page as it
        // was, and so does a key no command has.
        ModeCase{"Down F L i n Enter PgDn", "PPFFFFPP"}, ModeCase{"N 1 2 Esc C", "PNNNPP"},
        ModeCase{"T \"X.TXT\" Enter Up", "PTTTTTTPP"},
        // A prompt opened by a letter with Ctrl or Alt, a bookmark jump, an ignored key.
        ModeCase{"Alt+F Esc F1 a Ctrl+N Enter", "PFPPPNP"},
        // Keys that move in a field are the field's, not the page's.
        ModeCase{"F Home End Left Right Ins Del Enter Home", "PFFFFFFFPP"},
        // Esc on the page ends the viewer: no key is read after it.
        ModeCase{"Esc", "P"}));

// A host gives up a run inside a prompt (its key source fails there); the next run starts
// on the page all the same.
TEST(ViewerMode, ARunStartsOnThePageWhereverTheLastOneWasLeft) {
  struct FailingInPrompt : KeySource {
    std::vector<uint16_t> keys = parseKeyScript("N 1");
    size_t next = 0;
    uint16_t readKey() override {
      if (next == keys.size()) throw std::runtime_error("the key source is gone");
      return keys[next++];
    }
  };
  {
    DocumentMachine doc(numberedLines(30));
    FailingInPrompt failing;
    doc.machine().keys = &failing;
    EXPECT_THROW(runViewer(), std::runtime_error);
    EXPECT_EQ(viewer.mode, kInLinePrompt);
  }
  DocumentMachine doc(numberedLines(30));
  ModeNotingKeys keys(parseKeyScript("Down"));
  doc.machine().keys = &keys;
  runViewer();
  EXPECT_EQ(keys.modes(), "PP");
}

}  // namespace
