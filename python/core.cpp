// spline_report._core: the library's curve on numpy arrays, for the Python face in
// python/spline_report/__init__.py.
//
// This file converts and calls, nothing else: it includes only the library's public face
// (spline/curve.hpp, spline/smoothing.hpp, which hold no arithmetic of the curve) and the
// reader's, and every number it hands to Python was computed inside the library's own
// objects, built without contraction. So Python gets the program's bits whatever flags
// Python, numpy or this module were built with. The GIL is released while a curve is built,
// a file is read and an array is evaluated; the curve's const members may run on any number
// of threads at once.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/read_points.hpp"
#include "platform/escape.hpp"
#include "platform/floating_point.hpp"
#include "platform/parallel.hpp"
#include "platform/resources.hpp"
#include "spline/curve.hpp"
#include "spline/names.hpp"
#include "spline/smoothing.hpp"
#include "spline/svg.hpp"
#include "spline/ties.hpp"

namespace py = pybind11;

namespace {

// A read-only float64 array in C order: lists, integers, float32 and strided views are
// converted (copied); a C-contiguous float64 array is taken as it is, without a copy.
using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Below this many x values an evaluation is faster on one thread than threads start.
constexpr std::size_t kValuesPerThread = 1 << 15;

// The library's message without the C++ caller it names ("spline::Curve::values: "), which
// a Python user did not call.
std::string withoutCaller(std::string_view text) {
  if (text.starts_with("spline::")) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string_view::npos) {
      text.remove_prefix(colon + 2);
    }
  }
  return std::string(text);
}

// Raises type (a Python exception, such as PyExc_OverflowError) with message.
[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

// The name of value's type, for a refusal: "str", "numpy.complex128", "Series".
std::string typeNameOf(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

// Text is never read as a number: str and bytes (numpy's str_ and bytes_ among them) and
// bytearray, which numpy would take as an array of its bytes.
bool isText(const py::handle& value) {
  return PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
         PyByteArray_Check(value.ptr());
}

// numpy's kinds of real numbers: booleans (0 and 1, as numpy and scipy take them), signed
// and unsigned integers and floats. Complex numbers, strings, dates and records are not.
bool isRealKind(char kind) { return kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f'; }

// One real number: a float, an int (bool among them, as 0 and 1), one of numpy's real
// scalars, a 0-d array of them, or any object with __float__ or __index__ (Fraction,
// Decimal). Text and complex numbers are TypeError, an int beyond the doubles OverflowError,
// each naming the argument.
double realOf(const py::handle& value, const std::string& name) {
  if (PyFloat_Check(value.ptr())) {
    return PyFloat_AS_DOUBLE(value.ptr());
  }
  if (isText(value) || PyComplex_Check(value.ptr())) {
    throw py::type_error(name + " must be a real number, not " + typeNameOf(value));
  }
  if (!PyLong_Check(value.ptr()) && py::hasattr(value, "dtype")) {  // numpy's scalars, arrays
    const py::dtype type = py::reinterpret_borrow<py::object>(value.attr("dtype"));
    if (!isRealKind(type.kind())) {
      throw py::type_error(name + " must be a real number, not " + typeNameOf(value) +
                           " of dtype " + py::str(py::handle(type)).cast<std::string>());
    }
    if (py::isinstance<py::array>(value) && py::reinterpret_borrow<py::array>(value).ndim() > 0) {
      throw py::type_error(name + " must be one real number, not an array");
    }
  }
  const double number = PyFloat_AsDouble(value.ptr());
  if (number == -1.0 && PyErr_Occurred() != nullptr) {
    if (PyErr_ExceptionMatches(PyExc_OverflowError) != 0) {
      PyErr_Clear();
      raise(PyExc_OverflowError, name + ": an int too large for a double");
    }
    if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
      PyErr_Clear();
      throw py::type_error(name + " must be a real number, not " + typeNameOf(value));
    }
    throw py::error_already_set();
  }
  return number;
}

// An integer: an int (bool among them), one of numpy's integers, or any object with
// __index__, as range() takes them; a float is TypeError, naming the argument. Nothing when
// the integer is beyond long long, for the caller to refuse with its range.
std::optional<long long> integerOf(const py::handle& value, const std::string& name) {
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
      PyErr_Clear();
      throw py::type_error(name + " must be an integer, not " + typeNameOf(value));
    }
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0) {
    return std::nullopt;
  }
  return number;
}

// Real numbers as a float64 array of their shape: an ndarray, or whatever numpy.asarray
// makes one of (a list, a tuple, a pandas Series or Index, a memoryview). Text and complex
// numbers are refused rather than read or cut to their real part, whether numpy holds them
// as strings, as complex numbers or as Python objects; an array of Python objects is read one
// element at a time, by realOf's rules.
Doubles realArray(const py::handle& values, const char* name) {
  if (isText(values)) {
    throw py::type_error(std::string(name) + " must be real numbers, not " + typeNameOf(values));
  }
  const py::array array = py::isinstance<py::array>(values)
                              ? py::reinterpret_borrow<py::array>(values)
                              : py::array(py::module_::import("numpy").attr("asarray")(values));
  const char kind = array.dtype().kind();
  if (kind == 'O') {
    std::vector<py::ssize_t> shape(array.shape(), array.shape() + array.ndim());
    Doubles numbers(shape);
    const py::list items = array.attr("ravel")().attr("tolist")();
    double* out = numbers.mutable_data();
    for (std::size_t i = 0; i < items.size(); ++i) {
      out[i] = realOf(items[i], std::string(name) + "[" + std::to_string(i) + "]");
    }
    return numbers;
  }
  if (kind == 'c') {
    throw py::type_error(std::string(name) + " must be real numbers, not complex");
  }
  if (!isRealKind(kind)) {
    throw py::type_error(std::string(name) + " must be real numbers, not " +
                         (kind == 'U' || kind == 'S' ? "strings" : "values") + " of dtype " +
                         py::str(py::handle(array.dtype())).cast<std::string>());
  }
  return Doubles(array);
}

