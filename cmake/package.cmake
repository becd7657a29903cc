# What is installed besides the library, and the Debian package of it all.
configure_file(${PROJECT_SOURCE_DIR}/docs/spline-report.1.in ${PROJECT_BINARY_DIR}/spline-report.1 @ONLY)

# A file installed compressed, as Debian's policy wants manual pages and changelogs: gzip -9n
# (the most compression, no name or time stamp, so the same bytes on every build), where gzip
# is found; the plain file otherwise.
find_program(SPLINE_REPORT_GZIP gzip)
function(install_compressed file destination)
  get_filename_component(name ${file} NAME)
  if(NOT SPLINE_REPORT_GZIP)
    install(FILES ${file} DESTINATION ${destination})
    return()
  endif()
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${PROJECT_BINARY_DIR}/compressed/${name}
    COMMAND ${SPLINE_REPORT_GZIP} -9nf ${PROJECT_BINARY_DIR}/compressed/${name}
    DEPENDS ${file} VERBATIM)
  string(MAKE_C_IDENTIFIER "compressed_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${destination})
endfunction()

install_compressed(${PROJECT_BINARY_DIR}/spline-report.1 ${CMAKE_INSTALL_MANDIR}/man1)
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
# The synopsis, and the long description: paragraphs of lines of at most 80 characters,
# without the synopsis again (CPack starts each line with a blank, and an empty line is one
# of " .").
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"spline-report computes the piecewise-cubic curve through a set of points and
prints it as a report: the points, the four coefficients of each segment and
points sampled along the curve, exact to the last bit and the same on every
compiler and processor, as text or as one JSON document. Bad input is refused
with a one-line message naming the file and line.

The package also holds the C++ library with the same curve (spline::Curve,
found by find_package(SplineReport) or pkg-config spline-report), which gives a
program the bits the command prints whatever its own compiler flags.")
# The dependencies, from the shared libraries the installed files use (dpkg-shlibdeps):
# none for the default fully static program, the C and C++ runtimes for a program
# configured with -DSPLINE_REPORT_LINK=shared, as a Debian package's should be.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program without its symbols, as Debian ships programs.
set(CPACK_STRIP_FILES ON)

# The package's own documents, in usr/share/doc/spline-report: the copyright in Debian's
# machine-readable form, and the changelog, compressed (changelog.gz, the name of a native
# package's: its version has no Debian revision).
set(spline_report_docdir ${CMAKE_INSTALL_DATADIR}/doc/spline-report)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${spline_report_docdir})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
install_compressed(${PROJECT_BINARY_DIR}/changelog ${spline_report_docdir})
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
  # spline_report.dask, for curves on Dask, imports these when it is used.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-pandas")
endif()
include(CPack)
