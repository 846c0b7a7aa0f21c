#include "platform/host/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

struct NamedKey {
  std::string_view name;
  uint16_t word;
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", 0x011B},       {"Enter", 0x1C0D},      {"Backspace", 0x0E08},
    {"Tab", 0x0F09},       {"Shift+Tab", 0x0F00},  {"Space", 0x3920},
    {"Up", 0x4800},        {"Down", 0x5000},       {"Left", 0x4B00},
    {"Right", 0x4D00},     {"Home", 0x4700},       {"End", 0x4F00},
    {"PgUp", 0x4900},      {"PgDn", 0x5100},       {"Ins", 0x5200},
    {"Del", 0x5300},       {"Ctrl+Left", 0x7300},  {"Ctrl+Right", 0x7400},
    {"Ctrl+Home", 0x7700}, {"Ctrl+End", 0x7500},   {"Ctrl+PgUp", 0x8400},
    {"Ctrl+PgDn", 0x7600}, {"Ctrl+Enter", 0x1C0A}, {"Ctrl+Backspace", 0x0E7F},
    {"Ctrl+[", 0x1A1B},    {"Ctrl+]", 0x1B1D},     {"Ctrl+\\", 0x2B1C},
    {"Num0", 0x5230},      {"Num1", 0x4F31},       {"Num2", 0x5032},
    {"Num3", 0x5133},      {"Num4", 0x4B34},       {"Num5", 0x4C35},
    {"Num6", 0x4D36},      {"Num7", 0x4737},       {"Num8", 0x4838},
    {"Num9", 0x4939},      {"Num.", 0x532E},       {"Num/", 0x352F},
    {"Num*", 0x372A},      {"Num-", 0x4A2D},       {"Num+", 0x4E2B},
};

// Scan codes of the US layout for ASCII 0x20-0x7E; a shifted character has its key's code.
constexpr std::array<uint8_t, 95> kCharacterScans = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr uint8_t kF1Scan = 0x3B;
constexpr uint8_t kShiftF1Scan = 0x54;
constexpr uint8_t kCtrlF1Scan = 0x5E;
constexpr uint8_t kAltF1Scan = 0x68;

bool equalFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalFolded(text.substr(0, prefix.size()), prefix);
}

// F1-F10, alone or with one modifier.
std::optional<uint16_t> functionKey(std::string_view name) {
  struct Modifier {
    std::string_view prefix;
    uint8_t firstScan;
  };
  static constexpr Modifier kModifiers[] = {
      {"Shift+", kShiftF1Scan}, {"Ctrl+", kCtrlF1Scan}, {"Alt+", kAltF1Scan}, {"", kF1Scan}};
  for (const Modifier& m : kModifiers) {
    if (!startsWithFolded(name, m.prefix)) continue;
    std::string_view rest = name.substr(m.prefix.size());
    if (rest.size() < 2 || (rest[0] != 'F' && rest[0] != 'f')) continue;
    int n = 0;
    auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), n);
    if (error == std::errc{} && end == rest.data() + rest.size() && rest[1] != '0' && n >= 1 &&
        n <= 10) {
      return static_cast<uint16_t>((m.firstScan + n - 1) << 8);
    }
  }
  return std::nullopt;
}

// Ctrl+ or Alt+ with a letter: Ctrl gives the control character, Alt gives character 0.
std::optional<uint16_t> modifiedLetter(std::string_view name) {
  bool ctrl = startsWithFolded(name, "Ctrl+");
  bool alt = startsWithFolded(name, "Alt+");
  if (!ctrl && !alt) return std::nullopt;
  std::string_view rest = name.substr(ctrl ? 5 : 4);
  if (rest.size() != 1 || !std::isalpha(static_cast<unsigned char>(rest[0]))) return std::nullopt;
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  uint16_t scan = kCharacterScans[static_cast<size_t>(lower - 0x20)];
  return static_cast<uint16_t>(scan << 8 | (ctrl ? lower - 'a' + 1 : 0));
}

}  // namespace

std::optional<uint16_t> keyForCharacter(char character) {
  if (character < 0x20 || character > 0x7E) return std::nullopt;
  uint8_t scan = kCharacterScans[static_cast<size_t>(character - 0x20)];
  return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(character));
}

std::optional<uint16_t> keyForName(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (equalFolded(key.name, name)) return key.word;
  }
  if (auto key = functionKey(name)) return key;
  return modifiedLetter(name);
}

std::vector<std::string> keyNames() {
  std::vector<std::string> names;
  for (const NamedKey& key : kNamedKeys) names.emplace_back(key.name);
  for (std::string_view prefix : {"", "Shift+", "Ctrl+", "Alt+"}) {
    names.push_back(std::string(prefix) + "F1-F10");
  }
  names.emplace_back("Ctrl+A-Z");
  names.emplace_back("Alt+A-Z");
  return names;
}
