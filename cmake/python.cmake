# Whether the Python module (python/) is built, and for which Python.
#
# SPLINE_REPORT_PYTHON is AUTO (the default: built when a Python 3 with numpy, its headers and
# pybind11 are found), ON (the same, and configuring fails without them) or OFF. The Python is
# Python3_EXECUTABLE when given; otherwise the first of /usr/bin/python3 (Debian's, with
# Debian's numpy) and the python3 on PATH that can import numpy. The configure says which,
# or why there is no module, either way. There is none in a cross build, a sanitizer build or
# a project that takes this one in.
set(SPLINE_REPORT_PYTHON "AUTO" CACHE STRING "Build the Python module spline_report: AUTO, ON or OFF")
set_property(CACHE SPLINE_REPORT_PYTHON PROPERTY STRINGS AUTO ON OFF)
set(spline_report_python_reason "")
if(SPLINE_REPORT_PYTHON STREQUAL "OFF")
  set(spline_report_python_reason "SPLINE_REPORT_PYTHON is OFF")
elseif(NOT SPLINE_REPORT_PYTHON MATCHES "^(AUTO|ON)$")
  message(FATAL_ERROR "SPLINE_REPORT_PYTHON is AUTO, ON or OFF, not '${SPLINE_REPORT_PYTHON}'")
elseif(NOT PROJECT_IS_TOP_LEVEL)
  set(spline_report_python_reason "a project that takes this one in gets the library only")
elseif(CMAKE_CROSSCOMPILING)
  set(spline_report_python_reason "a cross build: this machine's Python cannot load it")
elseif("${CMAKE_CXX_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}" MATCHES "-fsanitize")
  # Python loads a sanitized module only with the sanitizer's runtime preloaded.
  set(spline_report_python_reason "a sanitizer build")
else()
  if(NOT Python3_EXECUTABLE)
    find_program(spline_report_path_python3 NAMES python3)
    foreach(candidate IN ITEMS /usr/bin/python3 ${spline_report_path_python3})
      if(EXISTS "${candidate}")
        execute_process(COMMAND "${candidate}" -c "import numpy"
          RESULT_VARIABLE imports OUTPUT_QUIET ERROR_QUIET)
        if(imports EQUAL 0)
          set(Python3_EXECUTABLE "${candidate}" CACHE FILEPATH "The Python of the module spline_report")
          break()
        endif()
      endif()
    endforeach()
  endif()
  if(NOT Python3_EXECUTABLE)
    set(spline_report_python_reason "no python3 that can import numpy")
  else()
    find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
    if(NOT Python3_Development.Module_FOUND)
      set(spline_report_python_reason "no Python headers for ${Python3_EXECUTABLE} (python3-dev)")
    else()
      find_package(pybind11 2.6 CONFIG QUIET)
      if(NOT pybind11_FOUND)
        set(spline_report_python_reason "no pybind11 (pybind11-dev)")
      endif()
    endif()
  endif()
endif()

if(spline_report_python_reason STREQUAL "")
  set(spline_report_python ON)
  # Where the package is installed under the prefix: Debian's folder for its own Python
  # (lib/python3/dist-packages), the interpreter's site-packages under the prefix otherwise.
  execute_process(COMMAND "${Python3_EXECUTABLE}" -c
    "import os, sysconfig
if 'deb_system' in sysconfig.get_scheme_names():
    print('lib/python3/dist-packages')
else:
    base = os.path.abspath(os.sep + 'prefix')
    path = sysconfig.get_path('platlib', 'posix_prefix', vars={'base': base, 'platbase': base})
    print(os.path.relpath(path, base))"
    OUTPUT_VARIABLE python_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(SPLINE_REPORT_PYTHON_INSTALL_DIR "${python_dir}" CACHE STRING
      "Where the module spline_report is installed, under the prefix")
  message(STATUS "Python module: on (Python ${Python3_VERSION} at ${Python3_EXECUTABLE}, "
                 "pybind11 ${pybind11_VERSION}, installed in <prefix>/${SPLINE_REPORT_PYTHON_INSTALL_DIR})")
else()
  set(spline_report_python OFF)
  if(SPLINE_REPORT_PYTHON STREQUAL "ON")
    message(FATAL_ERROR "Python module: SPLINE_REPORT_PYTHON is ON but there is ${spline_report_python_reason}")
  endif()
  message(STATUS "Python module: off (${spline_report_python_reason})")
endif()
