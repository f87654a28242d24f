# SPDX-License-Identifier: MIT
# Installation layout beside the program, and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)
#
# The program itself is installed by the main CMakeLists.txt; this file adds
# the manual page, the README and the documented example configuration.

include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/quorvel.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.cfg.example
              ${CMAKE_CURRENT_SOURCE_DIR}/docs/quorvel-report.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(QUORVEL_MAINTAINER "Quorvel maintainers <quorvel@localhost>"
    CACHE STRING "Maintainer field of the Debian package (Name <address>)")

set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUORVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "outbound viewer for Binkley-style FidoNet mailers")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvel lists what waits in the Binkley-style outbound of a FidoNet mailer:
flow files, bare packets and file requests of every zone, node and point.
It folds the items per destination address, names each address from its
own name table, the nodelist or the pointlists, and prints one boxed table
with the oldest file date, the bytes and the number of files per address.

The same table is written into two display files for the callers of a
mailbox system (plain code page 437 and ANSI colour). With -m every address
whose outbound is larger than a configured limit is logged into the
mailer's log. Quorvel only reads the outbound.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared-library dependencies (libc6, libstdc++6, libgcc-s1) are read
# from the binary by dpkg-shlibdeps, which comes with dpkg-dev.
find_program(QUORVEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(WARNING "dpkg-shlibdeps not found (package dpkg-dev): the Debian package "
                  "gets a fixed Depends line instead of the one read from the binary")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()

# `cpack --config CPackSourceConfig.cmake`: the source tree without builds.
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "${PROJECT_SOURCE_DIR}/[.]git/" "${PROJECT_SOURCE_DIR}/build[^/]*/"
    "${PROJECT_SOURCE_DIR}/out/" "[.]swp$" "/examples/quorvel[.]log$" "/examples/[^/]*[.](ASC|ANS)$")

include(CPack)

if(QUORVEL_TESTS AND TARGET quorvel_e2e_tests)
  # The installation and packaging tests run the same tools on this build.
  target_compile_definitions(quorvel_e2e_tests PRIVATE
    QUORVEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QUORVEL_CMAKE_COMMAND="${CMAKE_COMMAND}"
    QUORVEL_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    QUORVEL_PACKAGE_MAINTAINER="${QUORVEL_MAINTAINER}")
endif()
