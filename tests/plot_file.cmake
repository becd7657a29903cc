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
# The last checks of the answers, after the values at --at: a --grid row whose second
# derivative is beyond the range of double (2 b = -2e308 for slopes of 1e308 and -1e308 on
# [0, 1]), and an area beyond it (1e308 wide and 1e308 high). Each refused with the input's
# name before the picture and the report alike.
file(COPY ${DATA}/hermite_steep.csv DESTINATION ${FOLDER})
file(WRITE ${FOLDER}/wide.csv "x,y\n0,1e308\n1e308,1e308\n")
foreach(case IN ITEMS
    "hermite_steep.csv: the curve leaves the range of double at x = 0;--method;hermite;--slopes;dydx;--derivatives;--grid;3;hermite_steep.csv"
    "wide.csv: the area from x = 0 to x = 1e+308 leaves the range of double;--method;linear;--integral;0,1e308;wide.csv")
  list(POP_FRONT case reason)
  run(STATUS 1 ARGS --plot curve.svg ${case})
  if(NOT err STREQUAL "spline-report: ${reason}\n" OR NOT out STREQUAL "")
    message(FATAL_ERROR "${case}: a refused answer says '${err}' and writes '${out}'")
  endif()
  file(READ ${picture} now)
  if(NOT now STREQUAL before)
    message(FATAL_ERROR "${case}: a refused answer changed curve.svg")
  endif()
endforeach()
file(REMOVE ${FOLDER}/hermite_steep.csv ${FOLDER}/wide.csv)
expect_files(curve.svg)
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

# What stands at FILE's name: through a symbolic link the file it names is written and the
# link stays; an existing file keeps its permissions; what is not a regular file is refused
# and left as it is; the input itself, or the --at-file list, is never replaced.
file(REMOVE ${picture})
file(WRITE ${FOLDER}/target.svg "${before}")
file(CREATE_LINK target.svg ${FOLDER}/link.svg SYMBOLIC)
run(STATUS 0 ARGS --plot link.svg ${DATA}/small.txt)
file(READ ${FOLDER}/target.svg svg)
if(NOT IS_SYMLINK ${FOLDER}/link.svg OR NOT svg MATCHES "^<\\?xml")
  message(FATAL_ERROR "a picture through a link did not go to the file it names")
endif()
expect_files(link.svg target.svg)
file(REMOVE ${FOLDER}/link.svg ${FOLDER}/target.svg)
file(WRITE ${picture} "${before}")
file(CHMOD ${picture} PERMISSIONS OWNER_READ OWNER_WRITE)
run(STATUS 0 ARGS --plot curve.svg ${DATA}/small.txt)
file(READ ${picture} svg)
execute_process(COMMAND stat -c %a ${picture} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT svg MATCHES "^<\\?xml" OR NOT mode STREQUAL "600")
  message(FATAL_ERROR "the picture over a file of mode 600 has mode '${mode}'")
endif()
file(MAKE_DIRECTORY ${FOLDER}/folder.svg)
run(STATUS 1 ARGS --plot folder.svg ${DATA}/small.txt)
if(NOT err STREQUAL "spline-report: folder.svg: not a regular file\n" OR NOT IS_DIRECTORY ${FOLDER}/folder.svg)
  message(FATAL_ERROR "a picture onto a folder says '${err}'")
endif()
file(REMOVE_RECURSE ${FOLDER}/folder.svg)
file(COPY ${DATA}/small.txt DESTINATION ${FOLDER})
file(READ ${FOLDER}/small.txt points)
foreach(args IN ITEMS "--plot;small.txt;small.txt" "--plot;./small.txt;--at-file;small.txt")
  run(STATUS 2 ARGS ${args})
  file(READ ${FOLDER}/small.txt now)
  if(NOT err MATCHES "^spline-report: --plot: [./]*small.txt is the file of " OR NOT now STREQUAL points)
    message(FATAL_ERROR "${args}: a picture over what the run reads says '${err}'")
  endif()
endforeach()
expect_files(curve.svg small.txt)

# A name with a newline in it is written with the newline as \x0a: each refusal stays one
# line, the input's and the picture's alike.
file(WRITE "${FOLDER}/two\nlines.csv" "x,y\n1,a\n")
run(STATUS 1 ARGS "two\nlines.csv")
if(NOT err STREQUAL "spline-report: two\\x0alines.csv:2: y is not a number: 'a'\n")
  message(FATAL_ERROR "a name with a newline is refused as '${err}'")
endif()
run(STATUS 1 ARGS --plot "no\nfolder/curve.svg" ${DATA}/small.txt)
if(NOT err STREQUAL "spline-report: no\\x0afolder/curve.svg: No such file or directory\n")
  message(FATAL_ERROR "a picture's name with a newline is refused as '${err}'")
endif()