Doubles vectorOf(const py::handle& values, const char* name) {
  Doubles array = realArray(values, name);
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional, got " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  return array;
}

std::span<const double> spanOf(const Doubles& array) {
  return {array.data(), static_cast<std::size_t>(array.size())};
}

// 'a', 'b' and 'c' (or 'a', 'b' or 'c'): the names quoted as Python writes them, with their
// prefixes.
std::string quotedWith(const std::vector<std::string>& words, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += i == 0 ? "" : i + 1 == words.size() ? std::string(last) : ", ";
    text += words[i];
  }
  return text;
}

std::string quotedWithAnd(const std::vector<std::string>& words) {
  return quotedWith(words, " and ");
}

std::string quotedWithOr(const std::vector<std::string>& words) {
  return quotedWith(words, " or ");
}

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// None or False (refuse), True (scipy's extrapolate=True: the end cubics) or a rule's name
// from the library's table.
spline::Extrapolate extrapolateOf(const py::handle& rule) {
  if (rule.is_none() || (py::isinstance<py::bool_>(rule) && !rule.cast<bool>())) {
    return spline::Extrapolate::refuse();
  }
  if (py::isinstance<py::bool_>(rule)) {
    return spline::Extrapolate::cubic();
  }
  const std::string name = py::str(rule);
  if (const auto how = spline::extrapolateNamed(name)) {
    return *how;
  }
  std::vector<std::string> names;
  for (const std::string_view each : spline::extrapolateNames()) {
    const auto kind = spline::extrapolateNamed(each)->kind();
    const char* alias = kind == spline::Extrapolate::Kind::refuse  ? "None or "
                        : kind == spline::Extrapolate::Kind::cubic ? "True or "
                                                                   : "";
    names.push_back(alias + quoted(each));
  }
  throw py::value_error("extrapolate: unknown rule '" + name + "' (the rules are " +
                        quotedWithAnd(names) + ")");
}

std::string extrapolateName(spline::Extrapolate how) {
  return std::string(spline::nameOf(how.kind()));
}

// The kinds of ends, for a refusal: each name, and clamped with its two slopes.
std::string endsHint() {
  std::vector<std::string> names;
  for (const std::string_view name : spline::endsNames()) {
    if (spline::endsNamed(name) != spline::Ends::Kind::clamped) {
      names.push_back(quoted(name));
    }
  }
  names.push_back("(" + quoted(spline::nameOf(spline::Ends::Kind::clamped)) + ", s0, sn)");
  return " (the kinds are " + quotedWithAnd(names) + ")";
}

spline::Ends endsOf(const py::handle& ends) {
  const std::string_view clamped = spline::nameOf(spline::Ends::Kind::clamped);
  if (py::isinstance<py::str>(ends)) {
    const std::string name = ends.cast<std::string>();
    const auto kind = spline::endsNamed(name);
    if (kind == spline::Ends::Kind::clamped) {
      throw py::value_error("ends: " + name + " needs its two slopes, as ('" + name + "', s0, sn)");
    }
    if (kind.has_value()) {
      return spline::endsOf(*kind, {});
    }
    throw py::value_error("ends: unknown kind '" + name + "'" + endsHint());
  }
  if (py::isinstance<py::tuple>(ends) || py::isinstance<py::list>(ends)) {
    const py::sequence items = py::reinterpret_borrow<py::sequence>(ends);
    if (items.size() == 3 && py::isinstance<py::str>(items[0]) &&
        items[0].cast<std::string>() == clamped) {
      return spline::Ends::clamped(realOf(items[1], "ends: s0"), realOf(items[2], "ends: sn"));
    }
  }
  throw py::value_error(std::string("ends: ") + py::repr(ends).cast<std::string>() +
                        " is not a kind of ends" + endsHint());
}

std::string endsName(const spline::Ends& ends) {
  const std::string name = quoted(spline::nameOf(ends.kind()));
  if (ends.kind() != spline::Ends::Kind::clamped) {
    return name;
  }
  return "(" + name + ", " + py::repr(py::float_(ends.startSlope())).cast<std::string>() + ", " +
         py::repr(py::float_(ends.endSlope())).cast<std::string>() + ")";
}

std::string methodName(spline::Method::Kind kind) { return std::string(spline::nameOf(kind)); }

// A method by its name in the library's table; only the spline takes ends and only hermite
// the slopes.
spline::Method methodOf(const std::string& name, const py::handle& ends, const py::handle& dydx) {
  const auto kind = spline::methodNamed(name);
  if (!kind.has_value()) {
    std::vector<std::string> names;
    for (const std::string_view each : spline::methodNames()) {
      names.push_back(quoted(each));
    }
    throw py::value_error("method: unknown method '" + name + "' (the methods are " +
                          quotedWithAnd(names) + ")");
  }
  const bool withEnds = !ends.is_none();
  if (*kind != spline::Method::Kind::spline && withEnds) {
    throw py::value_error("ends: only method 'spline' has ends to choose, not '" + name + "'");
  }
  if (*kind != spline::Method::Kind::hermite && !dydx.is_none()) {
    throw py::value_error("dydx: only method 'hermite' takes the slopes, not '" + name + "'");
  }
  if (*kind == spline::Method::Kind::hermite) {
    if (dydx.is_none()) {
      throw py::value_error("dydx: method 'hermite' needs the slope at every point");
    }
    const Doubles slopes = vectorOf(dydx, "dydx");
    return spline::methodOf(*kind, spline::Ends::straightLast(), spanOf(slopes));
  }
  return spline::methodOf(*kind, withEnds ? endsOf(ends) : spline::Ends::straightLast(), {});
}

