// What the page must show, from the host build: prints, as one JSON object,
//   "scenarios": every scenario file run on the host, on the drive it states: its document,
//                its keys as BIOS key words, the screen the viewer waited on when they ran
//                out (or null) and the screen it ended on;
//   "traces":    calls of the screen services, hand-picked and random, with the cells and
//                cursor the host's cell screen model is left with;
// for the browser tests (page_test.py), which run the scenarios in the page and the traces on
// the BIOS screen built for WebAssembly, and compare.
//
//   web_cases SCENARIO_DIR FIXTURE_DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/document_input.h"
#include "converter/open_document.h"
#include "platform/host/cell_screen.h"
#include "platform/host/key_script.h"
#include "tests/scenarios/scenario.h"
#include "tests/support/runs.h"

namespace {

namespace fs = std::filesystem;

// Written with streams: GCC 12 at -O3 takes `"text" + std::string` for an overlapping copy.
std::string quoted(const std::string& text) {
  std::ostringstream out;
  out << '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out << '\\';
    out << c;
  }
  out << '"';
  return out.str();
}

std::string hex(const uint8_t* bytes, size_t count) {
  std::ostringstream out;
  out << std::hex << std::setfill('0');
  for (size_t k = 0; k < count; ++k) out << std::setw(2) << int{bytes[k]};
  return out.str();
}

// The cells as hex, character and attribute of each in turn, and the cursor.
std::string screenJson(const CellScreen& screen) {
  std::vector<uint8_t> bytes;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    for (int column = 0; column < CellScreen::kColumns; ++column) {
      bytes.push_back(screen.cell(row, column).character);
      bytes.push_back(screen.cell(row, column).attribute);
    }
  }
  std::ostringstream out;
  out << "{\"cells\":\"" << hex(bytes.data(), bytes.size()) << "\",\"cursor\":["
      << int{screen.cursor().row} << "," << int{screen.cursor().column} << "]}";
  return out.str();
}

std::string scenarioJson(const fs::path& file, const fs::path& fixtures) {
  Scenario scenario = readScenario(file.string());
  fs::path document = fixtures / scenario.document;
  std::vector<uint8_t> text = readDocumentFile(document.string());
  std::vector<uint8_t> executable =
      openDocument(text, document.filename().string(), DocumentOptions{}, Opening::build)
          .executable;
  std::vector<uint16_t> words = parseKeyScript(scenario.keys);
  MemoryFileSink drive;
  for (const auto& [name, bytes] : scenario.filesBefore) drive.putFile(name, bytes);
  for (const std::string& name : scenario.createRefused) drive.refuseCreate(name);
  RunResult run = runOnHost(executable, words, drive);
  std::ostringstream out;
  out << "{\"file\":" << quoted(file.filename().string())
      << ",\"document\":" << quoted(fs::absolute(document).string()) << ",\"words\":[";
  for (size_t k = 0; k < words.size(); ++k) out << (k ? "," : "") << words[k];
  out << "],\"seen\":" << (run.waitingScreen ? screenJson(*run.waitingScreen) : "null");
  out << ",\"end\":" << screenJson(run.endScreen);
  out << "}";
  return out.str();
}

// One call of a screen service, by the name the WebAssembly BIOS screen exports it under, with
// its arguments as the BIOS takes them.
struct Call {
  std::string name;
  std::vector<int> arguments;
};

void apply(CellScreen& screen, const Call& call) {
  const std::vector<int>& a = call.arguments;
  auto byte = [&](size_t k) { return static_cast<uint8_t>(a[k]); };
  if (call.name == "setCursor") screen.setCursor(byte(0), byte(1));
  if (call.name == "scrollUp")
    screen.scrollUp(byte(0), byte(1), {byte(2), byte(3), byte(4), byte(5)});
  if (call.name == "scrollDown") {
    screen.scrollDown(byte(0), byte(1), {byte(2), byte(3), byte(4), byte(5)});
  }
  if (call.name == "writeCharAttr")
    screen.writeCharAttr(byte(0), byte(1), static_cast<uint16_t>(a[2]));
  if (call.name == "teletype") screen.teletype(byte(0));
}

struct Trace {
  std::string name;
  std::vector<Call> calls;
};

