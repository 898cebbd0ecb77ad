# The libraries the tools use beside the driver: zlib for the PNG files, nlohmann's JSON for
# every --json output, Boost's Beast and Asio for kvtool serve's HTTP.

# zlib: the system's in the Linux trees; MinGW's static one in the Windows trees, so that the
# Windows tools carry it inside and the kit ships no zlib DLL.
if(KV_TARGET STREQUAL "win64")
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# nlohmann's JSON and Boost's Beast and Asio are header-only and the same for every compiler.
# They lie in the host's /usr/include, which the MinGW compilers must not see as a whole (its C
# library headers are the host's, not Windows'): the build tree gets a folder of its own that
# holds only their folders, and offers that one. nlohmann's is copied (it is small); Boost's is a
# link to the system's folder.
set(KV_PACKAGED_INCLUDE ${CMAKE_BINARY_DIR}/packaged-include)
find_path(KV_NLOHMANN_JSON_ROOT nlohmann/json.hpp PATHS /usr/include /usr/local/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KV_NLOHMANN_JSON_ROOT)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
file(COPY ${KV_NLOHMANN_JSON_ROOT}/nlohmann DESTINATION ${KV_PACKAGED_INCLUDE})
add_library(kv_nlohmann_json INTERFACE)
target_include_directories(kv_nlohmann_json SYSTEM INTERFACE ${KV_PACKAGED_INCLUDE})

find_path(KV_BOOST_ROOT boost/beast.hpp PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KV_BOOST_ROOT)
  message(FATAL_ERROR "boost/beast.hpp not found: install libboost1.81-dev (scripts/install-deps.sh)")
endif()
file(CREATE_LINK ${KV_BOOST_ROOT}/boost ${KV_PACKAGED_INCLUDE}/boost SYMBOLIC)
add_library(kv_boost_http INTERFACE)
target_include_directories(kv_boost_http SYSTEM INTERFACE ${KV_PACKAGED_INCLUDE})
# Asio's own error codes, without the deprecated interfaces; no Boost library is linked.
target_compile_definitions(kv_boost_http INTERFACE BOOST_ASIO_NO_DEPRECATED)
if(KV_TARGET STREQUAL "win64")
  target_link_libraries(kv_boost_http INTERFACE ws2_32 mswsock)
endif()
