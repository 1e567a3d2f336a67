# Common settings for the project's own targets.

# wall_warnings(target): strict warnings on our code only.
function(wall_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
  endif()
endfunction()

# wall_export_header(target folder): writes <folder>/<target>_export.h into the
# generated include tree, so that "folder/<target>_export.h" resolves from the
# repository-relative include paths.
function(wall_export_header target folder)
  string(TOUPPER ${target} upper)
  generate_export_header(${target}
    BASE_NAME ${upper}
    EXPORT_FILE_NAME ${WALL_GENERATED_INCLUDE_DIR}/${folder}/${target}_export.h)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${WALL_GENERATED_INCLUDE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endfunction()

# wall_output_name(target name [WINDOWS windows_name]): a shared library's
# file name: lib<name>.so on Linux, <windows_name or name>.dll on Windows,
# where hosts and the managed bindings load it without a "lib" prefix.
function(wall_output_name target name)
  cmake_parse_arguments(ARG "" "WINDOWS" "" ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
  if(WIN32)
    if(ARG_WINDOWS)
      set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_WINDOWS})
    endif()
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
endfunction()
