# Runs spline-report as a user would and checks what it writes and its exit status.
#   MODE=golden  standard output is a pipe: the report byte for byte, nothing on stderr, status 0
#   MODE=full    standard output is /dev/full: a write error on stderr, status 1
#   MODE=closed  standard output is closed: a write error on stderr, status 1
# EMULATOR, when set, runs the program (a cross-built one under qemu-user); ARGS, when set,
# are its arguments, separated by '|'.

string(REPLACE "|" ";" args "${ARGS}")
set(command ${EMULATOR} ${PROGRAM} ${args})
if(MODE STREQUAL "golden")
  execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(READ ${EXPECTED} expected)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "exit status ${rc}, expected 0; stderr: ${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "unexpected text on stderr: ${err}")
  endif()
  if(NOT out STREQUAL expected)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/report.actual.txt "${out}")
    message(FATAL_ERROR "the report differs from ${EXPECTED}; "
                        "see ${CMAKE_CURRENT_BINARY_DIR}/report.actual.txt")
  endif()
elseif(MODE STREQUAL "full")
  execute_process(COMMAND ${command} OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(expected_err "spline-report: write error: No space left on device\n")
elseif(MODE STREQUAL "closed")
  execute_process(COMMAND sh -c "exec \"$@\" >&-" sh ${command}
                  ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(expected_err "spline-report: write error: Bad file descriptor\n")
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

if(DEFINED expected_err)
  if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "exit status ${rc}, expected 1 for a lost report")
  endif()
  if(NOT err STREQUAL expected_err)
    message(FATAL_ERROR "stderr was '${err}', expected '${expected_err}'")
  endif()
endif()
