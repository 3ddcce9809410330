# Release builds are hardened as Debian hardens its packages: checked buffer functions
# (_FORTIFY_SOURCE=2, undefined first where the compiler sets it by itself), stack protection
# of every function with a local array or address taken, relocations read-only and bound at
# start (relro, now), and position-independent programs. The sanitizer and fuzz builds bring
# checks of their own, which these would get in the way of.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT QZ_SANITIZE AND NOT QZ_FUZZ)
  add_compile_options(
    "$<$<CONFIG:Release>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
endif()