// What Curve does with points of equal x: None or "refuse" (the default), "mean", "first"
// or "last", as --ties.
// A rule for ties' name, from the library's table.
spline::Ties tiesOf(const py::handle& rule) {
  if (rule.is_none()) {
    return spline::Ties::refuse;
  }
  std::vector<std::string> names;
  for (const std::string_view each : spline::tiesNames()) {
    names.push_back(quoted(each));
  }
  if (!py::isinstance<py::str>(rule)) {
    throw py::type_error("ties must be None or the name of a rule (" + quotedWithOr(names) +
                         "), not " + typeNameOf(rule));
  }
  const auto name = rule.cast<std::string>();
  if (const auto ties = spline::tiesNamed(name)) {
    return *ties;
  }
  throw py::value_error("ties: unknown rule '" + name + "' (the rules are None or " +
                        quotedWithAnd(names) + ")");
}

int threadsOf(const py::handle& threads) {
  if (threads.is_none()) {
    return 1;
  }
  const std::optional<long long> count = integerOf(threads, "threads");
  if (count == 0) {
    return spline::platform::availableThreads();
  }
  if (!count || *count < 0 || *count > 1024) {
    throw py::value_error("threads: " + py::str(threads).cast<std::string>() +
                          " is not a count of threads from 1 to 1024 (or 0 for one a processor)");
  }
  return static_cast<int>(*count);
}

std::vector<spline::Point> pointsOf(std::span<const double> x, std::span<const double> y) {
  if (x.size() != y.size()) {
    throw py::value_error(std::to_string(x.size()) + " x values but " + std::to_string(y.size()) +
                          " y values");
  }
  std::vector<spline::Point> points(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    points[i] = {x[i], y[i]};
  }
  return points;
}

// The Python curve: the library's Curve (or its smoothing fit, the curve with what the fit
// chose), the rule it follows beyond its points unless a call says otherwise, and, once
// asked for, its coefficients in scipy's order.
class PyCurve {
 public:
  PyCurve(spline::Curve curve, spline::Extrapolate how) : curve_(std::move(curve)), how_(how) {}
  PyCurve(spline::SmoothedCurve fit, spline::Extrapolate how) : how_(how), fit_(std::move(fit)) {}

  [[nodiscard]] const spline::Curve& curve() const { return fit_ ? fit_->curve : *curve_; }
  [[nodiscard]] spline::Extrapolate how() const { return how_; }
  [[nodiscard]] const std::optional<spline::SmoothedCurve>& fit() const { return fit_; }
  // The names of x and y as the curve was built from them (a pandas Series' name), for its
  // picture's axes; empty when they had none.
  [[nodiscard]] const std::array<std::string, 2>& names() const { return names_; }
  void setNames(const py::handle& x, const py::handle& y) {
    const auto nameOf = [](const py::handle& values) {
      const py::object name = py::getattr(values, "name", py::none());
      return py::isinstance<py::str>(name) ? name.cast<std::string>() : std::string();
    };
    names_ = {nameOf(x), nameOf(y)};
  }

  // The rule of a call: its own, or the curve's when it gives none.
  [[nodiscard]] spline::Extrapolate ruleOf(const py::handle& rule) const {
    return rule.is_none() ? how_ : extrapolateOf(rule);
  }

  // c[0][k] = a, c[1][k] = b, c[2][k] = c, c[3][k] = d of segment k: scipy's PPoly order.
  // Made once, while the GIL is held, so that no two threads make it.
  const std::vector<double>& coefficients() {
    if (coefficients_.empty() && curve().segmentCount() > 0) {
      const std::size_t count = curve().segmentCount();
      std::vector<double> table(4 * count);
      for (std::size_t k = 0; k < count; ++k) {
        const spline::Segment segment = curve().segment(k);
        table[k] = segment.a;
        table[count + k] = segment.b;
        table[2 * count + k] = segment.c;
        table[3 * count + k] = segment.d;
      }
      coefficients_ = std::move(table);
    }
    return coefficients_;
  }

 private:
  std::array<std::string, 2> names_;
  std::optional<spline::Curve> curve_;  // a curve through the points; empty for a fit
  spline::Extrapolate how_;
  std::optional<spline::SmoothedCurve> fit_;
  std::vector<double> coefficients_;
};

// pybind11's caster of a Python curve to its C++ one, which refuses an instance whose
// __init__ never ran (Curve.__new__(Curve)): it holds no curve, and a method or property
// would read memory that is not one. ValueError, as a file object's methods refuse one that
// was never opened.
template <class Held>
class InitialisedCaster : public py::detail::type_caster_base<Held> {
 public:
  bool load(py::handle source, bool convert) {
    if (source.is_none() || !py::detail::type_caster_base<Held>::load(source, convert)) {
      return false;
    }
    auto* instance = reinterpret_cast<py::detail::instance*>(source.ptr());
    if (!instance->get_value_and_holder().holder_constructed()) {
      throw py::value_error(py::type::handle_of(source).attr("__name__").cast<std::string>() +
                            " is not initialised: its __init__ never ran (a curve is made by "
                            "Curve(x, y) or smooth(x, y))");
    }
    return true;
  }
};

}  // namespace

// The curves as pybind11 gives them to the functions below.
namespace pybind11::detail {
template <>
class type_caster<PyCurve> : public InitialisedCaster<PyCurve> {};
}  // namespace pybind11::detail

