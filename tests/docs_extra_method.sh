#!/bin/sh
# The program's --help (the command in the arguments) with one method more under --method,
# "constant": a name the README, the manual and the completion use, but for a rule of
# --extrapolate, never for a method. docs.undocumented_method runs the docs check on it,
# which must find the method missing.
"$@" | sed '/^                      spline  /a\
                      constant  a method that no page describes'
