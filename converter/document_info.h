// The figures of a stored document that `mervalo info` reports: its size against the
// segment's room, its bookmarks, its colours and its longest line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/stored_document.h"
#include "text/figures.h"

struct BookmarkPlace {
  int line;    // from 1
  int column;  // of the marker's tilde, from 1
};

// The places a bookmark key goes to, in the order its presses reach them from the start of
// the document; after the last, the next press goes to the first again.
struct BookmarkKey {
  int functionKey;  // 1 for F1 ... 10 for F10
  std::vector<BookmarkPlace> places;
};

struct ColourUse {
  uint8_t attribute;
  size_t escapes;  // how many colour escapes set it
};

struct LongestLine {
  int line = 0;      // from 1; 0 in a document without lines
  size_t cells = 0;  // as drawn from its first byte, markup taking none
  size_t bytes = 0;  // as stored, without CR LF
};

struct DocumentInfo {
  std::string title;
  size_t lines = 0;
  size_t textBytes = 0;
  size_t lineTableBytes = 0;
  size_t executableBytes = 0;  // the whole file: header, image and any zero padding
  size_t viewerBytes = 0;      // the image in front of the text
  size_t documentRoom = 0;     // what text, line table and padding may take beside this viewer
  long roomLeft = 0;           // of that room, what is still free
  // The standard executable a packed one restores: its size; 0 for one that is not packed.
  size_t unpackedBytes = 0;
  // The large layout, whose text may pass the segment's 64 KiB: its room is its text limit,
  // and DOS must have memoryBytes free to load it (the prefix and the image).
  bool large = false;
  size_t memoryBytes = 0;
  std::vector<BookmarkKey> bookmarks;  // only keys with a bookmark, F1 first
  std::vector<ColourUse> colours;      // in the order of their first escape
  LongestLine longest;
};

DocumentInfo describeDocument(const StoredDocument& stored);

// The PC's name of colour 0-15: "black", "blue", ... "white".
std::string colourName(uint8_t colour);
// "white on blue", with what bit 7 does: "yellow on blue, blinking (on light blue with
// bright backgrounds)".
std::string attributeDescription(uint8_t attribute);

// "F1" ... "F10".
std::string functionKeyName(int functionKey);

// The places each bookmark key goes to in `text`, in the order of its presses from the start.
std::vector<BookmarkKey> bookmarkKeys(std::span<const uint8_t> text);
