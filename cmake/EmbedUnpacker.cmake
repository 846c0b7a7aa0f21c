# Turns the assembled unpacker of packed executables into a C++ source for the converter: its
# bytes, where its decoder begins and where the words of its entry lie, read from the
# object's symbol table.
#   cmake -DOBJECT=unpack.o -DBIN=unpack.bin -DNM=nm -DOUT=unpacker_image.cpp -P EmbedUnpacker.cmake
include(${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake)
execute_process(COMMAND ${NM} ${OBJECT} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name unpackBody unpackFrom unpackTo unpackCount unpackStart unpackJump
    unpackText unpackMessage unpackMessageLength unpackKept unpackEnd)
  mervalo_symbol("${symbols}" ${name} ${name})
endforeach()
mervalo_bytes_as_array(${BIN} bytes size)
if(NOT size EQUAL unpackEnd)
  message(FATAL_ERROR "${BIN} holds ${size} bytes, where the unpacker has ${unpackEnd}")
endif()

mervalo_write_if_changed(${OUT} "// Generated from ${BIN} by EmbedUnpacker.cmake; do not edit.
#include \"converter/packing.h\"

namespace {
constexpr uint8_t kUnpackerBytes[${size}] = {
    ${bytes}
};
}  // namespace

const UnpackerCode& unpackerCode() {
  static const UnpackerCode code{kUnpackerBytes, ${unpackBody}, ${unpackFrom}, ${unpackTo},
                                 ${unpackCount}, ${unpackStart}, ${unpackJump},
                                 ${unpackMessage}, ${unpackMessageLength}, ${unpackText},
                                 ${unpackKept}, false, true, true};
  return code;
}
")
