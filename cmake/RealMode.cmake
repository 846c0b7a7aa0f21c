# The real-mode build of the viewer core: compiled for a 386 in 16-bit mode, optimized as
# one program at link time, linked flat at 0x100 and turned into the bytes that the converter
# embeds.
#
# -malign-data=abi keeps data at the alignment its type needs: by default GCC aligns arrays
# of 32 bytes or more to 32, for cache lines a real-mode image in one 64 KiB segment has no
# use for, and fills the gaps with zeros.
#
# -freg-struct-return returns small structs (a cursor position, a command key, a scan hit) in
# registers instead of through memory behind a hidden pointer, should a function that
# returns one not be inlined (today every such function is).
#
# -fno-if-conversion, -fno-move-loop-invariants and --param=max-completely-peel-times=1 keep
# GCC from turning branches into flag arithmetic, from hoisting values out of loops into
# registers that a 386 has too few of (they end up spilled to the stack), and from unrolling
# the short counted loops (the status row's digits): each is larger in 16-bit code, where
# every 32-bit operation carries a prefix. Together 36 bytes fewer with GCC 12.
#
# -flto -flto-partition=one: the whole viewer is optimized at once when it is linked, as one
# partition, so that a function called from one place is inlined there whatever file it is
# in, the segment and service calls inline into the core, and functions nothing outside the
# image calls need not keep the calling convention.
#
# -freorder-blocks-algorithm=simple, -fno-tree-coalesce-vars, -fno-tree-sink and
# -fno-shrink-wrap keep blocks in source order and values in the registers and places they
# were given, where GCC would otherwise move code about with jumps and copies between
# registers; -mrtd has a function with stack arguments remove them itself (`ret $N`), which
# makes such a function show in the assembly for the 16-bit call check below (there is none).
# Together 48 bytes fewer with GCC 12.
#
# -fcall-used-esi -fcall-used-edi make ESI and EDI registers a call may change: a function
# that uses them no longer saves and restores them around its body with 32-bit pushes and
# pops (2 bytes each), and the few callers that keep a value in one across a call save it
# themselves. Nothing outside the viewer calls it but the start-up code, which keeps nothing
# in them. 68 bytes fewer with GCC 12; EBX as well would cost more than it saves.

include(CheckCXXCompilerFlag)

set(MERVALO_REALMODE_FLAGS
  -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pie
  -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none
  -fno-threadsafe-statics -fno-builtin -ffunction-sections -fdata-sections
  -fomit-frame-pointer -fno-delete-null-pointer-checks -mregparm=3
  -mpreferred-stack-boundary=2 -fno-jump-tables -malign-data=abi -freg-struct-return
  -fno-if-conversion -fno-move-loop-invariants --param=max-completely-peel-times=1
  -flto -flto-partition=one
  -freorder-blocks-algorithm=simple -fno-tree-coalesce-vars -fno-tree-sink -fno-shrink-wrap -mrtd
  -fcall-used-esi -fcall-used-edi
)
# -Oz (GCC 12 and later) gives up more speed for size than -Os: 28 bytes fewer here. Older
# compilers take -Os.
check_cxx_compiler_flag(-Oz MERVALO_HAVE_OZ)
if(MERVALO_HAVE_OZ)
  list(APPEND MERVALO_REALMODE_FLAGS -Oz)
else()
  list(APPEND MERVALO_REALMODE_FLAGS -Os)
endif()
# GCC sizes instructions as 32-bit code, where a 16-bit move needs a prefix and a 32-bit one
# does not, so it widens the moves of 16-bit values and constants to 32 bits: in 16-bit code
# those are the ones that need the prefix and a 4-byte immediate ("movl $0x601, %eax" is 6
# bytes, "movw $0x601, %ax" 3). The partial_reg_stall tuning feature (the Pentium Pro's)
# keeps them 16-bit: 148 bytes fewer with GCC 12. -mtune-ctrl names GCC's own tuning
# features, so a compiler that does not know this one just goes without it.
check_cxx_compiler_flag(-mtune-ctrl=partial_reg_stall MERVALO_HAVE_PARTIAL_REG_STALL)
if(MERVALO_HAVE_PARTIAL_REG_STALL)
  list(APPEND MERVALO_REALMODE_FLAGS -mtune-ctrl=partial_reg_stall)
endif()

# The real-mode objects are compiled by commands of their own, so that nothing of the host's
# build reaches them: neither CMAKE_CXX_FLAGS (a user's -fsanitize=address would make the
# viewer call a sanitizer runtime that real mode does not have) nor the build type's flags.
set(MERVALO_REALMODE_DIR ${PROJECT_BINARY_DIR}/realmode)

