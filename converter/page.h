// The web page: one self-contained HTML file that runs the viewer, compiled for WebAssembly,
// on a document, and shows it as the DOS executable does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/host_segment.h"

// The parts every page is made of, embedded when mervalo is built: the WebAssembly viewer
// of each layout, and the template, style and script of platform/web.
struct PageAssets {
  std::string_view wasm;
  std::string_view largeWasm;
  std::string_view html;
  std::string_view style;
  std::string_view pageScript;
};
const PageAssets& pageAssets();

// The bytes of the large viewer's segment (platform/web/segment.cpp): the PC's conventional
// memory, which holds every large image a DOS can load.
inline constexpr size_t kLargePageSegmentBytes = 0xA0000;

struct PageOptions {
  // Bit 7 of an attribute as a bright background, instead of blinking as the PC's text mode
  // starts.
  bool brightBackgrounds = false;
};

// The page for the document loaded in `segment` (checked by the loader), whose title field
// stands at `titleField`. The page carries only the block, from the title field to the end
// of the text, for the same position in the viewer's segment, where its script writes the
// line table behind it, and the viewer of the document's layout.
std::string makePage(const Segment& segment, Pos titleField, const PageOptions& options);

// The browser's key events the page turns into key words: those whose word the viewer
// answers, while it waits for a command or in a prompt. Every other key (Tab, Ctrl+R, Alt+D,
// Ctrl+PgDn) does nothing in the viewer, so the page leaves it to the browser.
std::vector<std::pair<std::string, uint16_t>> pageKeyWords();
