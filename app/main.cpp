// spline-report: the cubic spline through the built-in points, as a three-section report
// on standard output (the points, each segment's coefficients, and samples of the curve).
// It reads no arguments, environment or files. The report is built in memory and written
// at once; if it could not be written, the reason goes to standard error and the exit
// status is 1.

#include "platform/output.hpp"
#include "report.hpp"

int main() { return platform::writeStandardOutput(app::makeReport(), "spline-report") ? 0 : 1; }