# Compiles SOURCE (C++ or assembly, relative to the source tree) into the real-mode object
# NAME.o, with the compiler arguments given behind it, and sets NAME_OBJECT to its path.
function(mervalo_realmode_object name source)
  set(object ${MERVALO_REALMODE_DIR}/${name}.o)
  get_filename_component(directory ${object} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  if(source MATCHES "[.]S$")
    set(flags -m16)
  else()
    set(flags -std=c++${CMAKE_CXX_STANDARD} ${MERVALO_REALMODE_FLAGS} ${MERVALO_WARNINGS})
  endif()
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${ARGN} -I${PROJECT_SOURCE_DIR} -MD -MF ${object}.d
            -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    DEPFILE ${object}.d
    COMMENT "Compiling ${source} for real mode"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  set(${name}_OBJECT ${object} PARENT_SCOPE)
endfunction()

# The viewer's sources: the core and its BIOS backend.
set(MERVALO_REALMODE_SOURCES ${MERVALO_CORE_SOURCES} platform/bios/services.cpp
                             platform/bios/segment.cpp platform/bios/runtime.cpp)

# Two entries to the same viewer: the standard one, and one for art drawn with bright
# backgrounds, which first has the BIOS show bit 7 of a colour as a bright background instead
# of blinking. The converter picks one; the standard executable stays byte for byte as it was.
# The large layout's viewer is the core compiled again, for text positions past 64 KiB, with
# an entry whose block holds them, and the same two entries to it.
mervalo_realmode_object(entry platform/bios/entry.S)
mervalo_realmode_object(entry_bright platform/bios/entry.S -DMERVALO_BRIGHT_BACKGROUNDS)
mervalo_realmode_object(entry_large platform/bios/entry.S -DMERVALO_LARGE_TEXT)
mervalo_realmode_object(entry_large_bright platform/bios/entry.S -DMERVALO_LARGE_TEXT
                        -DMERVALO_BRIGHT_BACKGROUNDS)

set(MERVALO_VIEWER_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/viewer_image.cpp)
set(MERVALO_BRIGHT_VIEWER_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/viewer_image_bright.cpp)
set(MERVALO_LARGE_VIEWER_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/viewer_image_large.cpp)
set(MERVALO_LARGE_BRIGHT_VIEWER_IMAGE_SOURCE
    ${PROJECT_BINARY_DIR}/generated/viewer_image_large_bright.cpp)

# The whole viewer optimized at once, as assembly: the link-time optimizer's one partition,
# which GCC keeps as a .s file with -save-temps (the executable of that link is not used).
# Then its calls and returns become 16-bit (cmake/NearCalls16.cmake, which first checks that
# no function takes arguments on the stack) and it is assembled into viewer16SUFFIX.o, whose
# path goes to OUTPUT; the compiler arguments behind ENTRY are the variant's.
function(mervalo_realmode_code suffix entry output)
  set(objects)
  foreach(source ${MERVALO_REALMODE_SOURCES})
    mervalo_realmode_object(${source}${suffix} ${source} ${ARGN})
    list(APPEND objects ${${source}${suffix}_OBJECT})
  endforeach()
  set(lto ${MERVALO_REALMODE_DIR}/lto${suffix})
  set(code ${MERVALO_REALMODE_DIR}/viewer16${suffix}.o)
  list(TRANSFORM MERVALO_REALMODE_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/
       OUTPUT_VARIABLE realmode_sources)
  add_custom_command(
    OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${lto}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${lto}
    COMMAND ${CMAKE_CXX_COMPILER} ${MERVALO_REALMODE_FLAGS} ${MERVALO_WARNINGS} -save-temps
            -nostdlib -static -no-pie -Wl,-T,${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld
            -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
            -o ${lto}/viewer.elf ${objects} ${entry}
    COMMAND ${CMAKE_COMMAND} -DASSEMBLY=${lto}/viewer.elf.ltrans0.ltrans.s
            -DOUT=${MERVALO_REALMODE_DIR}/viewer16${suffix}.s "-DSOURCES=${realmode_sources}"
            -P ${PROJECT_SOURCE_DIR}/cmake/NearCalls16.cmake
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -c -x assembler ${MERVALO_REALMODE_DIR}/viewer16${suffix}.s
            -o ${code}
    DEPENDS ${objects} ${entry}
            ${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld
            ${PROJECT_SOURCE_DIR}/cmake/NearCalls16.cmake
    WORKING_DIRECTORY ${MERVALO_REALMODE_DIR}
    COMMENT "Optimizing the real-mode viewer${suffix} as a whole, with 16-bit calls"
    COMMAND_EXPAND_LISTS
    VERBATIM
  )
  set(${output} ${code} PARENT_SCOPE)
endfunction()
mervalo_realmode_code("" ${entry_OBJECT} MERVALO_REALMODE_CODE)
mervalo_realmode_code(_large ${entry_large_OBJECT} MERVALO_LARGE_REALMODE_CODE
                      -DMERVALO_LARGE_TEXT)

# Links one real-mode viewer at 0x100 and embeds its bytes as the C++ function `function`.
function(mervalo_realmode_image name code entry function source block_end)
  set(elf ${PROJECT_BINARY_DIR}/${name}.elf)
  set(bin ${PROJECT_BINARY_DIR}/${name}.bin)
  add_custom_command(
    OUTPUT ${elf} ${bin} ${source}
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -nostdlib -static -no-pie
            -Wl,-T,${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld
            -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments
            -Wl,-Map,${PROJECT_BINARY_DIR}/${name}.map
            -o ${elf} ${code} ${entry}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${bin}
    COMMAND ${CMAKE_COMMAND} -DELF=${elf} -DBIN=${bin} -DNM=${CMAKE_NM} -DOUT=${source}
            -DFUNCTION=${function} -DBLOCK_END=${block_end}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedViewer.cmake
    DEPENDS ${code} ${entry}
            ${PROJECT_SOURCE_DIR}/platform/bios/realmode.ld
            ${PROJECT_SOURCE_DIR}/cmake/EmbedViewer.cmake
            ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    COMMAND_EXPAND_LISTS
    VERBATIM
  )
endfunction()
mervalo_realmode_image(viewer ${MERVALO_REALMODE_CODE} ${entry_OBJECT} viewerImage
                       ${MERVALO_VIEWER_IMAGE_SOURCE} block::text)
mervalo_realmode_image(viewer_bright ${MERVALO_REALMODE_CODE} ${entry_bright_OBJECT}
                       brightBackgroundsViewerImage ${MERVALO_BRIGHT_VIEWER_IMAGE_SOURCE}
                       block::text)
mervalo_realmode_image(viewer_large ${MERVALO_LARGE_REALMODE_CODE} ${entry_large_OBJECT}
                       largeViewerImage ${MERVALO_LARGE_VIEWER_IMAGE_SOURCE} large::text)
mervalo_realmode_image(viewer_large_bright ${MERVALO_LARGE_REALMODE_CODE}
                       ${entry_large_bright_OBJECT} largeBrightBackgroundsViewerImage
                       ${MERVALO_LARGE_BRIGHT_VIEWER_IMAGE_SOURCE} large::text)

# The unpacker of packed executables: 8086 code that needs no linking, its words filled in
# by the converter.
set(MERVALO_UNPACKER_BIN ${PROJECT_BINARY_DIR}/unpacker.bin)
set(MERVALO_UNPACKER_IMAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/unpacker_image.cpp)
mervalo_realmode_object(unpack platform/bios/unpack.S)
add_custom_command(
  OUTPUT ${MERVALO_UNPACKER_BIN} ${MERVALO_UNPACKER_IMAGE_SOURCE}
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .text ${unpack_OBJECT} ${MERVALO_UNPACKER_BIN}
  COMMAND ${CMAKE_COMMAND} -DOBJECT=${unpack_OBJECT} -DBIN=${MERVALO_UNPACKER_BIN}
          -DNM=${CMAKE_NM} -DOUT=${MERVALO_UNPACKER_IMAGE_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedUnpacker.cmake
  DEPENDS ${unpack_OBJECT} ${PROJECT_SOURCE_DIR}/cmake/EmbedUnpacker.cmake
          ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
  VERBATIM
)
# And the unpacker of packed large executables, whose image runs on past the segment.
set(MERVALO_LARGE_UNPACKER_BIN ${PROJECT_BINARY_DIR}/large_unpacker.bin)
set(MERVALO_LARGE_UNPACKER_IMAGE_SOURCE
    ${PROJECT_BINARY_DIR}/generated/large_unpacker_image.cpp)
mervalo_realmode_object(unpack_large platform/bios/unpack_large.S)
add_custom_command(
  OUTPUT ${MERVALO_LARGE_UNPACKER_BIN} ${MERVALO_LARGE_UNPACKER_IMAGE_SOURCE}
  COMMAND ${CMAKE_OBJCOPY} -O binary -j .text ${unpack_large_OBJECT} ${MERVALO_LARGE_UNPACKER_BIN}
  COMMAND ${CMAKE_COMMAND} -DOBJECT=${unpack_large_OBJECT} -DBIN=${MERVALO_LARGE_UNPACKER_BIN}
          -DNM=${CMAKE_NM} -DOUT=${MERVALO_LARGE_UNPACKER_IMAGE_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedLargeUnpacker.cmake
  DEPENDS ${unpack_large_OBJECT} ${PROJECT_SOURCE_DIR}/cmake/EmbedLargeUnpacker.cmake
          ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
  VERBATIM
)
add_custom_target(viewer_image DEPENDS ${MERVALO_VIEWER_IMAGE_SOURCE}
                                       ${MERVALO_BRIGHT_VIEWER_IMAGE_SOURCE}
                                       ${MERVALO_LARGE_VIEWER_IMAGE_SOURCE}
                                       ${MERVALO_LARGE_BRIGHT_VIEWER_IMAGE_SOURCE}
                                       ${MERVALO_UNPACKER_IMAGE_SOURCE}
                                       ${MERVALO_LARGE_UNPACKER_IMAGE_SOURCE})
