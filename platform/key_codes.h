// Key words as the BIOS keyboard service returns them: scan code in the high byte,
// character code in the low byte (0 for cursor and function keys).
#pragma once

#include <stdint.h>

inline constexpr uint8_t kEscChar = 0x1B;
inline constexpr uint8_t kEnterChar = 0x0D;
inline constexpr uint8_t kBackspaceChar = 0x08;

inline constexpr uint8_t kLeftScan = 0x4B;
inline constexpr uint8_t kRightScan = 0x4D;
inline constexpr uint8_t kHomeScan = 0x47;
inline constexpr uint8_t kEndScan = 0x4F;
inline constexpr uint8_t kPgUpScan = 0x49;
inline constexpr uint8_t kPgDnScan = 0x51;
inline constexpr uint8_t kUpScan = 0x48;
inline constexpr uint8_t kDownScan = 0x50;
inline constexpr uint8_t kInsScan = 0x52;
inline constexpr uint8_t kDelScan = 0x53;
inline constexpr uint8_t kEscScan = 0x01;
inline constexpr uint8_t kBackspaceScan = 0x0E;
inline constexpr uint8_t kTabScan = 0x0F;
inline constexpr uint8_t kEnterScan = 0x1C;
inline constexpr uint8_t kSpaceScan = 0x39;
inline constexpr uint8_t kTScan = 0x14;
inline constexpr uint8_t kFScan = 0x21;
inline constexpr uint8_t kCScan = 0x2E;
inline constexpr uint8_t kNScan = 0x31;
// The function keys run in sequence, so F3 is kF1Scan + 2 = 0x3D and kF10Scan is kF1Scan + 9. Each
// shifted row has its own base, ten codes after the one before: 0x54, 0x5E, 0x68.
inline constexpr uint8_t kF1Scan = 0x3B;
inline constexpr uint8_t kF10Scan = 0x44;
inline constexpr uint8_t kShiftF1Scan = 0x54;
inline constexpr uint8_t kCtrlF1Scan = 0x5E;
inline constexpr uint8_t kAltF1Scan = 0x68;

// The scan code is widened to int before the shift, so its bits survive: Esc is 0x01 << 8 | 0x1B =
// 0x011B, and Left, which has no character, is 0x4B00.
inline constexpr uint16_t keyWord(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}
inline uint8_t scanOf(uint16_t key) {
  return static_cast<uint8_t>(key >> 8);
}
// The cast keeps the low byte only. A result of 0 means the key must be told by its scan code.
inline uint8_t characterOf(uint16_t key) {
  return static_cast<uint8_t>(key);
}
