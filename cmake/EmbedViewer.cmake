# Turns the linked real-mode viewer into a C++ source for the converter: the image bytes and
# the position of the title field, read from the ELF's symbol table.
#   cmake -DELF=viewer.elf -DBIN=viewer.bin -DNM=nm -DOUT=viewer_image.cpp \
#         -DFUNCTION=viewerImage -DBLOCK_END=block::text -P EmbedViewer.cmake
# BLOCK_END is the block's size from the title field on, as document/document.h gives it.
include(${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake)
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
mervalo_symbol("${symbols}" titleField title_field)
mervalo_bytes_as_array(${BIN} bytes size)

mervalo_write_if_changed(${OUT} "// Generated from ${BIN} by EmbedViewer.cmake; do not edit.
#include \"converter/executable.h\"
#include \"document/document.h\"

namespace {
constexpr uint8_t kViewerBytes[${size}] = {
    ${bytes}
};
constexpr Pos kTitleField = ${title_field};
}  // namespace

// The converter appends the text right behind the block, so the assembled block must be
// the one the C++ code reads, and the last thing in the image.
static_assert(kTitleField + ${BLOCK_END} == kImageBase + sizeof kViewerBytes,
              \"the real-mode image does not end with the document block\");

const ViewerImage& ${FUNCTION}() {
  static const ViewerImage image{kViewerBytes, kTitleField};
  return image;
}
")
