# What is installed besides the library, and the Debian package of it all.
configure_file(${PROJECT_SOURCE_DIR}/docs/spline-report.1.in ${PROJECT_BINARY_DIR}/spline-report.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/spline-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion looks for a command's completion when it is first completed.
install(FILES ${PROJECT_SOURCE_DIR}/docs/spline-report.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME spline-report)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# cpack -G DEB in a build directory: one package with the program, its manual and
# completion, and the library with its headers, CMake package and pkg-config file.
set(CPACK_PACKAGE_NAME spline-report)
set(CPACK_PACKAGE_VENDOR "spline-report developers")
set(CPACK_PACKAGE_CONTACT "spline-report developers <maintainers@users.noreply.c-seed-e7765c45.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PROJECT_DESCRIPTION}
 spline-report computes the piecewise-cubic curve through a set of points and
 prints a plain-text report: the points, the four coefficients of each segment,
 and points sampled along the curve, exact to the last bit and the same on every
 compiler and processor. Bad input is refused with a one-line message naming the
 file and line.
 .
 The package also holds the C++ library with the same curve (spline::Curve,
 found by find_package(SplineReport) or pkg-config spline-report), which gives
 a program the bits the command prints whatever its own compiler flags.")
# The dependencies, from the shared libraries the installed files use (dpkg-shlibdeps):
# none for the default fully static program, the C and C++ runtimes for a program
# configured with -DSPLINE_REPORT_LINK=shared, as a Debian package's should be.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
