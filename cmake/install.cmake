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
  # The link is made in the build folder and installed as a file, so that the install
  # manifest lists it and uninstalling removes it.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/link)
  file(CREATE_LINK quibra.com ${PROJECT_BINARY_DIR}/link/quibra SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/link/quibra DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages and the changelog gzipped, and the licence as copyright.
  set(docs ${PROJECT_BINARY_DIR}/docs)
  file(MAKE_DIRECTORY ${docs})
  add_custom_command(OUTPUT ${docs}/quibra.1.gz ${docs}/changelog.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/quibra.1 > ${docs}/quibra.1.gz
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${docs}/changelog.gz
    DEPENDS man/quibra.1 CHANGELOG.md VERBATIM)
  add_custom_target(docs ALL DEPENDS ${docs}/quibra.1.gz ${docs}/changelog.gz)
  file(CREATE_LINK quibra.1.gz ${docs}/quibra.com.1.gz SYMBOLIC)
  install(FILES ${docs}/quibra.1.gz ${docs}/quibra.com.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME quibra)
set(CPACK_PACKAGE_VENDOR "The Quibra authors")
# A .deb must name its maintainer's address; the reserved .invalid domain names none, so
# that no one's mailbox is made up. Questions go to the project's issue tracker.
set(CPACK_PACKAGE_CONTACT "The Quibra authors <authors@quibra.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Packages and CPack's work go into the build folder, never the source tree.
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The summary comes first; CPack indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads word lists (one entry per line, Russian in UTF-8, Windows-1251,\nCP866 or KOI-8, and English) that match wildcard patterns and reports each\nline that breaks the rules chosen on the command line (its first character,\nmarkers, length, line end, blanks, control bytes, mixed scripts, encoding),\nwith its number, an excerpt and a label per rule.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the binary, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The conventional uninstall: removes what the last install's manifest lists.
if(NOT TARGET uninstall)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake.in
                 ${PROJECT_BINARY_DIR}/cmake_uninstall.cmake @ONLY)
  add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/cmake_uninstall.cmake)
endif()