namespace {

// What helps with points of equal x, in Python's words: the reader's hint (after
// equal_x=True) and Curve's.
constexpr const char* kTiesWords =
    R"(ties="mean", "first" or "last" in Curve(...), or smooth(...))";

PyCurve makeCurve(const py::handle& x, const py::handle& y, const py::handle& ends,
                  const std::string& method, const py::handle& dydx, const py::handle& extrapolate,
                  const py::handle& ties) {
  const spline::Extrapolate how = extrapolateOf(extrapolate);
  const spline::Ties merging = tiesOf(ties);
  const Doubles xs = vectorOf(x, "x");
  const Doubles ys = vectorOf(y, "y");
  const spline::Method chosen = methodOf(method, ends, dydx);
  try {
    std::optional<spline::Curve> made;
    {
      const py::gil_scoped_release unlocked;
      made.emplace(spanOf(xs), spanOf(ys), chosen, merging);
    }
    PyCurve curve(std::move(*made), how);
    curve.setNames(x, y);
    return curve;
  } catch (const spline::InvalidPoints& error) {
    // A point whose x is that of the point before it, refused as ties are by default.
    const std::size_t i = error.index();
    const std::span<const double> xv = spanOf(xs);
    if (merging == spline::Ties::refuse && i > 0 && i < xv.size() && i < spanOf(ys).size() &&
        xv[i] == xv[i - 1]) {
      throw py::value_error(withoutCaller(error.what()) + " (to merge points of equal x, use " +
                            kTiesWords + ")");
    }
    throw;
  }
}

// The library's calls over a span, one a derivative.
void evaluate(const spline::Curve& curve, int nu, std::span<const double> x, std::span<double> y,
              spline::Extrapolate how) {
  // IEEE's modes once for the span, so that the third derivative's call for each x finds
  // them set and writes no register (each library call makes its own guard too).
  const spline::platform::IeeeModes modes;
  switch (nu) {
    case 0:
      curve.values(x, y, how);
      return;
    case 1:
      curve.slopes(x, y, how);
      return;
    case 2:
      curve.secondDerivatives(x, y, how);
      return;
    default:
      for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] = curve.thirdDerivative(x[i]);
      }
      return;
  }
}

// The derivative nu asks for, one the curve has with the rule how.
int orderOf(const py::handle& order, spline::Extrapolate how) {
  const std::optional<long long> asked = integerOf(order, "nu");
  if (!asked || *asked < 0 || *asked > 3) {
    throw py::value_error("nu: " + py::str(order).cast<std::string>() +
                          " is not a derivative the curve has (0, 1, 2 or 3)");
  }
  const auto nu = static_cast<int>(*asked);
  if (nu == 3 && how.kind() != spline::Extrapolate::Kind::refuse) {
    throw py::value_error(std::string("nu: the third derivative is only within the points, not "
                                      "with extrapolate='") +
                          extrapolateName(how) + "'");
  }
  return nu;
}

// One x as a float, for a scalar: a Python float or int, or one of numpy's real scalars
// (text, Python's complex and numpy's other scalars are refused). Nothing for anything else,
// an ndarray (a 0-d one too) or what numpy.asarray takes (a list, a pandas Series or
// Index), whose values are an array of its shape.
std::optional<double> scalarOf(const py::handle& x) {
  if (PyFloat_Check(x.ptr()) || PyLong_Check(x.ptr()) || isText(x) || PyComplex_Check(x.ptr())) {
    return realOf(x, "x");
  }
  if (py::isinstance<py::array>(x)) {
    return std::nullopt;
  }
  if (py::isinstance(x, py::module_::import("numpy").attr("generic"))) {
    return realOf(x, "x");
  }
  return std::nullopt;
}

py::object call(const PyCurve& self, const py::handle& x, const py::handle& order,
                const py::handle& extrapolate, const py::handle& threads) {
  const spline::Extrapolate how = self.ruleOf(extrapolate);
  const int nu = orderOf(order, how);
  const spline::Curve& curve = self.curve();
  if (const std::optional<double> one = scalarOf(x)) {
    switch (nu) {
      case 0:
        return py::float_(curve.value(*one, how));
      case 1:
        return py::float_(curve.slope(*one, how));
      case 2:
        return py::float_(curve.secondDerivative(*one, how));
      default:
        return py::float_(curve.thirdDerivative(*one));
    }
  }
  const Doubles xs = realArray(x, "x");
  std::vector<py::ssize_t> shape(xs.shape(), xs.shape() + xs.ndim());
  Doubles ys(shape);
  const auto count = static_cast<std::size_t>(xs.size());
  const std::span<const double> in(xs.data(), count);
  const std::span<double> out(ys.mutable_data(), count);
  const spline::platform::Resources resources(threadsOf(threads));
  {
    const py::gil_scoped_release unlocked;
    if (resources.threads() == 1 || count < 2 * kValuesPerThread) {
      evaluate(curve, nu, in, out, how);
    } else {
      const spline::platform::Split split(count, kValuesPerThread, resources);
      try {
        spline::platform::parallelFor(resources, split,
                                      [&](std::size_t, std::size_t begin, std::size_t end) {
                                        evaluate(curve, nu, in.subspan(begin, end - begin),
                                                 out.subspan(begin, end - begin), how);
                                      });
      } catch (const std::exception&) {
        // A part counts its x from its own start: the whole array again, on one thread,
        // refuses the same x with its index in the array.
        evaluate(curve, nu, in, out, how);
        throw;
      }
    }
  }
  return ys;
}