// The rules' corners, each in a few calls.
std::vector<Trace> handPickedTraces() {
  Call fill{"writeCharAttr", {'.', 0x1E, 2000}};
  return {
      {"teletype wraps at the last column and scrolls with the attribute under the cursor",
       {fill,
        {"setCursor", {24, 78}},
        {"writeCharAttr", {'x', 0x4F, 2}},
        {"teletype", {'a'}},
        {"teletype", {'b'}},
        {"teletype", {'c'}}}},
      {"teletype from a cursor below the screen scrolls and prints nothing",
       {fill, {"setCursor", {30, 5}}, {"teletype", {'x'}}, {"teletype", {10}}}},
      {"a column beyond the screen wraps as a byte",
       {fill, {"setCursor", {3, 255}}, {"teletype", {'q'}}, {"teletype", {'r'}}}},
      {"bell, backspace at column 0, carriage return and line feed",
       {fill,
        {"setCursor", {5, 0}},
        {"teletype", {7}},
        {"teletype", {8}},
        {"teletype", {'a'}},
        {"teletype", {13}},
        {"teletype", {10}},
        {"teletype", {8}},
        {"teletype", {'b'}}}},
      {"a window reaching past the screen is cut to it",
       {fill,
        {"scrollUp", {2, 0x4F, 20, 70, 200, 200}},
        {"scrollDown", {1, 0x2A, 22, 75, 255, 255}}}},
      {"a window upside down or back to front is left alone",
       {fill, {"scrollDown", {1, 0x1F, 10, 5, 9, 50}}, {"scrollUp", {1, 0x1F, 2, 40, 8, 39}}}},
      {"zero lines, or more than the window holds, blank it",
       {fill,
        {"scrollUp", {30, 0x2A, 3, 3, 6, 10}},
        {"scrollDown", {0, 0x5B, 8, 0, 9, 79}},
        {"scrollUp", {0, 0x07, 12, 12, 12, 12}}}},
      {"writing runs on row by row and stops at the last cell",
       {fill,
        {"setCursor", {23, 70}},
        {"writeCharAttr", {'Z', 0x70, 500}},
        {"setCursor", {25, 0}},
        {"writeCharAttr", {'Y', 0x71, 10}},
        {"setCursor", {2, 200}},
        {"writeCharAttr", {'W', 0x72, 3}}}},
      {"a line feed on the last row with the cursor far to the right",
       {fill,
        {"setCursor", {24, 200}},
        {"teletype", {10}},
        {"setCursor", {24, 79}},
        {"writeCharAttr", {'v', 0x3C, 1}},
        {"teletype", {10}}}},
  };
}

int pick(std::mt19937& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// Mostly on the screen, now and then beyond it, and now and then the byte's limit.
int coordinate(std::mt19937& random, int size) {
  int roll = pick(random, 0, 9);
  if (roll == 0) return 255;
  if (roll == 1) return pick(random, size, size + 8);
  return pick(random, 0, size - 1);
}

Call randomCall(std::mt19937& random) {
  switch (pick(random, 0, 5)) {
    case 0:
      return {"setCursor", {coordinate(random, 25), coordinate(random, 80)}};
    case 1:
    case 2: {
      int top = coordinate(random, 25);
      int left = coordinate(random, 80);
      return {
          pick(random, 0, 1) ? "scrollUp" : "scrollDown",
          {pick(random, 0, 27), pick(random, 0, 255), top, left,
           std::min(255, top + pick(random, -2, 26)), std::min(255, left + pick(random, -2, 90))}};
    }
    case 3:
      return {"writeCharAttr",
              {pick(random, 0, 255), pick(random, 0, 255),
               pick(random, 0, 9) ? pick(random, 0, 100) : pick(random, 0, 2100)}};
    default: {
      static constexpr int kActing[] = {7, 8, 10, 13};
      int roll = pick(random, 0, 3);
      return {"teletype", {roll == 0 ? kActing[pick(random, 0, 3)] : pick(random, 0, 255)}};
    }
  }
}

std::vector<Trace> randomTraces() {
  std::mt19937 random(15);
  std::vector<Trace> traces;
  for (int k = 0; k < 150; ++k) {
    Trace trace{"random trace ", {}};
    trace.name += std::to_string(k);
    for (int n = 0; n < 40; ++n) trace.calls.push_back(randomCall(random));
    traces.push_back(trace);
  }
  return traces;
}

std::string traceJson(const Trace& trace) {
  CellScreen screen;
  std::ostringstream out;
  out << "{\"name\":" << quoted(trace.name) << ",\"calls\":[";
  const char* separator = "";
  for (const Call& call : trace.calls) {
    apply(screen, call);
    out << separator << "[" << quoted(call.name);
    for (int argument : call.arguments) out << "," << argument;
    out << "]";
    separator = ",";
  }
  out << "],\"screen\":" << screenJson(screen) << "}";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: web_cases SCENARIO_DIR FIXTURE_DIR\n", stderr);
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (entry.path().extension() == ".scn") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::cout << "{\"scenarios\":[";
  for (size_t k = 0; k < files.size(); ++k) {
    std::cout << (k ? ",\n" : "\n") << scenarioJson(files[k], argv[2]);
  }
  std::cout << "],\n\"traces\":[";
  std::vector<Trace> traces = handPickedTraces();
  std::vector<Trace> random = randomTraces();
  traces.insert(traces.end(), random.begin(), random.end());
  for (size_t k = 0; k < traces.size(); ++k)
    std::cout << (k ? ",\n" : "\n") << traceJson(traces[k]);
  std::cout << "]}\n";
  return 0;
}
