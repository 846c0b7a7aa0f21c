// The document an executable carries, read back out of it: the title row and the text as
// stored, with the lines the line table marks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/builder.h"
#include "converter/sauce.h"

struct StoredDocument {
  TitleField title{};
  std::vector<uint8_t> text;  // code page 437, every line ended by CR LF
  // The bytes DOS loads at 0x100, zero padding included; for a packed executable, the image
  // its unpacker restores.
  size_t imageSize = 0;
  size_t viewerSize = 0;  // the image in front of the text: stub, banner, viewer, block
  size_t packedSize = 0;  // the file's bytes when it is packed; 0 when it is not
  // The memory a packed large executable's header asks DOS for, the program-segment prefix
  // included: the restored image, and above it the decoder and the unpacker's stack.
  size_t packedMemory = 0;
  // Which of this build's viewers it carries (the standard one for another build's).
  ViewerKind viewer = ViewerKind::standard;
  // The SAUCE record the executable carries behind its image, from the art it was built of.
  std::optional<SauceRecord> sauce;
};

// Reads the document out of `file`, an executable whose document block has the layout this
// build writes, wherever its viewer puts the block. Throws LoadError as loadExecutable does.
StoredDocument readStoredDocument(std::span<const uint8_t> file);

// The stored lines without their CR LF, in order.
std::vector<std::span<const uint8_t>> storedLines(std::span<const uint8_t> text);

// The part of a stored line that the viewer draws: up to a CR or LF inside it, if any.
std::span<const uint8_t> drawnPart(std::span<const uint8_t> line);

// The title as text: the characters between the NUL padding, in UTF-8.
std::string titleText(const TitleField& title);

// The room a document image leaves below the stack reserve, in bytes; negative when it
// does not fit.
long roomLeftInSegment(size_t imageSize);
