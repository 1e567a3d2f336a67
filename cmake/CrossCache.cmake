# The folder outside the clone where cross builds keep what they fetch and
# build from Debian's source packages, so that a new clone or a clean build
# does not fetch or build it again.
if(DEFINED ENV{XDG_CACHE_HOME})
  set(cache_default $ENV{XDG_CACHE_HOME}/ledwall)
else()
  set(cache_default $ENV{HOME}/.cache/ledwall)
endif()
set(WALL_DEPENDENCY_CACHE ${cache_default} CACHE PATH "Folder for the Debian sources and libraries of cross builds")
