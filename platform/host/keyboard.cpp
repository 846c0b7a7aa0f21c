#include "platform/host/keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

#include "platform/key_codes.h"

namespace {

struct NamedKey {
  std::string_view name;
  uint16_t word;
};

constexpr uint8_t kNumFiveScan = 0x4C;
constexpr uint8_t kNumSlashScan = 0x35;
constexpr uint8_t kNumStarScan = 0x37;
constexpr uint8_t kNumMinusScan = 0x4A;
constexpr uint8_t kNumPlusScan = 0x4E;
constexpr uint8_t kCtrlLeftScan = 0x73;
constexpr uint8_t kCtrlRightScan = 0x74;
constexpr uint8_t kCtrlHomeScan = 0x77;
constexpr uint8_t kCtrlEndScan = 0x75;
constexpr uint8_t kCtrlPgUpScan = 0x84;
constexpr uint8_t kCtrlPgDnScan = 0x76;
constexpr uint8_t kLeftBracketScan = 0x1A;
constexpr uint8_t kRightBracketScan = 0x1B;
constexpr uint8_t kBackslashScan = 0x2B;

constexpr NamedKey kNamedKeys[] = {
    {"Esc", keyWord(kEscScan, kEscChar)},
    {"Enter", keyWord(kEnterScan, kEnterChar)},
    {"Backspace", keyWord(kBackspaceScan, kBackspaceChar)},
    {"Tab", keyWord(kTabScan, '\t')},
    {"Shift+Tab", keyWord(kTabScan, 0)},
    {"Space", keyWord(kSpaceScan, ' ')},
    {"Up", keyWord(kUpScan, 0)},
    {"Down", keyWord(kDownScan, 0)},
    {"Left", keyWord(kLeftScan, 0)},
    {"Right", keyWord(kRightScan, 0)},
    {"Home", keyWord(kHomeScan, 0)},
    {"End", keyWord(kEndScan, 0)},
    {"PgUp", keyWord(kPgUpScan, 0)},
    {"PgDn", keyWord(kPgDnScan, 0)},
    {"Ins", keyWord(kInsScan, 0)},
    {"Del", keyWord(kDelScan, 0)},
    {"Ctrl+Left", keyWord(kCtrlLeftScan, 0)},
    {"Ctrl+Right", keyWord(kCtrlRightScan, 0)},
    {"Ctrl+Home", keyWord(kCtrlHomeScan, 0)},
    {"Ctrl+End", keyWord(kCtrlEndScan, 0)},
    {"Ctrl+PgUp", keyWord(kCtrlPgUpScan, 0)},
    {"Ctrl+PgDn", keyWord(kCtrlPgDnScan, 0)},
    {"Ctrl+Enter", keyWord(kEnterScan, '\n')},
    {"Ctrl+Backspace", keyWord(kBackspaceScan, 0x7F)},
    {"Ctrl+[", keyWord(kLeftBracketScan, kEscChar)},
    {"Ctrl+]", keyWord(kRightBracketScan, 0x1D)},
    {"Ctrl+\\", keyWord(kBackslashScan, 0x1C)},
    // The keypad with NumLock on: the cursor keys' scan codes with the digits.
    {"Num0", keyWord(kInsScan, '0')},
    {"Num1", keyWord(kEndScan, '1')},
    {"Num2", keyWord(kDownScan, '2')},
    {"Num3", keyWord(kPgDnScan, '3')},
    {"Num4", keyWord(kLeftScan, '4')},
    {"Num5", keyWord(kNumFiveScan, '5')},
    {"Num6", keyWord(kRightScan, '6')},
    {"Num7", keyWord(kHomeScan, '7')},
    {"Num8", keyWord(kUpScan, '8')},
    {"Num9", keyWord(kPgUpScan, '9')},
    {"Num.", keyWord(kDelScan, '.')},
    {"Num/", keyWord(kNumSlashScan, '/')},
    {"Num*", keyWord(kNumStarScan, '*')},
    {"Num-", keyWord(kNumMinusScan, '-')},
    {"Num+", keyWord(kNumPlusScan, '+')},
};

// Other names keys commonly go by, on keyboards, in browsers and in other programs' key
// notations, and the names above they stand for; they work behind a modifier too.
constexpr std::pair<std::string_view, std::string_view> kKeyAliases[] = {
    {"Escape", "Esc"},     {"Return", "Enter"},     {"Insert", "Ins"},
    {"Delete", "Del"},     {"PageUp", "PgUp"},      {"PageDown", "PgDn"},
    {"PgDown", "PgDn"},    {"ArrowUp", "Up"},       {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"BackSpace", "Backspace"},
    {"Spacebar", "Space"},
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
      return keyWord(static_cast<uint8_t>(m.firstScan + n - 1), 0);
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
  return keyWord(static_cast<uint8_t>(scan), static_cast<uint8_t>(ctrl ? lower - 'a' + 1 : 0));
}

}  // namespace

std::optional<uint16_t> keyForCharacter(char character) {
  if (character < 0x20 || character > 0x7E) return std::nullopt;
  uint8_t scan = kCharacterScans[static_cast<size_t>(character - 0x20)];
  return keyWord(scan, static_cast<uint8_t>(character));
}

namespace {

// `name` with an alias of its key, behind any modifier, written as the key's own name.
std::string canonicalName(std::string_view name) {
  size_t plus = name.rfind('+', name.size() > 1 ? name.size() - 2 : 0);
  size_t keyAt = plus == std::string_view::npos ? 0 : plus + 1;
  for (auto [alias, own] : kKeyAliases) {
    if (equalFolded(name.substr(keyAt), alias)) {
      return std::string(name.substr(0, keyAt)) + std::string(own);
    }
  }
  return std::string(name);
}

}  // namespace

std::optional<uint16_t> keyForName(std::string_view typed) {
  std::string name = canonicalName(typed);
  for (const NamedKey& key : kNamedKeys) {
    if (equalFolded(key.name, name)) return key.word;
  }
  if (auto key = functionKey(name)) return key;
  return modifiedLetter(name);
}
