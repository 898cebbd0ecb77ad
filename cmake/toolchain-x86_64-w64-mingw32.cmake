# 64-bit Windows binaries: Kvcore.dll, Serilist.exe, the simulated camera, tools and their tests.
# The compilers and search rules are those the kit ships for its users; the build adds Wine as
# the way to run what it builds.
include(${CMAKE_CURRENT_LIST_DIR}/package/mingw-w64-x86_64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
# Windows guarantees 16-byte stack alignment only, but GCC may spill 32- and 64-byte vectors with
# aligned moves; the assembler encodes every aligned vector move as an unaligned one, which is
# as fast on processors with AVX and never faults.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
