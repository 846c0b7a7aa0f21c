# Turns the page's parts (the WebAssembly viewer, the page template, its style and script)
# into a C++ source for the converter, which fills the template in for every page it makes.
#   cmake -DWASM=viewer.wasm -DWEB=platform/web -DOUT=page_assets.cpp -P EmbedPage.cmake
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

# The style and script go into every page without their comments and indentation, which
# are for whoever works on them: the page is a third lighter. Only whole lines of comment
# go from a script, so that nothing inside a string or a pattern is touched.
function(compact_of part out)
  file(READ ${WEB}/${part} text)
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
bytes_of(${WEB}/page.html html)
compact_of(page.css css)
compact_of(page.js script)

mervalo_write_if_changed(${OUT} "// Generated from ${WASM} and ${WEB} by EmbedPage.cmake; do not edit.
#include \"converter/page.h\"

namespace {
constexpr char kWasm[] = {${wasm}};
constexpr char kHtml[] = {${html}};
constexpr char kCss[] = {${css}};
constexpr char kScript[] = {${script}};
}  // namespace

const PageAssets& pageAssets() {
  static const PageAssets assets{
      {kWasm, sizeof kWasm}, {kHtml, sizeof kHtml}, {kCss, sizeof kCss}, {kScript, sizeof kScript}};
  return assets;
}
")
