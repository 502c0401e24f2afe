# The program's version, its installed files and its Debian package.
# Included at the end of the top CMakeLists.txt, once the targets exist.
#
#   cmake --install build --prefix DIR   bin/sshsum, the manual page, README.md
#   cd build && cpack -G DEB             sshsum_VERSION_ARCH.deb

# `sshsum --version` prints the project's version. Only src/run/version.cpp
# is given it, so that a new version recompiles that one file.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/run/version.cpp
  PROPERTIES COMPILE_DEFINITIONS "SSHSUM_VERSION=\"${PROJECT_VERSION}\"")

include(GNUInstallDirs)
install(TARGETS sshsum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/sshsum.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(SSHSUM_PACKAGE_MAINTAINER "sshsum developers <sshsum@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME sshsum)
set(CPACK_PACKAGE_CONTACT "${SSHSUM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "shows how summation order and width change a floating-point sum")
set(CPACK_PACKAGE_DESCRIPTION [[
sshsum reads a dataset of 64 records of 120 decimal values (sea-surface
heights in the example) and sums it in several ways: binary64 sums along
four visiting orders and split by sign, binary128 sums along two orders,
and a sum of the data read again under the 64-bit x87 precision. It prints
a fixed 23-line report to standard output and writes it to the file
ssh.rez.]])
set(CPACK_STRIP_FILES ON)
# The file name dpkg would give: sshsum_VERSION_ARCH.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: the shared libraries the program is linked with, as dpkg-shlibdeps
# finds them in the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Recommends: the libraries loaded at run time when present: line editing in
# the terminal dialog, and GTK for the graphical dialog.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libedit2, libgtk-3-0")
# A cross build names the target's architecture; dpkg would name this
# machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_GENERATOR DEB)
include(CPack)

if(SSHSUM_TESTS)
  # The manual page: groff finds nothing to warn about.
  add_test(NAME manual_page_groff
    COMMAND groff -man -ww -z ${PROJECT_SOURCE_DIR}/doc/sshsum.1)
  set_tests_properties(manual_page_groff PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  # The Debian package: its fields, and the program installed from it.
  # Not for a cross build: dpkg-shlibdeps needs the target's libraries
  # installed as Debian packages of that architecture.
  if(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME debian_package
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/debian_package_test.sh
        ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION}
        $<TARGET_FILE:sshsum>)
    set_tests_properties(debian_package PROPERTIES TIMEOUT 600)
  endif()
endif()
