# The libraries the tools use beside the driver: zlib for the PNG files, nlohmann's JSON for
# every --json output.

# zlib: the system's in the Linux trees; MinGW's static one in the Windows trees, so that the
# Windows tools carry it inside and the kit ships no zlib DLL.
if(KV_TARGET STREQUAL "win64")
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# nlohmann's JSON is header-only and the same for every compiler. It lies in the host's
# /usr/include, which the MinGW compilers must not see as a whole (its C library headers are the
# host's, not Windows'): its own folder alone is copied into the build tree and offered from there.
find_path(KV_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KV_NLOHMANN_JSON_ROOT)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
file(COPY ${KV_NLOHMANN_JSON_ROOT}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/third-party/include)
add_library(kv_nlohmann_json INTERFACE)
target_include_directories(kv_nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/third-party/include)
