# SPDX-License-Identifier: MIT
# Installation layout beside the program, and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   packaging/build-deb            (the Debian package, see there)
#
# The program itself is installed by the main CMakeLists.txt; this file adds
# the manual page, the documentation and the examples in the layout of a
# Debian package:
#
#   share/man/man1/quorvel.1.gz
#   share/doc/quorvel/{copyright,changelog.gz,README.md.gz,quorvel-report.schema.json}
#   share/doc/quorvel/examples/{quorvel.cfg.example,quorvel.logrotate,quorvel.service,
#                               quorvel.timer}
#
# The manual page and the service name their files under /usr. They are
# written at installation time with the prefix of that installation, so
# the paths they show are the installed ones also with --prefix.

include(GNUInstallDirs)

# quorvel_install_text(SOURCE DIR NAME GZIP PATHS): installs SOURCE as
# DIR/NAME (DIR relative to the prefix). With PATHS on, the Debian paths in
# its text ("/usr/share/doc/quorvel", "/usr/bin/quorvel") become those of
# this installation; with GZIP on, the file is compressed as Debian wants it
# (gzip -9n: no name, no time stamp). Each installation stages its files
# apart, so installs into several prefixes at once do not meet, and removes
# the staged copy again.
function(quorvel_install_text source dir name gzip paths)
  set(replace "")
  if(paths)
    set(replace "
    string(REPLACE \"/usr/share/doc/quorvel\" \"\${docdir}\" text \"\${text}\")
    string(REPLACE \"/usr/bin/quorvel\" \"\${bindir}/quorvel\" text \"\${text}\")")
  endif()
  set(write "
    file(WRITE \"\${stage}/${name}\" \"\${text}\")")
  if(gzip)
    set(write "
    file(WRITE \"\${stage}/${name}.plain\" \"\${text}\")
    execute_process(COMMAND gzip -9n -c \"\${stage}/${name}.plain\"
                    OUTPUT_FILE \"\${stage}/${name}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip failed on ${source}\")
    endif()")
  endif()
  install(CODE "
    set(docdir \"${CMAKE_INSTALL_DOCDIR}\")
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    foreach(var docdir bindir)
      if(NOT IS_ABSOLUTE \"\${\${var}}\")
        set(\${var} \"\${CMAKE_INSTALL_PREFIX}/\${\${var}}\")
      endif()
    endforeach()
    string(MD5 key \"\$ENV{DESTDIR}|\${CMAKE_INSTALL_PREFIX}\")
    set(stage \"${CMAKE_CURRENT_BINARY_DIR}/install-stage/\${key}\")
    file(MAKE_DIRECTORY \"\${stage}\")
    file(READ \"${source}\" text)${replace}${write}
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${dir}\" TYPE FILE
         FILES \"\${stage}/${name}\")
    file(REMOVE_RECURSE \"\${stage}\")
  ")
endfunction()

quorvel_install_text(${CMAKE_CURRENT_SOURCE_DIR}/docs/quorvel.1
                     ${CMAKE_INSTALL_MANDIR}/man1 quorvel.1.gz ON ON)
quorvel_install_text(${CMAKE_CURRENT_SOURCE_DIR}/README.md
                     ${CMAKE_INSTALL_DOCDIR} README.md.gz ON OFF)
quorvel_install_text(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
                     ${CMAKE_INSTALL_DOCDIR} changelog.gz ON OFF)
quorvel_install_text(${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.service
                     ${CMAKE_INSTALL_DOCDIR}/examples quorvel.service OFF ON)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright
              ${CMAKE_CURRENT_SOURCE_DIR}/docs/quorvel-report.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.cfg.example
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.logrotate
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# A stripped program also loses the compiler's notes (.comment, .note), as
# Debian's dh_strip does; `strip` alone keeps them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvel\")
  endif()
")

# Packagers set their own name and address here (-DQUORVEL_MAINTAINER=...);
# the default is a placeholder that names no real mailbox.
set(quorvel_default_maintainer "Quorvel maintainers <quorvel@example.org>")
set(QUORVEL_MAINTAINER "${quorvel_default_maintainer}"
    CACHE STRING "Maintainer field of the Debian package (Name <address>)")
if(QUORVEL_MAINTAINER MATCHES "@localhost>?$")
  # Left in the cache of an older build tree; no archive takes it.
  set(QUORVEL_MAINTAINER "${quorvel_default_maintainer}" CACHE STRING
      "Maintainer field of the Debian package (Name <address>)" FORCE)
endif()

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
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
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
