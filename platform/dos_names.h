// How DOS takes a name handed to create or open, for the backends that stand in for DOS
// (the host's files and drive, the page's downloads), so that T treats a name the same
// everywhere. Under DOS itself, DOS does this.
//
// - Trailing blanks are dropped: "OUT.TXT " is OUT.TXT, "LPT1 " prints.
// - A blank name, a byte below 0x20 or 0x7F, or one of * ? " < > | is refused.
// - A name whose last part is "." or "..", or that ends in a directory separator, names a
//   directory: no file is written.
// - The device names, in any letter case, with a colon or any extension behind them and
//   no directory before them, are devices: LPT1 and PRN print on the first printer port,
//   LPT2 on the second, NUL takes everything and keeps nothing, and the others (CON, AUX,
//   COM1-COM4, LPT3, CLOCK$) have no stand-in here: a failed write.
// Everything else is a file name, as long as the host allows.
//
// On a drive of the host's that stands for a DOS disk, each part of a path is then taken as
// DOS stores it (dosPathPart below): in capitals, at most eight characters before a dot
// and three behind it.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum class DosNameKind : uint8_t {
  file,
  printer,    // `port` is 1 or 2
  discard,    // NUL
  device,     // a device without a stand-in
  blank,      // nothing but blanks
  badByte,    // `bad` is the first byte DOS refuses
  directory,  // "." or "..", or a name ending in a separator
};

struct DosName {
  DosNameKind kind;
  size_t length;  // the name without its trailing blanks
  uint8_t port;   // for a printer
  uint8_t bad;    // for a refused byte
};

namespace dosname {

inline constexpr uint8_t kRefused[] = {'*', '?', '"', '<', '>', '|'};

constexpr bool isSeparator(uint8_t byte) {
  return byte == '/' || byte == '\\' || byte == ':';
}

constexpr uint8_t upper(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// Whether the `length` bytes at `name` are `device` (upper case, zero-terminated), in any
// letter case.
constexpr bool sameName(const uint8_t* name, size_t length, const char* device) {
  size_t k = 0;
  for (; k < length; ++k) {
    if (device[k] == 0 || upper(name[k]) != static_cast<uint8_t>(device[k])) return false;
  }
  return device[k] == 0;
}

struct Device {
  const char* name;
  DosNameKind kind;
  uint8_t port;
};

inline constexpr Device kDevices[] = {
    {"LPT1", DosNameKind::printer, 1}, {"PRN", DosNameKind::printer, 1},
    {"LPT2", DosNameKind::printer, 2}, {"NUL", DosNameKind::discard, 0},
    {"CON", DosNameKind::device, 0},   {"AUX", DosNameKind::device, 0},
    {"COM1", DosNameKind::device, 0},  {"COM2", DosNameKind::device, 0},
    {"COM3", DosNameKind::device, 0},  {"COM4", DosNameKind::device, 0},
    {"LPT3", DosNameKind::device, 0},  {"CLOCK$", DosNameKind::device, 0},
};

// The device a name without a directory part stands for: its part before the first dot,
// less blanks and one colon behind it.
constexpr const Device* deviceOf(const uint8_t* name, size_t length) {
  for (size_t k = 0; k < length; ++k) {
    if (name[k] == '/' || name[k] == '\\') return nullptr;
  }
  size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  if (base > 0 && name[base - 1] == ':') --base;
  for (const Device& device : kDevices) {
    if (sameName(name, base, device.name)) return &device;
  }
  return nullptr;
}

// Whether the name's last part, behind any separator, is "", "." or "..": a directory, or
// the drive itself.
constexpr bool namesDirectory(const uint8_t* name, size_t length) {
  size_t start = length;
  while (start > 0 && !isSeparator(name[start - 1])) --start;
  size_t part = length - start;
  bool dots = part >= 1 && part <= 2 && name[start] == '.' && name[length - 1] == '.';
  return part == 0 || dots;
}

}  // namespace dosname

// How DOS takes the `length` bytes at `name`.
constexpr DosName takeDosName(const uint8_t* name, size_t length) {
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length == 0) return {DosNameKind::blank, 0, 0, 0};
  for (size_t k = 0; k < length; ++k) {
    uint8_t byte = name[k];
    bool refused = byte < 0x20 || byte == 0x7F;
    for (uint8_t r : dosname::kRefused) refused = refused || byte == r;
    if (refused) return {DosNameKind::badByte, length, 0, byte};
  }
  if (const dosname::Device* device = dosname::deviceOf(name, length)) {
    return {device->kind, length, device->port, 0};
  }
  if (dosname::namesDirectory(name, length)) return {DosNameKind::directory, length, 0, 0};
  return {DosNameKind::file, length, 0, 0};
}

// One part of a DOS path (between separators) as DOS stores it: letters in capitals, the
// name before the first dot cut to eight characters and what follows it to three, blanks
// at the end of either dropped, and anything behind a second dot dropped. "doc.txtprn" is
// DOC.TXT, "LONGFILENAME.TXT" LONGFILE.TXT, "OUT.TXT." OUT.TXT. `length` is 0 where DOS
// takes no such name: nothing before the first dot (".profile").
struct DosPathPart {
  uint8_t bytes[12];
  size_t length;
};

constexpr DosPathPart dosPathPart(const uint8_t* part, size_t length) {
  DosPathPart out{{}, 0};
  size_t dot = 0;
  while (dot < length && part[dot] != '.') ++dot;
  size_t base = dot < 8 ? dot : 8;
  while (base > 0 && part[base - 1] == ' ') --base;
  if (base == 0) return out;
  for (size_t k = 0; k < base; ++k) out.bytes[out.length++] = dosname::upper(part[k]);
  size_t start = dot + 1;
  size_t end = start;
  while (end < length && end - start < 3 && part[end] != '.') ++end;
  while (end > start && part[end - 1] == ' ') --end;
  if (start >= length || end == start) return out;
  out.bytes[out.length++] = '.';
  for (size_t k = start; k < end; ++k) out.bytes[out.length++] = dosname::upper(part[k]);
  return out;
}
