# The 64-bit Windows console program.
set(QUIBRA_WINDOWS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
