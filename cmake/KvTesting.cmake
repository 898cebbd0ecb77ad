# GoogleTest is built from Debian's googletest sources in every build tree, with that tree's
# compiler and flags (MinGW for the Windows trees, the sanitizers for the native one).
enable_testing()
set(KV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Everything the tests of this tree run, and nothing else: `make test` and `make check` build this
# target rather than the whole tree (the sanitizer tree need not build the tools the Linux kit
# ships, for instance: the Linux tree builds and tests those).
add_custom_target(kv_test_programs)

# The area a test belongs to, as its label: the top folder of its sources in lower case, passing
# over the folders that only group (Common/Setup, tests/). Kvcore/*/tests -> kvcore,
# tests/soak -> soak, Common/Setup/Prepkit/tests -> prepkit, Common/ itself -> common.
function(kv_test_area out)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" parts "${relative}")
  list(REMOVE_ITEM parts Common Setup tests)
  if(NOT parts)
    set(parts common)
  endif()
  list(GET parts 0 area)
  string(TOLOWER "${area}" area)
  set(${out} ${area} PARENT_SCOPE)
endfunction()

# kv_label_test(name [label ...]): the labels every test carries, its tree's (native, win64,
# win32) and its area's, with any others given (`ctest -L soak`, `ctest -L kvcore`). Labels the
# test has already are kept.
function(kv_label_test name)
  kv_test_area(area)
  get_test_property(${name} LABELS labels)
  if(NOT labels)
    set(labels "")
  endif()
  list(APPEND labels ${KV_TARGET} ${area} ${ARGN})
  list(REMOVE_DUPLICATES labels)
  set_tests_properties(${name} PROPERTIES LABELS "${labels}")
endfunction()

# kv_test_changes_wine_prefix(name ...): tests that change what every Windows program of the run
# sees - the registry, the system folder, an installed kit, the whole screen they photograph.
# CTest runs tests two at a time; these take the prefix's lock and so never overlap each other.
function(kv_test_changes_wine_prefix)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK wine_prefix)
endfunction()

# kv_add_test(name SOURCES a.cpp ... [LIBS lib ...] [DEPENDS target ...] [LABELS l ...])
# One test executable, one CTest entry. Windows tests run under Wine through the emulator of the
# toolchain file; their DLLs sit beside them in bin/.
#
# The ThreadSanitizer tree (KV_TSAN) builds and runs only the tests labelled threads (the others
# run on one thread, where it finds nothing the address sanitizer's tree does not); those of the
# folders it shares with the driver library are left defined but unbuilt, so that what their
# folders say about them still holds.
function(kv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;LABELS" ${ARGN})
  if(KV_TSAN AND NOT "threads" IN_LIST T_LABELS)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_dependencies(kv_test_programs ${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  kv_label_test(${name} ${T_LABELS})
endfunction()
