#pragma once

// SPLINE_REPORT_API marks the declarations a shared libspline-report exports: spline::Curve
// and the exceptions it throws. The library's code is compiled with -fvisibility=hidden and
// -fvisibility-inlines-hidden, so everything without the mark (the solver, the linear
// algebra, the formatting) stays inside it. An exception class has the mark so that its
// type information is one and the same on both sides of the library's boundary, and a
// caller's catch of it matches what the library throws.
//
// SPLINE_REPORT_LOCAL keeps a private member of an exported class inside the library: no
// caller can reach it, so it is no part of what the library exports.
//
// For a static library the marks change nothing.

#if defined(__GNUC__) || defined(__clang__)
#define SPLINE_REPORT_API __attribute__((visibility("default")))
#define SPLINE_REPORT_LOCAL __attribute__((visibility("hidden")))
#else
#define SPLINE_REPORT_API
#define SPLINE_REPORT_LOCAL
#endif
