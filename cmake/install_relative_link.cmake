# Install script: makes the link QZ_LINK_DIR/QZ_LINK_NAME to QZ_LINK_TARGET_DIR/QZ_LINK_NAME,
# both folders relative to the install prefix of this installation (or absolute), as a
# relative link, so that the installed tree may be moved or staged under DESTDIR.
foreach(var QZ_LINK_DIR QZ_LINK_TARGET_DIR)
  if(IS_ABSOLUTE "${${var}}")
    set(${var}_full "${${var}}")
  else()
    set(${var}_full "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
endforeach()
file(RELATIVE_PATH target "${QZ_LINK_DIR_full}" "${QZ_LINK_TARGET_DIR_full}/${QZ_LINK_NAME}")
set(link "$ENV{DESTDIR}${QZ_LINK_DIR_full}/${QZ_LINK_NAME}")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${QZ_LINK_DIR_full}")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