// A read-only view of memory that self owns: its lifetime is self's.
py::array viewOf(const py::object& self, const double* data, std::vector<py::ssize_t> shape,
                 std::vector<py::ssize_t> strides) {
  py::array view(py::dtype::of<double>(), std::move(shape), std::move(strides), data, self);
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

py::array pointCoordinate(const py::object& self, std::size_t which) {
  const PyCurve& curve = self.cast<const PyCurve&>();
  const std::span<const spline::Point> points = curve.curve().points();
  const double* first = points.empty() ? nullptr : (which == 0 ? &points[0].x : &points[0].y);
  return viewOf(self, first, {static_cast<py::ssize_t>(points.size())},
                {static_cast<py::ssize_t>(sizeof(spline::Point))});
}

std::string reprOf(const PyCurve& self) {
  const spline::Curve& curve = self.curve();
  std::string text = self.fit() ? "SmoothCurve(" : "Curve(";
  text += std::to_string(curve.points().size()) + " points on [" +
          py::repr(py::float_(curve.xMin())).cast<std::string>() + ", " +
          py::repr(py::float_(curve.xMax())).cast<std::string>() + "]";
  const spline::Method::Kind kind = curve.method().kind();
  if (kind == spline::Method::Kind::spline) {
    text += ", ends=" + endsName(curve.ends());
  } else {
    text += std::string(", method='") + methodName(kind) + "'";
  }
  if (self.fit()) {
    text += ", lam=" + py::repr(py::float_(self.fit()->lambda)).cast<std::string>();
  }
  if (self.how().kind() != spline::Extrapolate::Kind::refuse) {
    text += std::string(", extrapolate='") + extrapolateName(self.how()) + "'";
  }
  return text + ")";
}

// The roots in [lo, hi] (the points' range for a bound not given), continued beyond the
// points by the call's rule or the curve's: the program's --solve Y@A,B with --extrapolate.
py::array rootsOf(const PyCurve& self, const py::handle& level, const py::handle& from,
                  const py::handle& to, const py::handle& extrapolate) {
  const double y = realOf(level, "y");
  const double lo = from.is_none() ? self.curve().xMin() : realOf(from, "lo");
  const double hi = to.is_none() ? self.curve().xMax() : realOf(to, "hi");
  const spline::Extrapolate how = self.ruleOf(extrapolate);
  std::vector<spline::Root> roots;
  {
    const py::gil_scoped_release unlocked;
    roots = self.curve().solve(y, lo, hi, how);
  }
  py::array_t<double> xs(static_cast<py::ssize_t>(roots.size()));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    xs.mutable_at(static_cast<py::ssize_t>(i)) = roots[i].x;
  }
  return xs;
}

py::tuple extremaOf(const PyCurve& self) {
  std::vector<spline::Extremum> found;
  {
    const py::gil_scoped_release unlocked;
    found = self.curve().extrema();
  }
  const auto count = static_cast<py::ssize_t>(found.size());
  py::array_t<double> xs(count);
  py::array_t<double> ys(count);
  py::array_t<bool> maximum(count);
  for (py::ssize_t i = 0; i < count; ++i) {
    const spline::Extremum& one = found[static_cast<std::size_t>(i)];
    xs.mutable_at(i) = one.x;
    ys.mutable_at(i) = one.y;
    maximum.mutable_at(i) = one.maximum;
  }
  return py::make_tuple(xs, ys, maximum);
}

// A smoothing fit's curve, with what the fit chose.
class PySmoothCurve : public PyCurve {
 public:
  PySmoothCurve(spline::SmoothedCurve fit, spline::Extrapolate how, std::vector<spline::Point> data)
      : PyCurve(std::move(fit), how), data_(std::move(data)) {}
  [[nodiscard]] const spline::SmoothedCurve& chosen() const { return *fit(); }
  // The points the fit was made from (the curve's own are the fitted values).
  [[nodiscard]] const std::vector<spline::Point>& data() const { return data_; }

 private:
  std::vector<spline::Point> data_;
};

}  // namespace

// The smoothing fits as pybind11 gives them to the functions below.
namespace pybind11::detail {
template <>
class type_caster<PySmoothCurve> : public InitialisedCaster<PySmoothCurve> {};
}  // namespace pybind11::detail

namespace {

// The picture of the program's --plot for the curve, with data as its points when given
// (a smoothing fit's, named in a legend as the program names them), for notebooks: the axes
// named as the curve's x and y were (x and y when they had no names), and the options of
// to_svg.
std::string pictureOf(const PyCurve& self, const std::vector<spline::Point>& data,
                      const py::handle& title, const py::handle& xLabel, const py::handle& yLabel,
                      bool logX, bool logY, int width, int height) {
  spline::SvgOptions options;
  const auto text = [](const py::handle& given, const std::string& name, const char* otherwise) {
    return !given.is_none() ? given.cast<std::string>() : name.empty() ? otherwise : name;
  };
  options.title = text(title, "", "spline_report.Curve");
  options.xTitle = text(xLabel, self.names()[0], "x");
  options.yTitle = text(yLabel, self.names()[1], "y");
  options.logX = logX;
  options.logY = logY;
  options.width = width;
  options.height = height;
  const py::gil_scoped_release unlocked;
  try {
    if (data.empty()) {
      return spline::svgText(self.curve(), options);
    }
    spline::SvgLayers layers;
    layers.curves.push_back({&self.curve(), "smoothing spline", ""});
    layers.points.push_back({data, "data", ""});
    options.legend = true;
    return spline::svgText(layers, options);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withoutCaller(error.what()));
  }
}

