# SplineReport::spline, the library other programs link: spline::Curve and the code under it.
#
# It is made of the objects the program itself is built from (spline, linalg, platform), so a
# static libspline-report.a carries everything it needs and nothing of linalg or platform is
# a separate dependency. Static by default, shared with -DBUILD_SHARED_LIBS=ON, with the
# SONAME libspline-report.so.<major version>. Its objects are built with the program's
# flags (no contraction); its interface carries no compile option into the caller, and its
# installed headers hold no arithmetic of the curve.
#
# A shared library exports only its public face: the objects are compiled with hidden
# visibility, and the declarations of the face carry SPLINE_REPORT_API (spline/export.hpp).
# The program and the tests link the same objects statically, where visibility changes
# nothing. The exported set is kept in cmake/exported-symbols.txt, and scripts/check consumer
# compares the shared library's with it. The built-in run's points and interpolation table
# are the program's own (app/input_points.hpp); tests/CMakeLists.txt and scripts/check
# consumer check, with cmake/no-built-in-table.cmake, that the library holds none of them.
set_target_properties(spline plot linalg platform PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
find_package(Threads REQUIRED)
add_library(spline_library
  $<TARGET_OBJECTS:spline> $<TARGET_OBJECTS:plot> $<TARGET_OBJECTS:linalg> $<TARGET_OBJECTS:platform>)
add_library(SplineReport::spline ALIAS spline_library)
set_target_properties(spline_library PROPERTIES
  EXPORT_NAME spline
  OUTPUT_NAME spline-report
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(spline_library PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/spline/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/plot/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(spline_library PUBLIC cxx_std_20)
target_link_libraries(spline_library PRIVATE Threads::Threads)

# The public face: spline::Curve, the records it takes, the export mark and spline::writeSvg. The
# headers of the report's own records (CubicSpline, interpolate) stay inside the project.
set(spline_public_headers
  ${PROJECT_SOURCE_DIR}/spline/include/spline/batch.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/curve.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/ends.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/export.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/extrapolate.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/method.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/names.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/smoothing.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/point.hpp
  ${PROJECT_SOURCE_DIR}/spline/include/spline/ties.hpp
  ${PROJECT_SOURCE_DIR}/plot/include/spline/svg.hpp)

include(CMakePackageConfigHelpers)
set(spline_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SplineReport)

install(TARGETS spline_library EXPORT SplineReportTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${spline_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/spline)
install(EXPORT SplineReportTargets NAMESPACE SplineReport:: DESTINATION ${spline_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/SplineReportConfig.cmake.in
  ${PROJECT_BINARY_DIR}/SplineReportConfig.cmake INSTALL_DESTINATION ${spline_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SplineReportConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SplineReportConfig.cmake
  ${PROJECT_BINARY_DIR}/SplineReportConfigVersion.cmake DESTINATION ${spline_cmake_dir})

# pkg-config: the prefix is found from where the .pc file lies, so that an install moved
# elsewhere, or made with cmake --install --prefix, still finds its files.
set(spline_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "spline-report.pc needs relative CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR")
endif()
string(REGEX REPLACE "[^/]+" ".." spline_pc_up "${spline_pc_dir}")
set(SPLINE_PC_PREFIX "\${pcfiledir}/${spline_pc_up}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/spline-report.pc.in ${PROJECT_BINARY_DIR}/spline-report.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/spline-report.pc DESTINATION ${spline_pc_dir})
