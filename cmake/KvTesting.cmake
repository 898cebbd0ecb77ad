# GoogleTest is built from Debian's googletest sources in every build tree, with that tree's
# compiler and flags (MinGW for the Windows trees, the sanitizers for the native one).
enable_testing()
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# kv_add_test(name SOURCES a.cpp ... [LIBS lib ...] [DEPENDS target ...] [LABELS l ...])
# One test executable, one CTest entry. Windows tests run under Wine through the emulator of the
# toolchain file; their DLLs sit beside them in bin/.
function(kv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES LABELS "${KV_TARGET};${T_LABELS}" TIMEOUT 600)
endfunction()