PySmoothCurve smoothOf(const py::handle& x, const py::handle& y, const py::handle& w,
                       const py::handle& lam, const py::handle& df, const py::handle& extrapolate) {
  const spline::Extrapolate how = extrapolateOf(extrapolate);
  if (!lam.is_none() && !df.is_none()) {
    throw py::value_error("smooth: give lam or df, not both");
  }
  // lam is a number, or the name of a rule that chooses it: "gcv" (as when neither is given)
  // or "cv" (leave-one-out cross-validation).
  const auto ruleOf = [&]() {
    if (py::isinstance<py::str>(lam)) {
      const auto name = lam.cast<std::string>();
      if (name == "gcv" || name == "cv") {
        return name == "cv" ? spline::Smoothing::cv() : spline::Smoothing::gcv();
      }
      throw py::type_error(
          "lam must be a real number, not str, or the name of a rule that "
          "chooses it, 'gcv' or 'cv' (lam = '" +
          name + "')");
    }
    return !lam.is_none()  ? spline::Smoothing::lambda(realOf(lam, "lam"))
           : !df.is_none() ? spline::Smoothing::degreesOfFreedom(realOf(df, "df"))
                           : spline::Smoothing::gcv();
  };
  const spline::Smoothing rule = ruleOf();
  const Doubles xs = vectorOf(x, "x");
  const Doubles ys = vectorOf(y, "y");
  std::optional<Doubles> weights;
  if (!w.is_none()) {
    weights = vectorOf(w, "w");
  }
  std::optional<PySmoothCurve> made;
  {
    const py::gil_scoped_release unlocked;
    std::vector<spline::Point> points = pointsOf(spanOf(xs), spanOf(ys));
    spline::SmoothedCurve fitted =
        weights ? spline::smooth(points, spanOf(*weights), rule) : spline::smooth(points, rule);
    made.emplace(std::move(fitted), how, std::move(points));
  }
  made->setNames(x, y);
  return std::move(*made);
}

// The values of a vector as a new numpy array.
py::array_t<double> arrayOf(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// The fit's standard errors (kind none) or band at x, in x's shape: se, or (lower, upper).
py::object bandOf(const PySmoothCurve& self, const py::handle& x, const py::handle& extrapolate,
                  std::optional<double> level, const std::string& kind) {
  const spline::Extrapolate how = self.ruleOf(extrapolate);
  if (kind != "confidence" && kind != "prediction") {
    throw py::value_error("band: kind = '" + kind + "' is not 'confidence' or 'prediction'");
  }
  const bool one = scalarOf(x).has_value();
  const Doubles xs = realArray(x, "x");
  std::vector<py::ssize_t> shape(xs.shape(), xs.shape() + xs.ndim());
  const std::span<const double> in(xs.data(), static_cast<std::size_t>(xs.size()));
  spline::Band band;
  {
    const py::gil_scoped_release unlocked;
    if (level) {
      band = spline::band(
          self.chosen(), in, *level,
          kind == "prediction" ? spline::BandKind::prediction : spline::BandKind::confidence, how);
    } else {
      band.se = spline::standardErrors(self.chosen(), in, how);
    }
  }
  const auto shaped = [&](const std::vector<double>& values) -> py::object {
    if (one) {
      return py::float_(values.front());
    }
    Doubles out(shape);
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
  };
  if (!level) {
    return shaped(band.se);
  }
  return py::make_tuple(shaped(band.lower), shaped(band.upper));
}

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

input::Column columnOf(const py::handle& column) {
  if (py::isinstance<py::str>(column)) {
    return {0, column.cast<std::string>()};
  }
  if (isText(column) || PyFloat_Check(column.ptr())) {
    throw py::type_error("columns: a field is a number from 1 or a name from the header, not " +
                         typeNameOf(column));
  }
  const std::optional<long long> number = integerOf(column, "columns: a field");
  if (!number || *number < 1 || *number > 1 << 20) {
    throw py::value_error("columns: " + py::str(column).cast<std::string>() +
                          " is not a field number (they count from 1)");
  }
  return {static_cast<int>(*number), ""};
}

// The two fields of columns=, (x, y): a sequence of two, but not a text, whose characters
// or bytes would be taken for the fields.
std::array<input::Column, 2> columnsOf(const py::handle& columns) {
  if (!py::isinstance<py::sequence>(columns)) {
    throw py::type_error("columns must be two fields (x, y), not " + typeNameOf(columns));
  }
  const auto pair = py::reinterpret_borrow<py::sequence>(columns);
  if (isText(columns) || pair.size() != 2) {
    throw py::value_error("columns: " + py::repr(columns).cast<std::string>() +
                          " is not two fields (x, y): numbers from 1, or names from the header");
  }
  return {columnOf(pair[0]), columnOf(pair[1])};
}

// A path as open() takes one: a str, bytes or an os.PathLike of either.
struct PathName {
  py::object given;   // what os.fspath made of it, for OSError's filename, as open() gives it
  std::string bytes;  // the name the system is given
  std::string shown;  // the name in messages: bytes that are not UTF-8 and controls as \xNN
};

PathName pathOf(const py::handle& path) {
  const py::module_ os = py::module_::import("os");
  PathName name{os.attr("fspath")(path), "", ""};
  const py::bytes encoded = os.attr("fsencode")(name.given);
  name.bytes = encoded;
  if (name.bytes.find('\0') != std::string::npos) {
    throw py::value_error("embedded null byte");  // open()'s words
  }
  const auto text = encoded.attr("decode")("utf-8", "backslashreplace").cast<std::string>();
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      spline::platform::appendByteEscape(name.shown, byte);
    } else {
      name.shown += c;
    }
  }
  return name;
}

// The file at path, open for reading, or OSError as open() raises it: FileNotFoundError,
// PermissionError, IsADirectoryError (which fopen alone would open).
std::unique_ptr<std::FILE, FileCloser> openForReading(const PathName& path) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.bytes.c_str(), "rb"));
  struct stat status {};
  if (file && fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    file.reset();
    errno = EISDIR;
  }
  if (!file) {
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.given.ptr());
    throw py::error_already_set();
  }
  return file;
}

// None, or a separator's name: comma, semicolon, tab or blanks.
std::optional<input::FieldSeparator> separatorOf(const py::handle& separator) {
  if (separator.is_none()) {
    return std::nullopt;
  }
  if (!py::isinstance<py::str>(separator)) {
    throw py::type_error("separator: " + py::repr(separator).cast<std::string>() +
                         " is not a separator's name (a str) or None");
  }
  try {
    return input::fieldSeparatorNamed(separator.cast<std::string>());
  } catch (const std::invalid_argument& error) {
    throw py::value_error(std::string("separator: ") + error.what());
  }
}

