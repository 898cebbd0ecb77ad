# Toolchain file for building 64-bit Windows programs against the kit on Linux with MinGW-w64
# (Debian: g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build -DCMAKE_PREFIX_PATH=<kit> -DCMAKE_TOOLCHAIN_FILE=<kit>/lib/cmake/Kvcore/mingw-w64-x86_64.cmake
# Programs link the compiler's runtime statically, so they run beside Kvcore.dll alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The kit's CMake package lies outside the compiler's root: let find_package look there too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
