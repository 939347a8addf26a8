# What a Linux desktop needs besides the program: the menu entry, the icon in the
# hicolor theme, the software centre's metainfo; and the Debian package of it all.

include(GNUInstallDirs)

# The release date shown by software centres; the version is the project's.
set(REPLACE_RELEASE_DATE 2026-12-16)
set(REPLACE_APP_ID org.example.ReplaceContent)

configure_file(data/${REPLACE_APP_ID}.metainfo.xml.in ${REPLACE_APP_ID}.metainfo.xml @ONLY)
install(FILES data/${REPLACE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${REPLACE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/replace-content.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# What Debian asks of every package: the copyright file, the changelog and a
# manual page, the last two compressed without a timestamp.
configure_file(packaging/debian/replace-content.1.in replace-content.1 @ONLY)
add_custom_command(OUTPUT changelog.gz replace-content.1.gz
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > changelog.gz
  COMMAND gzip -9 -n -c replace-content.1 > replace-content.1.gz
  DEPENDS packaging/debian/changelog ${CMAKE_CURRENT_BINARY_DIR}/replace-content.1
  VERBATIM)
add_custom_target(debian-docs ALL DEPENDS changelog.gz replace-content.1.gz)
set(REPLACE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/replace-content)
install(FILES packaging/debian/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${REPLACE_DOC_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/replace-content.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

execute_process(COMMAND dpkg --print-architecture
                OUTPUT_VARIABLE REPLACE_DEB_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replace-content)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "replace-content <replace-content@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "replace or delete a text in files, keeping their encoding")
set(CPACK_PACKAGE_DESCRIPTION
    "A window with Traditional Chinese texts that finds a piece of text in one
or more text files and replaces it, or deletes it, in place. Each file is
read and written back in the encoding detected from its bytes, through a
temporary file that replaces it only once complete.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${REPLACE_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/replace-content/)
# cpack packs what is built and does not build the tests first: scripts/package
# builds the installed targets, and only those.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The libraries the binary really links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own words in the file chooser in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS wx3.2-i18n)
include(CPack)

set(REPLACE_DEB_PACKAGE
    ${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${REPLACE_DEB_ARCHITECTURE}.deb)