// A suggestion of the reader in Python's words: read_points' arguments.
std::string argumentSpelling(const input::Suggestion& suggestion) {
  const auto& values = suggestion.values;
  // A field as columns= takes it: a number, or a name (the reader suggests only names that
  // need no escapes).
  const auto field = [](const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })
               ? value
               : '"' + value + '"';
  };
  switch (suggestion.option) {
    case input::Option::columns:
      return values.size() == 2 ? "columns=(" + field(values[0]) + ", " + field(values[1]) + ")"
                                : "columns";
    case input::Option::decimalComma:
      return "decimal_comma=True";
    case input::Option::sort:
      return "sort=True";
    case input::Option::skipMissing:
      return "skip_missing=True";
    case input::Option::missing:
      return "the texts given as missing";  // read_points gives none
    case input::Option::ties:
      return std::string("equal_x=True, then ") + kTiesWords;
    case input::Option::header:
      return values.size() == 1 && values[0] == "no" ? "header=False" : "header=True";
    case input::Option::separator:
      return values.size() == 1 ? "separator=\"" + values[0] + '"' : "separator";
  }
  return {};  // not reached: each option is worded above
}

py::tuple readPointsOf(const py::object& path, const py::handle& columns, bool decimalComma,
                       bool sort, bool skipMissing, const py::handle& threads, bool equalX,
                       const py::handle& header, const py::handle& separator) {
  const PathName name = pathOf(path);
  input::ReadOptions options;
  if (!columns.is_none()) {
    options.columns = columnsOf(columns);
  }
  options.decimalComma = decimalComma;
  options.sort = sort;
  options.skipMissing = skipMissing;
  options.equalX = equalX;
  if (!header.is_none()) {
    if (!py::isinstance<py::bool_>(header)) {
      throw py::type_error(
          "header must be None, True or False, not " +
          py::str(py::type::handle_of(header).attr("__name__")).cast<std::string>());
    }
    options.header = header.cast<bool>();
  }
  options.separator = separatorOf(separator);
  if (const std::string conflict = input::conflictOf(options); !conflict.empty()) {
    throw py::value_error("separator: " + conflict);
  }
  const spline::platform::Resources resources(threadsOf(threads));
  const std::unique_ptr<std::FILE, FileCloser> file = openForReading(name);
  std::vector<spline::Point> points;
  try {
    const py::gil_scoped_release unlocked;
    // The numbers read in IEEE's modes, whatever the process has set (the library's entries
    // make their own; the reader is not one of them), on the threads started here too.
    const spline::platform::IeeeModes modes;
    points = input::readPoints(file.get(), options, resources);
  } catch (const input::InputError& error) {
    std::string where = name.shown;
    if (error.line() > 0) {
      where += ':' + std::to_string(error.line());
    }
    throw py::value_error(where + ": " + input::spelled(error.reason(), argumentSpelling));
  }
  const auto count = static_cast<py::ssize_t>(points.size());
  py::array_t<double> xs(count);
  py::array_t<double> ys(count);
  for (py::ssize_t i = 0; i < count; ++i) {
    xs.mutable_at(i) = points[static_cast<std::size_t>(i)].x;
    ys.mutable_at(i) = points[static_cast<std::size_t>(i)].y;
  }
  return py::make_tuple(xs, ys);
}

}  // namespace

