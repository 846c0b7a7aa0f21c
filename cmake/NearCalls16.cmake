# Turns the real-mode viewer's assembly, as GCC's -m16 writes it, to 16-bit calls and
# returns. GCC's -m16 code is 32-bit code run in 16-bit mode (.code16gcc): every call pushes
# a 4-byte return address (a 6-byte `calll`) and every return pops one (`retl`, 2 bytes).
# The segment is 64 KiB, so a 2-byte return address holds every place in it: `callw` and
# `retw` are 3 and 1 bytes.
#
# What that changes is where a function finds its arguments on the stack, 2 bytes nearer:
# code that reads one would read the wrong bytes, silently. So the conversion is made only
# when no function has a stack argument, which this script checks first. The viewer is
# compiled with -mregparm=3 and -mrtd: its first three arguments come in registers, and a
# function with arguments on the stack removes them with `ret $N`, which it finds in the
# assembly; a variadic function, which leaves them to its caller, it finds in the sources.
#
#   cmake -DASSEMBLY=viewer.s -DOUT=viewer16.s -DSOURCES="a.cpp;b.cpp" -P NearCalls16.cmake
if(NOT EXISTS ${ASSEMBLY})
  message(FATAL_ERROR "no assembly of the viewer's link-time unit at ${ASSEMBLY}: the real-mode "
                      "build takes it from GCC's -save-temps")
endif()
file(READ ${ASSEMBLY} text)

# The function that the instruction at `position` belongs to: the last label before it.
function(function_at text position out)
  string(SUBSTRING "${text}" 0 ${position} before)
  string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_.$]*:" labels "${before}")
  list(POP_BACK labels label)
  string(REGEX REPLACE "^\n(.*):$" "\\1" label "${label}")
  set(${out} "${label}" PARENT_SCOPE)
endfunction()

string(REGEX MATCH "\n\t(ret|retl)\t[$][0-9]+" popping "${text}")
if(popping)
  string(FIND "${text}" "${popping}" at)
  function_at("${text}" ${at} name)
  string(STRIP "${popping}" popping)
  message(FATAL_ERROR "${name} takes arguments on the stack (it ends with `${popping}`), "
                      "which it would not find where a 16-bit call leaves them: pass it at "
                      "most three, and no struct by value")
endif()
string(REGEX MATCH "\n\t(calll|retl|lcall|ljmp|lret)[\t\n]" other "${text}")
if(other)
  string(STRIP "${other}" other)
  message(FATAL_ERROR "`${other}` is no near call or return of -m16 code")
endif()

foreach(source IN LISTS SOURCES)
  file(READ ${source} code)
  if(code MATCHES "[(,][ \t\n]*[.][.][.][ \t\n]*[)]")
    message(FATAL_ERROR "${source} declares a variadic function, whose arguments are on the "
                        "stack: the viewer's calls are 16-bit, so it may have none")
  endif()
endforeach()

# An indirect call through a register takes the register's low half; a direct call, or one
# through memory (which then reads the low half of the address stored there), takes `callw`.
# (Twice, for a line right behind one the first pass changed: each takes its newline.)
foreach(pass 1 2)
  string(REGEX REPLACE "\n\tcall\t[*]%e([a-z][a-z])\n" "\n\tcallw\t*%\\1\n" text "${text}")
  string(REPLACE "\n\tcall\t" "\n\tcallw\t" text "${text}")
  string(REPLACE "\n\tret\n" "\n\tretw\n" text "${text}")
endforeach()
file(WRITE ${OUT} "${text}")
