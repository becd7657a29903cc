# Every option that --help lists, and every choice it lists under an option (the methods of
# --method, the kinds of --ends), is described
# in the manual page, the option reference (docs/input.md and docs/questions.md) and the bash
# completion. The lists are read from --help itself, so a new option or choice is checked as
# soon as --help shows it. Run with -DPROGRAM=... -DMANUAL=... -DDOCS=... -DCOMPLETION=...
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "spline-report --help exited with ${status}")
endif()
# The option lines: two blanks, then the option's name.
string(REGEX MATCHALL "\n  --[a-z-]*" options "${help}")
list(TRANSFORM options REPLACE "^\n  " "")
list(LENGTH options count)
if(count LESS 5)
  message(FATAL_ERROR "found only ${count} options in --help:\n${help}")
endif()

file(READ ${MANUAL} manual)
file(READ ${DOCS}/input.md input_page)
file(READ ${DOCS}/questions.md questions_page)
string(CONCAT reference "${input_page}" "${questions_page}")
file(READ ${COMPLETION} completion)
set(missing "")
foreach(option IN LISTS options)
  # In the manual's source a minus sign is written \-; an option is bold (.B, .BI or \fB).
  string(REPLACE "-" "\\\\-" escaped "${option}")
  if(NOT manual MATCHES "(\\.BI? |\\\\fB)${escaped}([ \n]|\\\\f)")
    list(APPEND missing "${option} is not in the manual page")
  endif()
  if(NOT option STREQUAL "--" AND NOT reference MATCHES "(^|[^a-z-])${option}([^a-z-]|$)")
    list(APPEND missing "${option} is not in docs/input.md or docs/questions.md")
  endif()
  if(NOT completion MATCHES "[' ]${option}[ ']")
    list(APPEND missing "${option} is not in the bash completion")
  endif()
endforeach()
# The choices: the lines under an option (the methods of --method, the kinds of --ends), two
# blanks deeper than the help column. Each must be named in that option's own paragraph: in
# the option reference the one that starts with `--method KIND`, in the manual the entry from
# .BI \-\-method " KIND" to the next .TP; a name elsewhere (a rule of --extrapolate that is
# also a method's name) does not count.
string(REPLACE ";" "," help_text "${help}")
string(REGEX MATCHALL "\n  --[a-z-]+ [A-Z]+[^\n]*(\n                      [a-z][^\n]*)+" blocks
       "${help_text}")
# part_from(TEXT START END VAR): sets VAR to TEXT from START up to the next END (or to
# TEXT's end), or to "" where TEXT has no START.
function(part_from text start end var)
  set(part "")
  string(FIND "${text}" "${start}" at)
  if(at GREATER_EQUAL 0)
    string(SUBSTRING "${text}" ${at} -1 part)
    string(FIND "${part}" "${end}" stop)
    string(SUBSTRING "${part}" 0 ${stop} part)
  endif()
  set(${var} "${part}" PARENT_SCOPE)
endfunction()
set(kind_count 0)
set(kinds "")
foreach(block IN LISTS blocks)
  string(REGEX MATCH "^\n  (--[a-z-]+) ([A-Z]+)" head "${block}")
  set(option "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  # The option's paragraph in the option reference, up to the next blank line.
  part_from("${reference}" "`${option} ${value}`" "\n\n" reference_part)
  if(reference_part STREQUAL "")
    list(APPEND missing
         "${option} ${value} has no paragraph of its own in docs/input.md or docs/questions.md")
  endif()
  # The option's entry in the manual, up to the next .TP.
  string(REPLACE "-" "\\-" escaped_option "${option}")
  part_from("${manual}" ".BI ${escaped_option} \" ${value}\"" "\n.TP" manual_part)
  if(manual_part STREQUAL "")
    list(APPEND missing "${option} ${value} has no entry of its own in the manual page")
  endif()
  string(REGEX MATCHALL "\n                      [a-z][a-z-]*" choices "${block}")
  list(TRANSFORM choices REPLACE "^\n +" "")
  foreach(kind IN LISTS choices)
    math(EXPR kind_count "${kind_count} + 1")
    list(APPEND kinds "${kind}")
    string(REPLACE "-" "\\\\-" escaped "${kind}")
    if(NOT manual_part MATCHES "(\\.BI? |\\\\fB)${escaped}([ :\n]|\\\\f)")
      list(APPEND missing "the choice ${kind} is not under ${option} in the manual page")
    endif()
    if(NOT reference_part MATCHES "`${kind}[`:]")
      list(APPEND missing
           "the choice ${kind} is not under ${option} in docs/input.md or docs/questions.md")
    endif()
    if(NOT completion MATCHES "[' ]${kind}[ ':]")
      list(APPEND missing "the choice ${kind} is not in the bash completion")
    endif()
  endforeach()
endforeach()
if(kind_count LESS 11)
  message(FATAL_ERROR "found only ${kind_count} methods and kinds of ends in --help:\n${help}")
endif()
if(missing)
  list(JOIN missing "\n" missing)
  message(FATAL_ERROR "${missing}")
endif()
message(STATUS "${count} options and ${kind_count} choices, each in --help, the manual, "
               "the option reference and the completion: ${options}; ${kinds}")