# The picture is never the file that standard input or output is: the points or the
# --at-file list read from it, nor the report written to it. Refused with status 2; the
# input is as it was, and nothing is written into standard output.
file(REMOVE "${FOLDER}/two\nlines.csv")
file(WRITE ${picture} "${before}")
file(WRITE ${FOLDER}/at.txt "2.5\n")
file(READ ${FOLDER}/at.txt at)
# refused_over_stdio(INPUT OUTPUT WHAT ARGS...): runs with standard input from INPUT and
# standard output into OUTPUT, files of FOLDER; WHAT is which file the refusal names.
function(refused_over_stdio input output what)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} WORKING_DIRECTORY ${FOLDER}
                  INPUT_FILE ${FOLDER}/${input} OUTPUT_FILE ${FOLDER}/${output}
                  ERROR_VARIABLE error RESULT_VARIABLE rc)
  file(READ ${FOLDER}/small.txt now)
  file(READ ${FOLDER}/at.txt now_at)
  file(READ ${FOLDER}/${output} written)
  if(NOT rc STREQUAL "2" OR NOT now STREQUAL points OR NOT now_at STREQUAL at
     OR NOT written STREQUAL "" OR NOT error MATCHES
     "^spline-report: --plot: [^ ]+ is the file ${what}, which the picture would replace\n")
    message(FATAL_ERROR "${ARGN} < ${input} > ${output}: status ${rc}, says '${error}'")
  endif()
endfunction()
refused_over_stdio(small.txt report.txt "of the points" --plot small.txt -)
refused_over_stdio(small.txt report.txt "of the points" --plot /dev/stdin -)
refused_over_stdio(at.txt report.txt "of --at-file" --at-file - --plot /dev/stdin small.txt)
refused_over_stdio(small.txt report.txt "of the report" --plot report.txt small.txt)
file(REMOVE ${FOLDER}/at.txt ${FOLDER}/report.txt)
expect_files(curve.svg small.txt)
file(REMOVE ${FOLDER}/small.txt)

# Another hard link to the file would keep the old picture under a new file: refused, and
# both names stay the old file.
file(CREATE_LINK ${picture} ${FOLDER}/other.svg)
run(STATUS 1 ARGS --plot curve.svg ${DATA}/small.txt)
file(READ ${FOLDER}/other.svg other)
set(reason "other hard links share it, and would keep the old contents")
if(NOT err STREQUAL "spline-report: curve.svg: ${reason}\n" OR NOT other STREQUAL before)
  message(FATAL_ERROR "a picture over a file of two links says '${err}'")
endif()
file(REMOVE ${FOLDER}/other.svg)
expect_unchanged("a file of two links")

# A signal while the picture is written (here SIGXFSZ, from a file size limit of one block)
# ends the run and leaves curve.svg as it was and nothing else in the folder.
execute_process(COMMAND sh -c "ulimit -f 1 && exec \"$@\"" sh ${EMULATOR} ${PROGRAM}
                --plot curve.svg ${DATA}/small.txt
                WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc STREQUAL "SIGXFSZ")
  message(FATAL_ERROR "a picture beyond the file size limit ended with '${rc}'")
endif()
expect_unchanged("a picture beyond the file size limit")

