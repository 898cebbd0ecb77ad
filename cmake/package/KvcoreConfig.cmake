# CMake package of the Torvik camera kit's driver: find_package(Kvcore) and link Kvcore::Kvcore.
# The package lives in <kit>/lib/cmake/Kvcore; the header, DLL and import libraries lie beside.
get_filename_component(_kv_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(Kvcore_FOUND FALSE)
  set(Kvcore_NOT_FOUND_MESSAGE "Kvcore.dll is a 64-bit library: configure a 64-bit build")
  return()
endif()

if(NOT TARGET Kvcore::Kvcore)
  add_library(Kvcore::Kvcore SHARED IMPORTED)
  if(MSVC)
    set(_kv_implib "${_kv_root}/x64/Kvcore.lib")
  else()
    set(_kv_implib "${_kv_root}/x64/libKvcore.dll.a")
  endif()
  set_target_properties(Kvcore::Kvcore PROPERTIES
    IMPORTED_LOCATION "${_kv_root}/x64/Kvcore.dll"
    IMPORTED_IMPLIB "${_kv_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_kv_root}/include")
  unset(_kv_implib)
endif()
unset(_kv_root)
