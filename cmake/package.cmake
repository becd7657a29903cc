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
# completion, the library with its headers, CMake package and pkg-config file, and the
# Python module when it is built.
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
# The Python module, when it is built, is in the same package, under Debian's folder for
# Python 3's modules; it is compiled for this Python's version and needs numpy. The program
# and the library need neither, so they are recommended rather than required.
if(spline_report_python)
  math(EXPR spline_report_python_next_minor "${Python3_VERSION_MINOR} + 1")
  # (CPack puts one space before each line, and keeps a line that starts with one as it is.)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
It holds the Python module too (import spline_report): the same curve on
numpy arrays, in scipy's idiom, with the same bits.")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${spline_report_python_next_minor}), python3-numpy")
endif()
include(CPack)
