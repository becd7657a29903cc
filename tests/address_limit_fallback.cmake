# The program under a limit on its address space just above what one thread needs for 10^6
# points (found here by bisection, to 256 KiB): there the threads' byte ranges find no room
# and the file is read again as one stream, and that read on 16 threads gives the report of
# one thread within the room of 16 thread stacks more (256 KiB each: 6 MiB in all, with a
# margin). The ranges' large blocks, once freed, used to raise glibc's thresholds so that
# the stream's buffers stayed on the heap, and 16 threads went out of memory there in about
# half of the runs, needing some 9 MiB more than one.
#   PROGRAM  the program; FOLDER  a folder of this test's own, for the points

file(MAKE_DIRECTORY ${FOLDER})
set(points ${FOLDER}/points.txt)
# 10^6 lines of some 38 bytes each: x from 1000 to 1000999, in blocks of a thousand.
set(block "")
foreach(i RANGE 0 999)
  math(EXPR y "(${i} * 7919) % 1009 - 504")
  string(LENGTH "${i}" digits)
  set(inner "${i}")
  if(digits EQUAL 1)
    set(inner "00${i}")
  elseif(digits EQUAL 2)
    set(inner "0${i}")
  endif()
  string(APPEND block "@${inner},${y}.25000000000000000001234567\n")
endforeach()
file(WRITE ${points} "")
foreach(outer RANGE 1 1000)
  string(REPLACE "@" "${outer}" lines "${block}")
  file(APPEND ${points} "${lines}")
endforeach()

# Runs the program on the points under limit KiB (none for 0) on threads, for a report of a
# few bytes (the curve is made whole for it); ok is whether it gave the expected report (any
# report, before there is one) alone.
set(args --sections integral --integral 1000,1000999)
function(run_limited limit threads)
  if(limit EQUAL 0)
    set(command ${PROGRAM} --threads ${threads} ${args} ${points})
  else()
    set(command sh -c "ulimit -v \"$1\" && shift && exec \"$@\"" sh ${limit} ${PROGRAM}
                --threads ${threads} ${args} ${points})
  endif()
  execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(ok FALSE)
  if(rc STREQUAL "0" AND err STREQUAL "" AND (NOT DEFINED expected OR out STREQUAL expected))
    set(ok TRUE)
  endif()
  set(ok ${ok} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

run_limited(0 1)
if(NOT ok)
  message(FATAL_ERROR "one thread, no limit: status ${rc}, stderr: ${err}")
endif()
set(expected "${out}")

# The least limit, to 256 KiB, under which one thread gives the report: below low it does
# not, at high it does.
set(low 8000)
set(high 1000000)
run_limited(${high} 1)
if(NOT ok)
  message(FATAL_ERROR "one thread under ulimit -v ${high}: status ${rc}, stderr: ${err}")
endif()
math(EXPR gap "${high} - ${low}")
while(gap GREATER 256)
  math(EXPR middle "(${low} + ${high}) / 2")
  run_limited(${middle} 1)
  if(ok)
    set(high ${middle})
  else()
    set(low ${middle})
  endif()
  math(EXPR gap "${high} - ${low}")
endwhile()

# Ten runs, as where the threads' ranges run out of room, and so what the heap holds after
# them, varies from run to run: the fault showed in about half of the runs.
math(EXPR limit "${high} + 6144")
foreach(run RANGE 1 10)
  run_limited(${limit} 16)
  if(NOT ok)
    string(LENGTH "${out}" length)
    message(FATAL_ERROR "one thread needs ulimit -v ${high}, but 16 threads under ${limit} gave "
                        "status ${rc}, ${length} bytes on stdout, not the report of one thread, "
                        "in run ${run}; stderr: ${err}")
  endif()
endforeach()
message(STATUS "one thread needs ulimit -v ${high}; 16 threads give its report under ${limit}")
