# The library holds none of the program's built-in run: no symbol of its table
# (interpolationTable, kInputPoints, kTableSize) and none of the six built-in points' bits.
# The program itself must hold the first point's bits, so that the search is known to find
# them where they are. Run with -DLIBRARY=... (an archive or a shared library) -DNM=...
# and, optionally, -DPROGRAM=... (the spline-report the library's objects were built with).
foreach(variable IN ITEMS LIBRARY NM)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()

execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} exited with ${status}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*(interpolationTable|kInputPoints|kTableSize)[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n  " found)
  message(FATAL_ERROR "${LIBRARY} defines the built-in run's table:\n  ${found}")
endif()

# Each built-in point (x, y) as two little-endian doubles, the bits of Python's
# struct.pack('<dd', x, y): 2041.68,1575.59 .. 5403.39,2536.84.
set(points
  "2041.68,1575.59=1f85eb51b8e69f408fc2f5285c9e9840"
  "2830.84,2298.99=48e17a14ae1da64014ae47e1faf5a140"
  "3685.07,1900.71=713d0ad723caac40a4703d0ad7b29d40"
  "4191.15,1353.67=66666666265fb04048e17a14ae269540"
  "4889.14,1648.74=713d0ad72319b340295c8fc2f5c29940"
  "5403.39,2536.84=713d0ad7631bb54048e17a14aed1a340")
file(READ ${LIBRARY} bytes HEX)
foreach(entry IN LISTS points)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 point)
  list(GET entry 1 bits)
  string(FIND "${bytes}" "${bits}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} holds the built-in point ${point} (its bits ${bits})")
  endif()
endforeach()

if(PROGRAM)
  file(READ ${PROGRAM} bytes HEX)
  list(GET points 0 entry)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 1 bits)
  string(FIND "${bytes}" "${bits}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} does not hold the built-in point's bits ${bits}: the search finds nothing")
  endif()
endif()
