# Cross-builds the Windows console program with MinGW-w64 for QUIBRA_WINDOWS_ARCH
# (i686 or x86_64; Debian: g++-mingw-w64-i686, g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUIBRA_WINDOWS_ARCH})
set(CMAKE_CXX_COMPILER ${QUIBRA_WINDOWS_ARCH}-w64-mingw32-g++)
set(CMAKE_RC_COMPILER ${QUIBRA_WINDOWS_ARCH}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QUIBRA_WINDOWS_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No runtime DLLs to ship.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
