# --plot FILE as a user meets it: FILE is the whole picture or as it was, and nothing else is
# left in its folder.
#   PROGRAM, EMULATOR  the program, and what runs it (a cross-built one under qemu-user)
#   DATA               tests/data
#   FOLDER             a folder of this test's own, emptied first
#   PYTHON             a Python 3 interpreter, to parse the picture as XML; may be empty

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
set(picture ${FOLDER}/curve.svg)
set(before "a picture of an earlier run\n")

# run(STATUS n ARGS ...): runs the program in FOLDER; sets out and err.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 run "" "STATUS" "ARGS")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${run_ARGS} WORKING_DIRECTORY ${FOLDER}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE rc)
  if(NOT rc STREQUAL run_STATUS)
    message(FATAL_ERROR "${run_ARGS}: exit status ${rc}, expected ${run_STATUS}; stderr: ${error}")
  endif()
  set(out "${output}" PARENT_SCOPE)
  set(err "${error}" PARENT_SCOPE)
endfunction()

# The folder holds exactly these names.
function(expect_files)
  file(GLOB found RELATIVE ${FOLDER} ${FOLDER}/* ${FOLDER}/.*)
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "the folder holds '${found}', expected '${expected}'")
  endif()
endfunction()

function(expect_unchanged what)
  file(READ ${picture} now)
  if(NOT now STREQUAL before)
    message(FATAL_ERROR "${what}: curve.svg was changed")
  endif()
  expect_files(curve.svg)
endfunction()

# Refused: the input (status 1), a question beyond the points (status 2), a write into a
# folder that is not there (status 1, one line). None changes curve.svg or leaves a file.
file(WRITE ${picture} "${before}")
run(STATUS 1 ARGS --plot curve.svg ${DATA}/not_increasing.txt)
expect_unchanged("a refused input")
run(STATUS 2 ARGS --plot curve.svg --at 9000)
expect_unchanged("an x beyond the points")
run(STATUS 1 ARGS --plot curve.svg ${DATA}/three_points.txt)
expect_unchanged("too few points")
run(STATUS 1 ARGS --plot no-such-folder/curve.svg)
if(NOT err STREQUAL "spline-report: no-such-folder/curve.svg: No such file or directory\n")
  message(FATAL_ERROR "a write into a missing folder says '${err}'")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "a failed picture still wrote the report")
endif()
expect_unchanged("a missing folder")
run(STATUS 2 ARGS --plot -)
if(NOT err MATCHES "^spline-report: --plot: the picture cannot go to standard output")
  message(FATAL_ERROR "--plot - says '${err}'")
endif()

# Written: curve.svg replaced by the picture, nothing else left, the report as without --plot.
run(STATUS 0 ARGS ${DATA}/small.txt)
set(report "${out}")
run(STATUS 0 ARGS --plot curve.svg ${DATA}/small.txt)
if(NOT out STREQUAL report)
  message(FATAL_ERROR "--plot changed the report")
endif()
expect_files(curve.svg)
file(READ ${picture} svg)
if(NOT svg MATCHES "^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\n<svg .*</svg>\n$")
  message(FATAL_ERROR "curve.svg is not a whole picture")
endif()
if(NOT svg MATCHES "<title>[^<]*small.txt</title>")
  message(FATAL_ERROR "the picture is not titled with the input's name")
endif()
if(PYTHON)
  execute_process(COMMAND ${PYTHON} -c "import sys, xml.etree.ElementTree as ET; ET.parse(sys.argv[1])"
                  ${picture} RESULT_VARIABLE rc ERROR_VARIABLE error)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "curve.svg does not parse as XML: ${error}")
  endif()
endif()
# The built-in points: their report, byte for byte, and a picture titled for them.
run(STATUS 0 ARGS --plot curve.svg --extrema --solve 2000)
file(READ ${picture} svg)
if(NOT svg MATCHES "<title>built-in points</title>" OR NOT svg MATCHES "<g id=\"extrema\"")
  message(FATAL_ERROR "the built-in points' picture lacks its title or its extrema")
endif()
expect_files(curve.svg)
