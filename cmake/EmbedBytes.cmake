# mervalo_bytes_as_array(FILE OUT_BYTES OUT_SIZE): the bytes of FILE as the text of a C++
# array's initializers, 16 a line, and how many there are.
function(mervalo_bytes_as_array file out_bytes out_size)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  set(${out_bytes} "${bytes}" PARENT_SCOPE)
  set(${out_size} ${size} PARENT_SCOPE)
endfunction()

# mervalo_symbol(SYMBOLS NAME OUT): the value of NAME in `nm` output SYMBOLS, as 0x... .
function(mervalo_symbol symbols name out)
  string(REGEX MATCH "([0-9a-fA-F]+) [A-Za-z] ${name}\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${name} not found")
  endif()
  set(${out} "0x${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Writes TEXT to FILE only when it differs, so that what depends on FILE is rebuilt only then.
function(mervalo_write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()
