# Read by cpack: a Debian package is made of a build that links Debian's shared libraries,
# never of one with their archives linked in, which would hide libpng's, zlib's and
# ncurses's security updates from it.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_MERVALO_ARCHIVES_LINKED)
  message(FATAL_ERROR
          "this build links the archives of ncurses, libpng and zlib; make the package of a "
          "build configured with -DMERVALO_LINK_ARCHIVES=OFF")
endif()
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_MERVALO_MAINTAINER)
  message(FATAL_ERROR
          "the package needs a Maintainer: configure with DEBEMAIL (and DEBFULLNAME) set, as "
          "Debian's tools take them, or with -DMERVALO_MAINTAINER=\"Name <address>\"")
endif()
