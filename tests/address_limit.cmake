# The program under a limit on its address space (ulimit -v), as a user with a limit set
# runs it: on 10^4 points, every count of threads gives the report of one thread, as the
# threads that memory runs out for leave their work to the others. Under tighter limits a
# run either gives that same report or says `out of memory` in one line with status 1 and
# nothing on standard output.
#   PROGRAM  the program; FOLDER  a folder of this test's own, for the points
#   LIMIT    the limit in KiB; THREADS  the counts to try, '|'-separated, "default" for none

file(MAKE_DIRECTORY ${FOLDER})
set(points ${FOLDER}/points.txt)
set(text "")
foreach(i RANGE 1 10000)
  math(EXPR y "(${i} * 7919) % 1009 - 504")
  string(APPEND text "${i},${y}.25\n")
endforeach()
file(WRITE ${points} "${text}")

# Runs the program on the points under limit KiB (none for 0) on threads.
function(run_limited limit threads)
  set(args "")
  if(NOT threads STREQUAL "default")
    set(args --threads ${threads})
  endif()
  if(limit EQUAL 0)
    set(command ${PROGRAM} ${args} ${points})
  else()
    set(command sh -c "ulimit -v \"$1\" && shift && exec \"$@\"" sh ${limit} ${PROGRAM} ${args}
                ${points})
  endif()
  execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

run_limited(0 1)
if(NOT rc STREQUAL "0" OR NOT err STREQUAL "")
  message(FATAL_ERROR "one thread, no limit: status ${rc}, stderr: ${err}")
endif()
set(expected "${out}")
string(LENGTH "${expected}" expected_length)
if(expected_length LESS 1000000)
  message(FATAL_ERROR "the report is too short (${expected_length} bytes) to take threads")
endif()

string(REPLACE "|" ";" counts "${THREADS}")
foreach(threads IN LISTS counts)
  run_limited(${LIMIT} ${threads})
  if(NOT rc STREQUAL "0" OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
    string(LENGTH "${out}" length)
    message(FATAL_ERROR "threads ${threads} under ulimit -v ${LIMIT}: status ${rc}, "
                        "${length} bytes on stdout, not the report of one thread; stderr: ${err}")
  endif()
endforeach()

# Tighter limits, down to where the program may not even start: each run is the report or
# the one line, never a part of the report.
set(whole 0)
set(refused 0)
foreach(limit IN ITEMS 8000 12000 16000 24000 32000)
  run_limited(${limit} 1)
  if(NOT rc STREQUAL "0" AND NOT err STREQUAL "spline-report: out of memory\n")
    continue()  # not room enough to start (a program linked to shared libraries, say)
  endif()
  foreach(threads IN LISTS counts)
    run_limited(${limit} ${threads})
    if(rc STREQUAL "0" AND err STREQUAL "" AND out STREQUAL expected)
      math(EXPR whole "${whole} + 1")
    elseif(rc STREQUAL "1" AND err STREQUAL "spline-report: out of memory\n" AND out STREQUAL "")
      math(EXPR refused "${refused} + 1")
    else()
      string(LENGTH "${out}" length)
      message(FATAL_ERROR "threads ${threads} under ulimit -v ${limit}: status ${rc}, "
                          "${length} bytes on stdout; stderr: ${err}")
    endif()
  endforeach()
endforeach()
message(STATUS "under the tighter limits: ${whole} whole reports, ${refused} out of memory")
