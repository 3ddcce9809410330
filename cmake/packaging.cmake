# The Debian package of the installed tree (`make package`, or cpack -G DEB in a build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VENDOR "the qz authors")
set(CPACK_PACKAGE_CONTACT "${QZ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen application generator and index builders")
# The long description, as the package's control file shows it: lines under 80 columns, an
# empty line between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
"qz turns a project, a hierarchy of items, into a generated application made
of screens of buttons. indexer and textindexer sort the project's hierarchy
into its index; generator lays every screen out and writes the application by
expanding template fragments; projectfile writes a project's files from a JSON
description and shows them again. With the HTML template set, one projectfile
command makes the application a single HTML page that opens in any browser,
with no network.

File formats, messages and exit statuses are fixed byte for byte, so existing
projects, and the programs that call these, work unchanged.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The package installs where the build was configured to install (/usr for `make package`),
# so that it holds the tree `cmake --install` makes there. Its programs are stripped, and lose
# their .comment section too (qz_add_program). With SOURCE_DATE_EPOCH set (`make package` sets
# it from the last commit) every file of the package carries that time, so the same tree gives
# the same package, byte for byte.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs carry the C++ runtime inside; dpkg-shlibdeps finds what they still need (the C
# library).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")

include(CPack)

# What lintian is to leave unsaid about the package, each with the reason beside it.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})
