# The real-mode build of the viewer core: one translation unit (so the tiny segment and
# service calls inline), compiled for a 386 in 16-bit mode, linked flat at 0x100 and turned
# into the bytes that the converter embeds.
#
# -malign-data=abi keeps data at the alignment its type needs: by default GCC aligns arrays
# of 32 bytes or more to 32, for cache lines a real-mode image in one 64 KiB segment has no
# use for, and fills the gaps with zeros.

set(MERVALO_REALMODE_FLAGS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none
  -fno-threadsafe-statics -fno-builtin -ffunction-sections -fdata-sections -Os
  -fomit-frame-pointer -fno-delete-null-pointer-checks -mregparm=3
  -mpreferred-stack-boundary=2 -fno-jump-tables -malign-data=abi
)

add_library(viewer_realmode OBJECT
  ${MERVALO_CORE_SOURCES}
  platform/bios/services.cpp
  platform/bios/segment.cpp
  platform/bios/runtime.cpp
  platform/bios/entry.S
)
set_target_properties(viewer_realmode PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
target_include_directories(viewer_realmode PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(viewer_realmode PRIVATE
  $<$<COMPILE_LANGUAGE:CXX>:${MERVALO_REALMODE_FLAGS} ${MERVALO_WARNINGS}>
  $<$<COMPILE_LANGUAGE:ASM>:-m16>
)

set(MERVALO_VIEWER_ELF ${PROJECT_BINARY_DIR}/viewer.elf)
set(MERVALO_VIEWER_BIN ${PROJECT_BINARY_DIR}/viewer.bin)
set(MERVALO_VIEWER_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/viewer_image.cpp)

add_custom_command(
  OUTPUT ${MERVALO_VIEWER_ELF} ${MERVALO_VIEWER_BIN} ${MERVALO_VIEWER_IMAGE_SOURCE}
  COMMAND ${CMAKE_LINKER} -m elf_i386 -T ${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld
          --gc-sections --no-warn-rwx-segments -Map ${PROJECT_BINARY_DIR}/viewer.map
          -o ${MERVALO_VIEWER_ELF} $<TARGET_OBJECTS:viewer_realmode>
  COMMAND ${CMAKE_OBJCOPY} -O binary ${MERVALO_VIEWER_ELF} ${MERVALO_VIEWER_BIN}
  COMMAND ${CMAKE_COMMAND} -DELF=${MERVALO_VIEWER_ELF} -DBIN=${MERVALO_VIEWER_BIN}
          -DNM=${CMAKE_NM} -DOUT=${MERVALO_VIEWER_IMAGE_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedViewer.cmake
  DEPENDS viewer_realmode $<TARGET_OBJECTS:viewer_realmode>
          ${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld ${PROJECT_SOURCE_DIR}/cmake/EmbedViewer.cmake
  COMMAND_EXPAND_LISTS
  VERBATIM
)
add_custom_target(viewer_image DEPENDS ${MERVALO_VIEWER_IMAGE_SOURCE})
