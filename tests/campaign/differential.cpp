/*
 * Runs one executable image through the host and the emulator with the same keys and gathers the
 * differences into a string; an empty string is the sole sign of agreement. Shrinking rests on
 * that test: a smaller copy of the case is rebuilt, run in both builds, and adopted if the string
 * is still non-empty. executableOf has to come before runBoth, since it may drop lines from the
 * case it is given.
 */
#include "tests/campaign/differential.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "converter/builder.h"
#include "platform/host/screen_text.h"
#include "tests/support/runs.h"

namespace {

std::string compareScreens(const std::string& which, const CellScreen& host,
                           const CellScreen& real) {
  std::ostringstream out;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      if (host.cell(row, column) == real.cell(row, column)) continue;
      out << which << " row " << row << " differs from column " << column << "\n  host |"
          << screenRowText(host, row) << "|\n  real |" << screenRowText(real, row) << "|\n";
      break;
    }
  }
  if (host.cursor().row != real.cursor().row || host.cursor().column != real.cursor().column) {
    out << which << " cursor: host " << int{host.cursor().row} << " " << int{host.cursor().column}
        << ", real " << int{real.cursor().row} << " " << int{real.cursor().column} << "\n";
  }
  return out.str();
}

std::string compareRuns(const RunResult& host, const RunResult& real) {
  std::string out;
  // Comparing the presence first makes both dereferences below valid; two empty screens add
  // nothing to the report.
  if (host.waitingScreen.has_value() != real.waitingScreen.has_value()) {
    out += "only one build waited for a key beyond the script\n";
  } else if (host.waitingScreen) {
    out += compareScreens("waiting screen", *host.waitingScreen, *real.waitingScreen);
  }
  out += compareScreens("end screen", host.endScreen, real.endScreen);
  if (host.files != real.files) out += "the files on the drive differ\n";
  if (host.printed != real.printed) out += "what the printer ports received differs\n";
  if (host.ended != real.ended) out += "only one build ended\n";
  return out;
}

// Turns an exception into text in `failure` and hands back a blank result. runBoth then returns
// the text without comparing, so two builds failing alike still count as a mismatch.
template <typename Run>
RunResult guarded(Run run, std::string& failure, const char* build) {
  try {
    return run();
  } catch (const std::exception& error) {
    failure += std::string(build) + " failed: " + error.what() + "\n";
    return RunResult{};
  }
}

bool mismatches(CampaignCase& k) {
  std::vector<uint8_t> executable = executableOf(k);
  return !runBoth(k, executable).empty();
}

// Tries removing each run of `size` items (or lines), from the end back, keeping every cut
// after which the mismatch stays; says whether any was kept.
template <typename Items>
bool cutRuns(CampaignCase& k, Items CampaignCase::*items, size_t size) {
  bool cut = false;
  // Going from the end leaves the positions still to be tried unmoved by a cut. With 7 items and
  // size 3 it tries 4 to 6, then 1 to 3; item 0 has to wait for a smaller size. `size` must be at
  // least 1, or the loop would not end.
  for (size_t at = (k.*items).size(); at >= size; at -= size) {
    CampaignCase smaller = k;
    auto& list = smaller.*items;
    list.erase(list.begin() + static_cast<ptrdiff_t>(at - size),
               list.begin() + static_cast<ptrdiff_t>(at));
    if (mismatches(smaller)) {
      k = std::move(smaller);
      cut = true;
    }
  }
  return cut;
}

template <typename Items>
void cutDown(CampaignCase& k, Items CampaignCase::*items) {
  // Ten items are tried in runs of 5, 2 and 1, and a size is repeated until a pass cuts nothing,
  // as one cut can make another possible.
  for (size_t size = std::max<size_t>((k.*items).size() / 2, 1); size >= 1; size /= 2) {
    while (cutRuns(k, items, size)) {
    }
  }
}

// Shortens each line to as little as keeps the mismatch.
void shortenLines(CampaignCase& k) {
  for (size_t line = 0; line < k.lines.size(); ++line) {
    // A line of 9 bytes first loses its last 5; if the mismatch goes, 2 and then 1 are tried.
    // Rounding up lets a line of one byte become empty.
    for (size_t cut = (k.lines[line].size() + 1) / 2; cut >= 1;) {
      cut = std::min(cut, k.lines[line].size());
      if (cut == 0) break;
      CampaignCase shorter = k;
      shorter.lines[line].resize(shorter.lines[line].size() - cut);
      if (mismatches(shorter)) {
        k = std::move(shorter);
      } else {
        cut /= 2;
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> executableOf(CampaignCase& k) {
  for (;;) {
    try {
      return buildExecutable(k.storedText(), makeTitleField(k.title));
    } catch (const BuildError&) {
      k.lines.pop_back();
    }
  }
}

std::string runBoth(const CampaignCase& k, const std::vector<uint8_t>& executable) {
  std::vector<uint16_t> keys = k.keys();
  std::string failure;
  RunResult host = guarded([&] { return runOnHost(executable, keys); }, failure, "host");
  RunResult real = guarded([&] { return runInEmulator(executable, keys); }, failure, "real mode");
  return failure.empty() ? compareRuns(host, real) : failure;
}

// The second pass over the script is there because a smaller document may need fewer keys. Any
// mismatch keeps a cut, so the final one may not be the one first found.
CampaignCase shrink(CampaignCase k) {
  cutDown(k, &CampaignCase::script);
  cutDown(k, &CampaignCase::lines);
  shortenLines(k);
  cutDown(k, &CampaignCase::script);
  return k;
}
