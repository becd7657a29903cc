// spline: the C^2 interpolating cubic spline, made by its kind of ends (spline/src/ends/).

#include "spline/methods.hpp"

namespace spline::detail {

extern const MethodKind kSplineMethod;
constinit const MethodKind kSplineMethod{
    .kind = Method::Kind::spline,
    .name = "spline",
    .description = "the smooth interpolating spline, with --ends",
    .fewestPoints = 0,  // as its ends say
    .make = [](const Ends& ends, std::span<const double>) { return Method::spline(ends); },
    .slopes = nullptr,
};

}  // namespace spline::detail
