# Installs the native libraries and their headers, and an exported CMake
# package so that a host application can find_package(LedWall).
include(CMakePackageConfigHelpers)

install(TARGETS platform console_text number_text controller packed_values formats tavlink lumitrim quillon imagewriter
  EXPORT LedWallTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES transport/Tavlink.h transport/BusMap.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/transport)
install(FILES platform/Clock.h platform/ConsoleText.h platform/FileLock.h platform/Files.h platform/Interrupt.h
              platform/NumberText.h platform/Process.h platform/SaveDialog.h platform/Terminal.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/platform)
install(FILES controller/Registers.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/controller)
install(FILES formats/BackupFile.h formats/BusTime.h formats/DumpFiles.h formats/PackedValues.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/formats)
install(FILES imagewriter/ImageWriter.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/imagewriter)
install(FILES lumitrim/LumitrimPort.h lumitrim/PagePlan.h lumitrim/ProcedureWaits.h lumitrim/CabinetIds.h lumitrim/CabinetRegisters.h lumitrim/RecordFormat.h lumitrim/TestPattern.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumitrim)
install(FILES quillon/Quillon.h quillon/ImageView.h quillon/ProcedureWaits.h quillon/VersionRecord.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quillon)
install(FILES sim/Colorimeter.h sim/SimulatedWall.h sim/Trace.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sim)
# What the i2c-dev bridge tells a host (its adapter, and the names under which
# the adapter is chosen), which a host looks up in whatever bridge is loaded;
# where it is built, the bridge itself, in a folder of its own beside the
# simulated wall's library of the same name.
install(FILES bridges/i2cdev/AdapterInfo.h bridges/i2cdev/BusLimits.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/bridges/i2cdev)
if(TARGET tavlink_i2cdev)
  install(TARGETS tavlink_i2cdev LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ledwall/i2cdev)
endif()
foreach(library platform lumitrim quillon)
  install(DIRECTORY ${WALL_GENERATED_INCLUDE_DIR}/${library} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

install(EXPORT LedWallTargets
  NAMESPACE LedWall::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LedWall)

# The calibration (the solver, the uniformity figures, measurement files) as
# the package's component Calibration, since it brings Eigen and LittleCMS:
# found on the host's system, or compiled in where the build compiled them.
install(TARGETS calibration measurements wall_eigen wall_lcms2
  EXPORT LedWallCalibrationTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES calibration/Colour.h calibration/ModuleSelection.h calibration/Patterns.h calibration/Plausibility.h
  calibration/Solver.h calibration/Tolerances.h calibration/Uniformity.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calibration)
install(FILES calibration/files/MeasurementFile.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calibration/files)
install(EXPORT LedWallCalibrationTargets
  NAMESPACE LedWall::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LedWall)
# The picture reading and extraction, and the simulated wall's camera, where
# the picture libraries were found: headers and static libraries for hosts
# that link libtiff, OpenEXR and OpenCV themselves.
if(WALL_PICTURE_LIBRARIES)
  install(TARGETS pictures sim_camera ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES calibration/pictures/XyzPicture.h calibration/pictures/PictureFile.h calibration/pictures/Extraction.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/calibration/pictures)
  install(FILES sim/Camera.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sim)
endif()
set(WALL_CALIBRATION_DEPENDENCIES "")
if(NOT CMAKE_CROSSCOMPILING)
  set(WALL_CALIBRATION_DEPENDENCIES
    "find_dependency(Eigen3 3.3 NO_MODULE)\n  find_dependency(PkgConfig)\n  pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)")
endif()

configure_package_config_file(cmake/LedWallConfig.cmake.in
  ${PROJECT_BINARY_DIR}/LedWallConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LedWall)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LedWallConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LedWallConfig.cmake
              ${PROJECT_BINARY_DIR}/LedWallConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LedWall)
