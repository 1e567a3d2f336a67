# Header-only libraries of the build machine (CLI11, nlohmann-json) for a cross
# build. The search for packages is confined to the target's root, so a prefix
# in the build tree offers just these packages' config files and headers:
# adding the build machine's /usr/include would put its C library's headers in
# front of the target's.
set(WALL_HEADER_ONLY_PREFIX ${PROJECT_BINARY_DIR}/header-only)
foreach(entry "share/cmake/CLI11" "include/CLI" "share/cmake/nlohmann_json" "include/nlohmann")
  if(EXISTS /usr/${entry} AND NOT EXISTS ${WALL_HEADER_ONLY_PREFIX}/${entry})
    get_filename_component(parent ${WALL_HEADER_ONLY_PREFIX}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK /usr/${entry} ${WALL_HEADER_ONLY_PREFIX}/${entry} SYMBOLIC)
  endif()
endforeach()
list(APPEND CMAKE_FIND_ROOT_PATH ${WALL_HEADER_ONLY_PREFIX})
