# Runs spline-report with a command line, as a user would, and checks its exit status,
# standard output and standard error.
#   PROGRAM     the program; EMULATOR, when set, runs it (a cross-built one under qemu-user)
#   ARGS        its arguments, separated by '|'
#   STDIN       a file for standard input (default: none, an empty input)
#   WORKDIR     the directory to run it in
#   STATUS      the exit status expected
#   STDOUT      a file whose bytes standard output must be; when not given, standard output
#               must be empty, unless STDOUT_MATCH is
#   STDOUT_MATCH a regular expression standard output must match
#   STDERR      the text standard error must be, newlines written as '|'; empty if not given

string(REPLACE "|" ";" args "${ARGS}")
set(options)
if(DEFINED STDIN AND NOT STDIN STREQUAL "")
  list(APPEND options INPUT_FILE ${STDIN})
endif()
if(DEFINED WORKDIR AND NOT WORKDIR STREQUAL "")
  list(APPEND options WORKING_DIRECTORY ${WORKDIR})
endif()
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args} ${options}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)

if(NOT rc STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${rc}, expected ${STATUS}; stderr: ${err}")
endif()
set(expected_err "")
if(DEFINED STDERR)
  string(REPLACE "|" "\n" expected_err "${STDERR}")
endif()
if(NOT err STREQUAL expected_err)
  message(FATAL_ERROR "stderr was\n'${err}'\nexpected\n'${expected_err}'")
endif()
if(DEFINED STDOUT)
  file(READ ${STDOUT} expected)
  if(NOT out STREQUAL expected)
    string(MAKE_C_IDENTIFIER "${ARGS}" name)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-${name}.actual.txt "${out}")
    message(FATAL_ERROR "standard output differs from ${STDOUT}; "
                        "see ${CMAKE_CURRENT_BINARY_DIR}/cli-${name}.actual.txt")
  endif()
elseif(DEFINED STDOUT_MATCH)
  if(NOT out MATCHES "${STDOUT_MATCH}")
    message(FATAL_ERROR "standard output does not match '${STDOUT_MATCH}':\n${out}")
  endif()
elseif(NOT out STREQUAL "")
  message(FATAL_ERROR "standard output should be empty, but is:\n${out}")
endif()
