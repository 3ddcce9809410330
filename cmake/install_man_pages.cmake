# Install script: fills in each manual page QZ_MAN_SOURCES (NAME.SECTION.in) with the version
# and the folders of this installation, as the prefix given when installing lays them out
# (cmake --install --prefix, the package's /usr), and installs it gzipped as
# MANDIR/manSECTION/NAME.SECTION.gz. Each page is written where it is installed, never in the
# build tree, so installs to several prefixes at once do not share a file. gzip -n keeps no
# name or time stamp, so the same page gives the same bytes.
# Set by the caller: QZ_MAN_SOURCES, QZ_MAN_DATE, QZ_VERSION, QZ_GZIP, and the install folders
# QZ_MANDIR, QZ_BINDIR, QZ_DOCDIR, QZ_DATADIR, QZ_TEMPLATES, and the preview program
# QZ_PREVIEW (relative to the prefix, or absolute).
function(qz_installed_folder dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The names the pages use (@QZ_BINDIR@ ... in docs/man/*.in).
set(PROJECT_VERSION "${QZ_VERSION}")
qz_installed_folder("${QZ_BINDIR}" QZ_BINDIR)
qz_installed_folder("${QZ_DOCDIR}" QZ_DOCDIR)
qz_installed_folder("${QZ_DATADIR}" QZ_DATADIR)
qz_installed_folder("${QZ_TEMPLATES}" QZ_HTML_TEMPLATES)
qz_installed_folder("${QZ_PREVIEW}" QZ_PREVIEW_PROGRAM)
qz_installed_folder("${QZ_MANDIR}" mandir)

foreach(source IN LISTS QZ_MAN_SOURCES)
  get_filename_component(page "${source}" NAME)
  string(REGEX REPLACE "\\.in$" "" page "${page}")
  string(REGEX REPLACE "^.*\\." "" section "${page}")
  set(dir "$ENV{DESTDIR}${mandir}/man${section}")
  message(STATUS "Installing: ${dir}/${page}.gz")
  # Folders made here, and the page, get the modes an installation gives whatever the umask.
  set(missing "")
  set(parent "${dir}")
  while(NOT EXISTS "${parent}" AND NOT parent STREQUAL "")
    list(PREPEND missing "${parent}")
    get_filename_component(parent "${parent}" DIRECTORY)
  endwhile()
  foreach(folder IN LISTS missing)
    file(MAKE_DIRECTORY "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  configure_file("${source}" "${dir}/${page}" @ONLY)
  execute_process(COMMAND "${QZ_GZIP}" -9 -n -f "${dir}/${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${QZ_GZIP} could not compress ${dir}/${page}")
  endif()
  file(CHMOD "${dir}/${page}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${dir}/${page}.gz")
endforeach()
