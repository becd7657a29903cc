# --ends shapes the spline of a --method list wherever it stands in the list: with
# pchip,spline the second curve of the picture is the one that spline,pchip draws first with
# the same ends, and not the one of the default ends. Run with -DPROGRAM=... -DDATA=...
# -DFOLDER=... (a folder of this test's own).
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
# spline_path(VAR ID ARGS...): the d of the path ID in the picture of a run with ARGS.
function(spline_path var id)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} --plot ${FOLDER}/curve.svg
                          ${DATA}/small.txt
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}: ${err}")
  endif()
  file(READ ${FOLDER}/curve.svg svg)
  if(NOT svg MATCHES "<path id=\"${id}\" [^>]* d=\"([^\"]*)\"")
    message(FATAL_ERROR "${ARGN}: the picture has no path ${id}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
spline_path(second curve-2 --method pchip,spline --ends natural)
spline_path(first curve --method spline,pchip --ends natural)
spline_path(default_ends curve-2 --method pchip,spline)
if(NOT second STREQUAL first)
  message(FATAL_ERROR "the natural spline second in the list is not the one drawn first")
endif()
if(second STREQUAL default_ends)
  message(FATAL_ERROR "the natural spline second in the list is the default ends' spline")
endif()
file(REMOVE_RECURSE ${FOLDER})
