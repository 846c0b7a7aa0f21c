# Turns the assembled unpacker of packed large executables into a C++ source for the
# converter: its bytes, where its decoder begins and where the words of its entry lie, read
# from the object's symbol table.
#   cmake -DOBJECT=unpack_large.o -DBIN=unpack_large.bin -DNM=nm -DOUT=large_unpacker_image.cpp
#         -P EmbedLargeUnpacker.cmake
include(${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake)
execute_process(COMMAND ${NM} ${OBJECT} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name unpackLargeKept unpackLargeCount unpackLargeFrom unpackLargeTo unpackLargeStart
    unpackLargeStack unpackLargeText unpackLargeSegment unpackLargeOffset unpackLargeMessage
    unpackLargeMessageLength unpackLargeBody unpackLargeEnd)
  mervalo_symbol("${symbols}" ${name} ${name})
endforeach()
mervalo_bytes_as_array(${BIN} bytes size)
if(NOT size EQUAL unpackLargeEnd)
  message(FATAL_ERROR "${BIN} holds ${size} bytes, where the unpacker has ${unpackLargeEnd}")
endif()

mervalo_write_if_changed(${OUT} "// Generated from ${BIN} by EmbedLargeUnpacker.cmake; do not edit.
#include \"converter/packing_large.h\"

namespace {
constexpr uint8_t kLargeUnpackerBytes[${size}] = {
    ${bytes}
};
}  // namespace

const LargeUnpackerCode& largeUnpackerCode() {
  static const LargeUnpackerCode code{kLargeUnpackerBytes, ${unpackLargeKept},
                                      ${unpackLargeBody}, ${unpackLargeCount},
                                      ${unpackLargeFrom}, ${unpackLargeTo},
                                      ${unpackLargeStart}, ${unpackLargeStack},
                                      ${unpackLargeText}, ${unpackLargeSegment},
                                      ${unpackLargeOffset}, ${unpackLargeMessage},
                                      ${unpackLargeMessageLength}};
  return code;
}
")
