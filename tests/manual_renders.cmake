# The manual page renders as text with every groff warning on, and none is given.
# Run with -DGROFF=... -DMANUAL=...
execute_process(COMMAND ${GROFF} -man -ww -Tutf8 -P-cbou ${MANUAL}
  OUTPUT_VARIABLE page ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww: status ${status}\n${warnings}")
endif()
foreach(heading IN ITEMS NAME SYNOPSIS DESCRIPTION OPTIONS "INPUT FORMAT" "EXIT STATUS" EXAMPLES)
  if(NOT page MATCHES "\n${heading}\n")
    message(FATAL_ERROR "the rendered manual page has no section ${heading}")
  endif()
endforeach()
