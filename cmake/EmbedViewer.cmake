# Turns the linked real-mode viewer into a C++ source for the converter: the image bytes and
# the position of the title field, read from the ELF's symbol table.
#   cmake -DELF=viewer.elf -DBIN=viewer.bin -DNM=nm -DOUT=viewer_image.cpp \
#         -DFUNCTION=viewerImage -P EmbedViewer.cmake
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] titleField\n" found "${symbols}")
if(NOT found)
  message(FATAL_ERROR "titleField not found in ${ELF}")
endif()
set(title_field "0x${CMAKE_MATCH_1}")

file(READ ${BIN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")

file(WRITE ${OUT}.new "// Generated from ${BIN} by EmbedViewer.cmake; do not edit.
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
static_assert(kTitleField + block::text == kImageBase + sizeof kViewerBytes,
              \"the real-mode image does not end with the document block\");

const ViewerImage& ${FUNCTION}() {
  static const ViewerImage image{kViewerBytes, kTitleField};
  return image;
}
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
