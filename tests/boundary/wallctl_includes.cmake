# wallctl is a host like any other: every header of the project that a file
# of tools/wallctl/ includes must be one that the install puts in place, and
# none may come from transport/, whose bus addressing and packing are the
# libraries' own.
# The files checked are those this build compiles into wallctl and the
# headers of tools/wallctl/ they include: a job built only where its
# libraries are found (the picture extraction) is checked in the builds that
# have them.
#   cmake -DBUILD=<build folder> -DSOURCE=<repository> -DHOST_SOURCES=<a.cpp|b.cpp|...>
#         -DPREFIX=<scratch folder> -P wallctl_includes.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install into ${PREFIX} failed:\n${out}${err}")
endif()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}/include" "${PREFIX}/include/*")

string(REPLACE "|" ";" queue "${HOST_SOURCES}")
list(TRANSFORM queue PREPEND "${SOURCE}/tools/wallctl/" REGEX "^[^/]")
set(hostFiles)
set(faults)
while(queue)
  list(POP_FRONT queue hostFile)
  if(hostFile IN_LIST hostFiles OR NOT EXISTS "${hostFile}")
    continue()
  endif()
  list(APPEND hostFiles "${hostFile}")
  file(RELATIVE_PATH shown "${SOURCE}" "${hostFile}")
  file(STRINGS "${hostFile}" includes REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" folder "${header}")
    if(header MATCHES "^tools/wallctl/")
      list(APPEND queue "${SOURCE}/${header}")
      continue()
    endif()
    if(folder STREQUAL "tools" OR NOT IS_DIRECTORY "${SOURCE}/${folder}")
      continue()
    endif()
    if(folder STREQUAL "transport")
      string(APPEND faults "  ${shown}: ${header} (from transport/)\n")
    elseif(NOT header IN_LIST installed)
      string(APPEND faults "  ${shown}: ${header} (not installed)\n")
    endif()
  endforeach()
endwhile()
list(LENGTH hostFiles checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "no source of wallctl to check (HOST_SOURCES: '${HOST_SOURCES}')")
endif()
if(faults)
  message(FATAL_ERROR "wallctl includes headers that are not the libraries' public API:\n${faults}")
endif()
message(STATUS "every project header the ${checked} files of wallctl include is installed")
