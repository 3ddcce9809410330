# Install script, for a stripped installation only (cmake --install --strip, the package):
# removes the section .comment, the compilers' version notes that nothing reads at run time,
# from the installed program QZ_PROGRAM (relative to the install prefix, or absolute), with
# QZ_OBJCOPY.
if(NOT CMAKE_INSTALL_DO_STRIP)
  return()
endif()
if(IS_ABSOLUTE "${QZ_PROGRAM}")
  set(program "$ENV{DESTDIR}${QZ_PROGRAM}")
else()
  set(program "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QZ_PROGRAM}")
endif()
execute_process(COMMAND "${QZ_OBJCOPY}" --remove-section=.comment "${program}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${QZ_OBJCOPY} could not remove .comment from ${program}")
endif()
