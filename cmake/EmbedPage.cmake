# Turns the page's parts (the WebAssembly viewers of either layout, the page template, its
# style and script) into a C++ source for the converter, which fills the template in for
# every page it makes.
#   cmake -DWASM=viewer.wasm -DLARGE_WASM=viewer_large.wasm -DWEB=platform/web
#         -DPALETTE=platform/host/text_palette.h -DOUT=page_assets.cpp -P EmbedPage.cmake
include(${CMAKE_CURRENT_LIST_DIR}/EmbedBytes.cmake)

# Bytes, given as hex digits, as a C++ array initializer, sixteen a line.
function(initializer_of hex out)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n    " bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

function(bytes_of path out)
  file(READ ${path} hex HEX)
  initializer_of("${hex}" bytes)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

# A style or script is written into the page as it stands, so it must not close its element.
foreach(part page.css page.js)
  file(READ ${WEB}/${part} text)
  string(TOLOWER "${text}" lower)
  if(lower MATCHES "</(script|style)" OR lower MATCHES "<!--")
    message(FATAL_ERROR "${WEB}/${part} holds text that would end its element in the page")
  endif()
endforeach()

# A colour as CSS writes it: three digits where each channel is a digit twice, as the PC's
# are, else six.
function(css_colour red green blue out)
  set(long "")
  set(short "")
  set(doubled TRUE)
  foreach(channel ${red} ${green} ${blue})
    string(TOLOWER "${channel}" channel)
    string(SUBSTRING "${channel}" 0 1 first)
    string(SUBSTRING "${channel}" 1 1 second)
    string(APPEND long "${channel}")
    string(APPEND short "${first}")
    if(NOT first STREQUAL second)
      set(doubled FALSE)
    endif()
  endforeach()
  if(doubled)
    set(${out} "#${short}" PARENT_SCOPE)
  else()
    set(${out} "#${long}" PARENT_SCOPE)
  endif()
endfunction()

# The classes of the text mode's 16 colours, four to a line, from the palette's table:
# .fN { color: ... } for the foreground, then .bN { background: ... } for the background.
function(palette_rules out)
  file(READ ${PALETTE} table)
  set(hex "0x([0-9A-Fa-f][0-9A-Fa-f])")
  string(REGEX MATCHALL "{${hex}, ${hex}, ${hex}}" entries "${table}")
  list(LENGTH entries count)
  if(NOT count EQUAL 16)
    message(FATAL_ERROR "${PALETTE} holds ${count} colours written {0xRR, 0xGG, 0xBB}, not 16")
  endif()
  set(colours "")
  foreach(entry ${entries})
    string(REGEX MATCH "{${hex}, ${hex}, ${hex}}" entry "${entry}")
    css_colour(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} colour)
    list(APPEND colours ${colour})
  endforeach()
  set(rules "")
  foreach(kind "f;color" "b;background")
    list(GET kind 0 prefix)
    list(GET kind 1 property)
    foreach(number RANGE 15)
      list(GET colours ${number} colour)
      math(EXPR place "${number} % 4")
      if(place EQUAL 3)
        set(separator "\n")
      else()
        set(separator " ")
      endif()
      string(APPEND rules ".${prefix}${number} { ${property}: ${colour} }${separator}")
    endforeach()
  endforeach()
  set(${out} "${rules}" PARENT_SCOPE)
endfunction()

# The style and script go into every page without their comments and indentation, which
# are for whoever works on them: the page is a third lighter. Only whole lines of comment
# go from a script, so that nothing inside a string or a pattern is touched.
function(compact_of part out)
  file(READ ${WEB}/${part} text)
  if(part STREQUAL "page.css")
    palette_rules(rules)
    string(ASCII 64 at)  # spelt out: CMake would take @PALETTE@ for a variable
    string(REPLACE "${at}PALETTE${at}\n" "${rules}" text "${text}")
  endif()
  if(part MATCHES "[.]js$")
    string(REGEX REPLACE "(^|\n)[ ]*//[^\n]*" "" text "${text}")
  else()
    string(REGEX REPLACE "/[*]([^*]|[*]+[^*/])*[*]+/" "" text "${text}")
  endif()
  string(REGEX REPLACE "\n[ ]+" "\n" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  string(HEX "${text}" hex)
  initializer_of("${hex}" bytes)
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

bytes_of(${WASM} wasm)
bytes_of(${LARGE_WASM} large_wasm)
bytes_of(${WEB}/page.html html)
compact_of(page.css css)
compact_of(page.js script)

mervalo_write_if_changed(${OUT} "// Generated from ${WASM}, ${LARGE_WASM} and ${WEB} by EmbedPage.cmake; do not edit.
#include \"converter/page.h\"

namespace {
constexpr char kWasm[] = {${wasm}};
constexpr char kLargeWasm[] = {${large_wasm}};
constexpr char kHtml[] = {${html}};
constexpr char kCss[] = {${css}};
constexpr char kScript[] = {${script}};
}  // namespace

const PageAssets& pageAssets() {
  static const PageAssets assets{
      {kWasm, sizeof kWasm}, {kLargeWasm, sizeof kLargeWasm}, {kHtml, sizeof kHtml},
      {kCss, sizeof kCss}, {kScript, sizeof kScript}};
  return assets;
}
")
