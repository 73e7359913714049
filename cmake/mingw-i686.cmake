# The 32-bit Windows console program.
set(QUIBRA_WINDOWS_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Every processor that runs a supported Windows has SSE2.
set(CMAKE_CXX_FLAGS_INIT "-msse2")
