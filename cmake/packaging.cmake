# The Debian package of the installed tree (`make package`, or cpack -G DEB in a build folder).
set(QZ_PACKAGE_CONTACT "the qz authors <qz@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qz)
set(CPACK_PACKAGE_VENDOR "the qz authors")
set(CPACK_PACKAGE_CONTACT "${QZ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen application generator and index builders")
set(CPACK_PACKAGE_DESCRIPTION
  "qz turns a project, a hierarchy of items, into a generated application made of screens of
buttons: indexer and textindexer sort the project's hierarchy into its index, generator lays
every screen out and writes the application by expanding template fragments, and projectfile
writes a project's files from a JSON description. The HTML template set makes the application
a single HTML page. File formats, messages and exit statuses are those of the original MS-DOS
programs, byte for byte.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The package installs where the build was configured to install, so that it holds the tree
# `cmake --install` makes, and the folders named in the manual pages.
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
