# Installing and packaging: bin/quibra.com, a bin/quibra link beside it where the system
# has symbolic links, and the manual page; a .deb and a .tar.gz on Linux, a .zip with the
# stripped program and a README.txt on Windows.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS quibra RUNTIME DESTINATION .)
  # Windows readers expect CR LF lines in a text file.
  file(READ ${PROJECT_SOURCE_DIR}/packaging/README.windows.txt readme)
  string(REPLACE "\r\n" "\n" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${readme}")
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_SYSTEM_NAME win32)
else()
  install(TARGETS quibra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The link is made where the files are installed, so DESTDIR holds it too.
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quibra\")
    message(STATUS \"Installing: \${link} -> quibra.com\")
    file(CREATE_LINK quibra.com \"\${link}\" SYMBOLIC)")
  install(FILES man/quibra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME quibra)
set(CPACK_PACKAGE_VENDOR "The Quibra team")
set(CPACK_PACKAGE_CONTACT "The Quibra team <quibra-team@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The summary comes first; CPack indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads word lists (one entry per line, Russian in Windows-1251, CP866\nor KOI-8, and English) that match a wildcard pattern and reports each line\nwhose first character, markers or length break the rules chosen on the\ncommand line, with its number, an excerpt and a label per rule.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the binary, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