# Owner, group and permissions. A file the caller may not write is refused, as cp refuses
# it, even in a folder the caller may write; root may write any file, and does. The new file
# keeps the old one's owner and group, and its set-ID bits with them; where the owner and
# group cannot be kept, the file is refused. These need root (to give a file to another
# user, and to run the program as one); otherwise only the first is checked.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(SETPRIV setpriv)
# mode_and_owner(FILE VAR): sets VAR to "mode uid:gid" of FILE.
function(mode_and_owner file var)
  execute_process(COMMAND stat -c "%a %u:%g" ${file} OUTPUT_VARIABLE found
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${var} "${found}" PARENT_SCOPE)
endfunction()
if(NOT uid STREQUAL "0")
  file(CHMOD ${picture} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  run(STATUS 1 ARGS --plot curve.svg ${DATA}/small.txt)
  if(NOT err STREQUAL "spline-report: curve.svg: Permission denied\n")
    message(FATAL_ERROR "a picture over a read-only file says '${err}'")
  endif()
  expect_unchanged("a read-only file")
  message(STATUS "not root: the picture's owner and group over another user's file not checked")
else()
  execute_process(COMMAND id -u nobody OUTPUT_VARIABLE other_uid OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc)
  execute_process(COMMAND id -g nobody OUTPUT_VARIABLE other_gid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc STREQUAL "0")
    message(STATUS "skipped: no user nobody to give a file to")
    return()
  endif()
  # Root over a read-only file of its own: written, still read-only.
  file(CHMOD ${picture} PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  run(STATUS 0 ARGS --plot curve.svg ${DATA}/small.txt)
  mode_and_owner(${picture} found)
  file(READ ${picture} svg)
  if(NOT svg MATCHES "^<\\?xml" OR NOT found STREQUAL "444 0:0")
    message(FATAL_ERROR "root's picture over its read-only file: '${found}'")
  endif()
  # Root over another user's set-user-ID file: the user's still, with its bits.
  file(WRITE ${picture} "${before}")
  execute_process(COMMAND chown ${other_uid}:${other_gid} ${picture})
  file(CHMOD ${picture} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ SETUID)
  run(STATUS 0 ARGS --plot curve.svg ${DATA}/small.txt)
  mode_and_owner(${picture} found)
  file(READ ${picture} svg)
  if(NOT svg MATCHES "^<\\?xml" OR NOT found STREQUAL "4740 ${other_uid}:${other_gid}")
    message(FATAL_ERROR "root's picture over a set-user-ID file of nobody's: '${found}'")
  endif()
  expect_files(curve.svg)
  # As nobody, in a folder of nobody's: a read-only file of nobody's is refused, and a file
  # of root's that anyone may write too, as its owner cannot be kept. The points come on
  # standard input, opened here, as nobody may not reach the source tree (a clone in a
  # folder of mode 700, say).
  if(NOT SETPRIV)
    message(STATUS "skipped: no setpriv to run the program as nobody")
    return()
  endif()
  execute_process(COMMAND ${SETPRIV} --reuid=${other_uid} --regid=${other_gid} --clear-groups
                          ${EMULATOR} ${PROGRAM} --version
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc STREQUAL "0")
    message(STATUS "skipped: nobody may not run the program from where it was built")
    return()
  endif()
  set(shared ${FOLDER}/shared)
  file(MAKE_DIRECTORY ${shared})
  execute_process(COMMAND chown ${other_uid}:${other_gid} ${shared})
  file(WRITE ${shared}/read-only.svg "${before}")
  execute_process(COMMAND chown ${other_uid}:${other_gid} ${shared}/read-only.svg)
  file(CHMOD ${shared}/read-only.svg PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
  file(WRITE ${shared}/roots.svg "${before}")
  file(CHMOD ${shared}/roots.svg PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE
       WORLD_READ WORLD_WRITE)
  foreach(case IN ITEMS "read-only.svg|444 ${other_uid}:${other_gid}|Permission denied"
      "roots.svg|666 0:0|its owner and group cannot be kept: Operation not permitted")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 expected)
    list(GET case 2 reason)
    execute_process(COMMAND ${SETPRIV} --reuid=${other_uid} --regid=${other_gid} --clear-groups
                            ${EMULATOR} ${PROGRAM} --plot ${name} -
                    INPUT_FILE ${DATA}/small.txt WORKING_DIRECTORY ${shared} RESULT_VARIABLE rc
                    ERROR_VARIABLE error OUTPUT_QUIET)
    mode_and_owner(${shared}/${name} found)
    file(READ ${shared}/${name} now)
    file(GLOB left RELATIVE ${shared} ${shared}/* ${shared}/.*)
    list(SORT left)
    if(NOT rc STREQUAL "1" OR NOT error STREQUAL "spline-report: ${name}: ${reason}\n"
       OR NOT found STREQUAL expected OR NOT now STREQUAL before
       OR NOT left STREQUAL "read-only.svg;roots.svg")
      message(FATAL_ERROR "nobody's picture over ${name}: status ${rc}, '${error}', '${found}', "
                          "the folder holds '${left}'")
    endif()
  endforeach()
  # And nobody's own file, of mode 604: replaced, nobody's still, of the same mode.
  file(WRITE ${shared}/own.svg "${before}")
  execute_process(COMMAND chown ${other_uid}:${other_gid} ${shared}/own.svg)
  file(CHMOD ${shared}/own.svg PERMISSIONS OWNER_READ OWNER_WRITE WORLD_READ)
  execute_process(COMMAND ${SETPRIV} --reuid=${other_uid} --regid=${other_gid} --clear-groups
                          ${EMULATOR} ${PROGRAM} --plot own.svg -
                  INPUT_FILE ${DATA}/small.txt WORKING_DIRECTORY ${shared} RESULT_VARIABLE rc
                  ERROR_VARIABLE error OUTPUT_QUIET)
  mode_and_owner(${shared}/own.svg found)
  file(READ ${shared}/own.svg svg)
  file(GLOB left RELATIVE ${shared} ${shared}/* ${shared}/.*)
  list(SORT left)
  if(NOT rc STREQUAL "0" OR NOT svg MATCHES "^<\\?xml"
     OR NOT found STREQUAL "604 ${other_uid}:${other_gid}"
     OR NOT left STREQUAL "own.svg;read-only.svg;roots.svg")
    message(FATAL_ERROR "nobody's picture over its own file: status ${rc}, '${error}', '${found}', "
                        "the folder holds '${left}'")
  endif()
  file(REMOVE_RECURSE ${shared})
endif()
