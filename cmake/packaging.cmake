# SPDX-License-Identifier: MIT
# Installation layout beside the program, which the Debian package
# (debian/, built by packaging/build-deb) takes as it is.
#
#   cmake --install build --prefix /usr/local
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
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright
              ${CMAKE_CURRENT_SOURCE_DIR}/docs/quorvel-report.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.cfg.example
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.logrotate
              ${CMAKE_CURRENT_SOURCE_DIR}/examples/quorvel.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(QUORVEL_TESTS AND TARGET quorvel_e2e_tests)
  # The installation and packaging tests run the same tools on this build.
  target_compile_definitions(quorvel_e2e_tests PRIVATE
    QUORVEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QUORVEL_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()
