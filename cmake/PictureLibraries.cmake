# The libraries that read an imaging colorimeter's pictures and find the wall
# in them: libtiff, OpenEXR and OpenCV's imgproc and calib3d, as
# wall_picture_libraries. WALL_PICTURE_LIBRARIES is ON when all are found.
#
# Debian's OpenCV modules ship without a CMake package (that comes with the
# whole libopencv-dev), so the modules used are found one by one. Cross builds
# have none of them: the picture jobs then say they are not built in.
set(WALL_PICTURE_LIBRARIES OFF)
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(TIFF QUIET)
find_package(OpenEXR CONFIG QUIET)
find_path(WALL_OPENCV_INCLUDE_DIR opencv2/imgproc.hpp PATH_SUFFIXES opencv4)
find_path(WALL_OPENCV_CONFIG_INCLUDE_DIR opencv2/cvconfig.h PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE}/opencv4 opencv4)
set(opencv_libraries)
foreach(module core imgproc calib3d)
  find_library(WALL_OPENCV_${module} opencv_${module})
  list(APPEND opencv_libraries ${WALL_OPENCV_${module}})
endforeach()
if(NOT TIFF_FOUND OR NOT OpenEXR_FOUND OR NOT WALL_OPENCV_INCLUDE_DIR OR NOT WALL_OPENCV_CONFIG_INCLUDE_DIR
   OR NOT WALL_OPENCV_core OR NOT WALL_OPENCV_imgproc OR NOT WALL_OPENCV_calib3d)
  message(STATUS "Picture extraction not built: needs libtiff-dev, libopenexr-dev, libopencv-imgproc-dev and libopencv-calib3d-dev")
  return()
endif()
add_library(wall_picture_libraries INTERFACE)
target_include_directories(wall_picture_libraries SYSTEM INTERFACE ${WALL_OPENCV_INCLUDE_DIR} ${WALL_OPENCV_CONFIG_INCLUDE_DIR})
target_link_libraries(wall_picture_libraries INTERFACE TIFF::TIFF OpenEXR::OpenEXR ${opencv_libraries})
set(WALL_PICTURE_LIBRARIES ON)