PYBIND11_MODULE(_core, module) {
  module.doc() = "The compiled core of spline_report; use the package spline_report.";
  module.attr("__version__") = SPLINE_REPORT_VERSION;
  // The names the library's tables hold, in their order: the first of each is the default.
  const auto names = [](const std::vector<std::string_view>& list) {
    py::list items;
    for (const std::string_view name : list) {
      items.append(py::str(std::string(name)));
    }
    return py::tuple(items);
  };
  module.attr("methods") = names(spline::methodNames());
  module.attr("ends_kinds") = names(spline::endsNames());
  module.attr("extrapolate_rules") = names(spline::extrapolateNames());

  // The library's refusals as ValueError, with the library's own message.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) {
        std::rethrow_exception(thrown);
      }
    } catch (const std::invalid_argument& error) {  // spline::InvalidPoints among them
      PyErr_SetString(PyExc_ValueError, withoutCaller(error.what()).c_str());
    } catch (const std::out_of_range& error) {  // spline::OutsideRange among them
      PyErr_SetString(PyExc_ValueError, withoutCaller(error.what()).c_str());
    }
  });

  py::class_<PyCurve> curve(module, "Curve");
  curve
      .def(py::init(&makeCurve), py::arg("x"), py::arg("y"), py::arg("ends") = py::none(),
           py::arg("method") = "spline", py::arg("dydx") = py::none(),
           py::arg("extrapolate") = py::none(), py::arg("ties") = py::none())
      .def("__call__", &call, py::arg("x"), py::arg("nu") = 0, py::arg("extrapolate") = py::none(),
           py::arg("threads") = py::none())
      .def(
          "integrate",
          [](const PyCurve& self, const py::handle& from, const py::handle& to,
             const py::handle& extrapolate) {
            const double a = realOf(from, "a");
            const double b = realOf(to, "b");
            const spline::Extrapolate how = self.ruleOf(extrapolate);
            const py::gil_scoped_release unlocked;  // the area of many segments takes a while
            return self.curve().integral(a, b, how);
          },
          py::arg("a"), py::arg("b"), py::arg("extrapolate") = py::none())
      .def("solve", &rootsOf, py::arg("y") = 0.0, py::arg("lo") = py::none(),
           py::arg("hi") = py::none(), py::arg("extrapolate") = py::none())
      .def("extrema", &extremaOf)
      .def("__len__", [](const PyCurve& self) { return self.curve().points().size(); })
      .def("__repr__", &reprOf)
      // The picture of the program's --plot, for notebooks: the curve, its points, axes.
      .def("_repr_svg_",
           [](const PyCurve& self) {
             return pictureOf(self, {}, py::none(), py::none(), py::none(), false, false, 800, 500);
           })
      // The picture with its options: title, axes' titles, log axes, size in pixels.
      .def(
          "to_svg",
          [](const PyCurve& self, const py::handle& title, const py::handle& xLabel,
             const py::handle& yLabel, bool logX, bool logY, int width, int height) {
            return pictureOf(self, {}, title, xLabel, yLabel, logX, logY, width, height);
          },
          py::kw_only(), py::arg("title") = py::none(), py::arg("x_label") = py::none(),
          py::arg("y_label") = py::none(), py::arg("log_x") = false, py::arg("log_y") = false,
          py::arg("width") = 800, py::arg("height") = 500)
      .def_property_readonly("x", [](const py::object& self) { return pointCoordinate(self, 0); })
      .def_property_readonly("y", [](const py::object& self) { return pointCoordinate(self, 1); })
      .def_property_readonly("c",
                             [](const py::object& self) {
                               PyCurve& owner = self.cast<PyCurve&>();
                               const std::vector<double>& table = owner.coefficients();
                               const auto count =
                                   static_cast<py::ssize_t>(owner.curve().segmentCount());
                               const auto row = static_cast<py::ssize_t>(sizeof(double)) * count;
                               return viewOf(self, table.data(), {4, count},
                                             {row, static_cast<py::ssize_t>(sizeof(double))});
                             })
      .def_property_readonly(
          "method",
          [](const PyCurve& self) { return std::string(methodName(self.curve().method().kind())); })
      .def_property_readonly("ends",
                             [](const PyCurve& self) -> py::object {
                               const spline::Ends ends = self.curve().ends();
                               if (self.curve().method().kind() != spline::Method::Kind::spline) {
                                 return py::none();
                               }
                               switch (ends.kind()) {
                                 case spline::Ends::Kind::straightLast:
                                   return py::str("straight-last");
                                 case spline::Ends::Kind::natural:
                                   return py::str("natural");
                                 case spline::Ends::Kind::notAKnot:
                                   return py::str("not-a-knot");
                                 case spline::Ends::Kind::periodic:
                                   return py::str("periodic");
                                 case spline::Ends::Kind::clamped:
                                   break;
                               }
                               return py::make_tuple("clamped", ends.startSlope(), ends.endSlope());
                             })
      .def_property_readonly("extrapolate", [](const PyCurve& self) -> py::object {
        if (self.how().kind() == spline::Extrapolate::Kind::refuse) {
          return py::none();
        }
        return py::str(extrapolateName(self.how()));
      });

  // A smoothing fit: a curve, and what the fit chose.
  py::class_<PySmoothCurve, PyCurve>(module, "SmoothCurve")
      // Its data marked, not its fitted values, as the program's --plot marks them.
      .def("_repr_svg_",
           [](const PySmoothCurve& self) {
             return pictureOf(self, self.data(), py::none(), py::none(), py::none(), false, false,
                              800, 500);
           })
      .def(
          "to_svg",
          [](const PySmoothCurve& self, const py::handle& title, const py::handle& xLabel,
             const py::handle& yLabel, bool logX, bool logY, int width, int height) {
            return pictureOf(self, self.data(), title, xLabel, yLabel, logX, logY, width, height);
          },
          py::kw_only(), py::arg("title") = py::none(), py::arg("x_label") = py::none(),
          py::arg("y_label") = py::none(), py::arg("log_x") = false, py::arg("log_y") = false,
          py::arg("width") = 800, py::arg("height") = 500)
      .def_property_readonly("lam", [](const PySmoothCurve& self) { return self.chosen().lambda; })
      .def_property_readonly(
          "df", [](const PySmoothCurve& self) { return self.chosen().degreesOfFreedom; })
      .def_property_readonly("gcv", [](const PySmoothCurve& self) { return self.chosen().gcv; })
      .def_property_readonly("rss", [](const PySmoothCurve& self) { return self.chosen().rss; })
      .def_property_readonly("merged",
                             [](const PySmoothCurve& self) { return self.chosen().merged; })
      .def_property_readonly("cv", [](const PySmoothCurve& self) { return self.chosen().cv; })
      .def_property_readonly("sigma2",
                             [](const PySmoothCurve& self) { return self.chosen().sigma2; })
      .def_property_readonly(
          "leverages", [](const PySmoothCurve& self) { return arrayOf(self.chosen().leverages); })
      .def_property_readonly(
          "residuals", [](const PySmoothCurve& self) { return arrayOf(self.chosen().residuals); })
      .def(
          "se",
          [](const PySmoothCurve& self, const py::handle& x, const py::handle& extrapolate) {
            return bandOf(self, x, extrapolate, std::nullopt, "confidence");
          },
          py::arg("x"), py::kw_only(), py::arg("extrapolate") = py::none())
      .def(
          "band",
          [](const PySmoothCurve& self, const py::handle& x, double level, const std::string& kind,
             const py::handle& extrapolate) { return bandOf(self, x, extrapolate, level, kind); },
          py::arg("x"), py::arg("level") = 0.95, py::kw_only(), py::arg("kind") = "confidence",
          py::arg("extrapolate") = py::none());
  module.def("smooth", &smoothOf, py::arg("x"), py::arg("y"), py::arg("w") = py::none(),
             py::kw_only(), py::arg("lam") = py::none(), py::arg("df") = py::none(),
             py::arg("extrapolate") = py::none());

  module.def("read_points", &readPointsOf, py::arg("path"), py::arg("columns") = py::none(),
             py::arg("decimal_comma") = false, py::arg("sort") = false,
             py::arg("skip_missing") = false, py::arg("threads") = py::none(),
             py::arg("equal_x") = false, py::arg("header") = py::none(),
             py::arg("separator") = py::none());
}
