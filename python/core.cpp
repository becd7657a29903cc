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

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "input/read_points.hpp"
#include "input/read_series.hpp"
#include "platform/escape.hpp"
#include "platform/floating_point.hpp"
#include "platform/parallel.hpp"
#include "platform/resources.hpp"
#include "platform/time_format.hpp"
#include "plot/time_axis.hpp"
#include "spline/batch.hpp"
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

// The numbers of a message of the library or the reader in Python's forms: an exponent of
// at least two digits, as repr() writes it (1e+20, -6.62688e+17, 1.5e-07), not the
// program's three (1e+020).
std::string inPythonForms(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] != 'e' || i == 0 || !digit(text[i - 1]) || i + 2 >= text.size() ||
        (text[i + 1] != '+' && text[i + 1] != '-') || !digit(text[i + 2])) {
      continue;
    }
    out += text[i + 1];
    std::size_t end = i + 2;
    while (end < text.size() && digit(text[end])) {
      ++end;
    }
    std::size_t start = i + 2;
    while (end - start > 2 && text[start] == '0') {
      ++start;
    }
    out.append(text.substr(start, end - start));
    i = end - 1;
  }
  return out;
}

// The library's message without the C++ caller it names ("spline::Curve::values: "), which
// a Python user did not call, with its numbers in Python's forms.
std::string withoutCaller(std::string_view text) {
  if (text.starts_with("spline::")) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string_view::npos) {
      text.remove_prefix(colon + 2);
    }
  }
  return inPythonForms(text);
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

// What an array's missing values (NaN, a masked array's masked values, None and pandas' NA
// in an array of objects) become: refused, naming the element, or NaN for the caller to
// leave out or answer with NaN.
enum class Missing { refuse, nan };

// The seconds since 1970-01-01T00:00:00Z of count ticks of numpy's unit (with its
// multiplier), as --time makes them of the same instant: the double nearest to the exact
// value. NaN for NaT, numpy's missing time.
double secondsOf(std::int64_t count, const std::string& unit, std::int64_t multiplier) {
  if (count == std::numeric_limits<std::int64_t>::min()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  struct Unit {
    const char* name;
    std::int64_t seconds;  // a whole unit's seconds, or 1 for a fraction of a second
    int digits;            // the fraction's digits of a tick of a second
  };
  static constexpr std::array<Unit, 10> kUnits{{{"W", 604800, 0},
                                                {"D", 86400, 0},
                                                {"h", 3600, 0},
                                                {"m", 60, 0},
                                                {"s", 1, 0},
                                                {"ms", 1, 3},
                                                {"us", 1, 6},
                                                {"ns", 1, 9},
                                                {"ps", 1, 12},
                                                {"fs", 1, 15}}};
  for (const Unit& each : kUnits) {
    if (unit != each.name) {
      continue;
    }
    // The exact value as a decimal text, read back to its nearest double.
    std::int64_t ticks = 0;
    if (__builtin_mul_overflow(count, multiplier, &ticks) ||
        __builtin_mul_overflow(ticks, each.seconds, &ticks)) {
      raise(PyExc_OverflowError, "a time beyond the seconds of 64 bits");
    }
    // The magnitude, -ticks for a negative one (without overflow for the smallest).
    std::uint64_t magnitude =
        ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
      magnitude /= 10;
    } while (magnitude != 0);
    if (each.digits > 0) {
      const auto width = static_cast<std::size_t>(each.digits);
      if (digits.size() <= width) {
        digits.insert(0, width + 1 - digits.size(), '0');
      }
      digits.insert(digits.size() - width, ".");
    }
    if (ticks < 0) {
      digits.insert(digits.begin(), '-');
    }
    double seconds = 0.0;
    std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    return seconds;
  }
  throw py::type_error("a time in numpy's unit '" + unit + "' is not read (its seconds are not " +
                       "those of --time)");
}

// numpy's times (datetime64, of any unit) as seconds since 1970, as --time reads them;
// years and months are made whole seconds by numpy's own calendar first.
Doubles secondsArray(const py::array& times) {
  const py::module_ numpy = py::module_::import("numpy");
  py::array source = times;
  auto unitOf = [&](const py::array& array) {
    const py::tuple data = numpy.attr("datetime_data")(array.dtype());
    return std::make_pair(data[0].cast<std::string>(), data[1].cast<std::int64_t>());
  };
  auto [unit, multiplier] = unitOf(source);
  if (unit == "Y" || unit == "M" || unit == "generic") {
    source = numpy.attr("asarray")(source).attr("astype")("datetime64[s]");
    std::tie(unit, multiplier) = unitOf(source);
  }
  const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast> counts(
      source.attr("view")("int64"));
  std::vector<py::ssize_t> shape(source.shape(), source.shape() + source.ndim());
  Doubles seconds(shape);
  double* out = seconds.mutable_data();
  const std::int64_t* in = counts.data();
  for (py::ssize_t i = 0; i < counts.size(); ++i) {
    out[i] = secondsOf(in[i], unit, multiplier);
  }
  return seconds;
}

// A pandas.Timestamp or a numpy.datetime64 as seconds since 1970 (UTC for a Timestamp with
// a zone), or nothing for anything else.
std::optional<double> timeScalarOf(const py::handle& value) {
  if (py::hasattr(value, "to_datetime64") && py::hasattr(value, "tz_localize")) {
    auto instant = py::reinterpret_borrow<py::object>(value);
    if (!value.attr("tzinfo").is_none()) {
      instant = value.attr("tz_convert")("UTC").attr("tz_localize")(py::none());
    }
    const py::array one =
        py::module_::import("numpy").attr("asarray")(instant.attr("to_datetime64")());
    return secondsArray(one).at();
  }
  const py::module_ numpy = py::module_::import("numpy");
  if (py::isinstance(value, numpy.attr("datetime64"))) {
    return secondsArray(numpy.attr("asarray")(value)).at();
  }
  return std::nullopt;
}

// pandas' and Python's marks of a missing value in an array of objects: None, pandas.NA
// and NaT.
bool isMissingObject(const py::handle& value) {
  if (value.is_none()) {
    return true;
  }
  const std::string type = typeNameOf(value);
  return type == "NAType" || type == "NaTType";
}

// Whether values are times, as realArray reads them: numpy's datetime64, or objects of
// which the first that is not missing is a time (pandas' Timestamp, numpy.datetime64).
bool isTimes(const py::handle& values) {
  if (isText(values)) {
    return false;
  }
  const py::array array = py::module_::import("numpy").attr("asarray")(values);
  if (array.dtype().kind() == 'M') {
    return true;
  }
  if (array.dtype().kind() != 'O') {
    return false;
  }
  for (const py::handle item : py::list(array.attr("ravel")().attr("tolist")())) {
    if (!isMissingObject(item)) {
      return timeScalarOf(item).has_value();
    }
  }
  return false;
}

// Real numbers as a float64 array of their shape: an ndarray, or whatever numpy.asarray
// makes one of (a list, a tuple, a pandas Series or Index, a memoryview). Text and complex
// numbers are refused rather than read or cut to their real part, whether numpy holds them
// as strings, as complex numbers or as Python objects; an array of Python objects is read one
// element at a time, by realOf's rules. Times (numpy's datetime64, pandas' Timestamps)
// become seconds since 1970 as --time makes them. A masked array's masked values and the
// missing values of an array of objects (None, pandas.NA, NaT) are NaN with Missing::nan,
// and refused, naming the first, with Missing::refuse.
Doubles realArray(const py::handle& values, const char* name, Missing missing = Missing::nan) {
  if (isText(values)) {
    throw py::type_error(std::string(name) + " must be real numbers, not " + typeNameOf(values));
  }
  const py::module_ numpy = py::module_::import("numpy");
  std::optional<py::array> mask;
  auto source = py::reinterpret_borrow<py::object>(values);
  if (py::isinstance(values, numpy.attr("ma").attr("MaskedArray"))) {
    const py::array masked = numpy.attr("ma").attr("getmaskarray")(values);
    if (numpy.attr("any")(masked).cast<bool>()) {
      mask = masked;
    }
    source = values.attr("data");
  }
  const py::array array = py::isinstance<py::array>(source)
                              ? py::reinterpret_borrow<py::array>(source)
                              : py::array(numpy.attr("asarray")(source));
  const char kind = array.dtype().kind();
  // Element i of the array in C order, by its index in every axis: y[2, 1] (y[0] a scalar).
  const auto element = [&](std::size_t i) {
    std::string index = array.ndim() == 0 ? "0" : "";
    for (py::ssize_t axis = array.ndim(); axis-- > 0;) {
      const auto extent = static_cast<std::size_t>(array.shape(axis));
      index.insert(0, (axis > 0 ? ", " : "") + std::to_string(i % extent));
      i /= extent;
    }
    return std::string(name) + "[" + index + "]";
  };
  const auto refuseMissing = [&](std::size_t i, const std::string& what) {
    throw py::value_error(element(i) + " is missing (" + what + ")" +
                          (std::string_view(name) == "y" ? ": leave such points out with "
                                                           "skip_missing=True"
                                                         : ""));
  };
  Doubles numbers;
  if (kind == 'O') {
    std::vector<py::ssize_t> shape(array.shape(), array.shape() + array.ndim());
    numbers = Doubles(shape);
    const py::list items = array.attr("ravel")().attr("tolist")();
    double* out = numbers.mutable_data();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (isMissingObject(items[i])) {
        if (missing == Missing::refuse) {
          refuseMissing(i, typeNameOf(items[i]));
        }
        out[i] = std::numeric_limits<double>::quiet_NaN();
      } else if (const std::optional<double> seconds = timeScalarOf(items[i])) {
        out[i] = *seconds;
      } else {
        out[i] = realOf(items[i], element(i));
      }
    }
  } else if (kind == 'M') {
    numbers = secondsArray(array);
  } else if (kind == 'c') {
    throw py::type_error(std::string(name) + " must be real numbers, not complex");
  } else if (!isRealKind(kind)) {
    throw py::type_error(std::string(name) + " must be real numbers, not " +
                         (kind == 'U' || kind == 'S' ? "strings" : "values") + " of dtype " +
                         py::str(py::handle(array.dtype())).cast<std::string>());
  } else {
    numbers = Doubles(array);
  }
  if (kind == 'M' && missing == Missing::refuse) {
    for (py::ssize_t i = 0; i < numbers.size(); ++i) {
      if (numbers.data()[i] != numbers.data()[i]) {
        refuseMissing(static_cast<std::size_t>(i), "NaT");
      }
    }
  }
  if (mask) {
    const py::array_t<bool, py::array::c_style | py::array::forcecast> marks(
        numpy.attr("broadcast_to")(*mask, array.attr("shape")));
    Doubles copy(std::vector<py::ssize_t>(numbers.shape(), numbers.shape() + numbers.ndim()));
    std::copy_n(numbers.data(), numbers.size(), copy.mutable_data());
    for (py::ssize_t i = 0; i < copy.size(); ++i) {
      if (marks.data()[i]) {
        if (missing == Missing::refuse) {
          refuseMissing(static_cast<std::size_t>(i), "masked");
        }
        copy.mutable_data()[i] = std::numeric_limits<double>::quiet_NaN();
      }
    }
    numbers = copy;
  }
  return numbers;
}

Doubles vectorOf(const py::handle& values, const char* name, Missing missing = Missing::refuse) {
  Doubles array = realArray(values, name, missing);
  if (array.ndim() != 1) {
    throw py::value_error(std::string(name) + " must be one-dimensional, got " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  return array;
}

// The span borrows the array's memory and holds no reference to it, so the array must outlive each
// use of the span. Reading size() values in a row is right for any shape, because Doubles is
// contiguous in C order.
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
    const auto name = ends.cast<std::string>();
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
    const auto items = py::reinterpret_borrow<py::sequence>(ends);
    if (items.size() == 3 && py::isinstance<py::str>(items[0]) &&
        items[0].cast<std::string>() == clamped) {
      return spline::Ends::clamped(realOf(items[1], "ends: s0"), realOf(items[2], "ends: sn"));
    }
  }
  throw py::value_error(std::string("ends: ") + py::repr(ends).cast<std::string>() +
                        " is not a kind of ends" + endsHint());
}

std::string endsName(const spline::Ends& ends) {
  std::string name = quoted(spline::nameOf(ends.kind()));
  if (ends.kind() != spline::Ends::Kind::clamped) {
    return name;
  }
  return "(" + name + ", " + py::repr(py::float_(ends.startSlope())).cast<std::string>() + ", " +
         py::repr(py::float_(ends.endSlope())).cast<std::string>() + ")";
}

std::string methodName(spline::Method::Kind kind) { return std::string(spline::nameOf(kind)); }

// A method's kind by its name in the library's table, and its ends: only the spline takes
// ends and only hermite the slopes (which the caller reads).
std::pair<spline::Method::Kind, spline::Ends> methodOf(const std::string& name,
                                                       const py::handle& ends,
                                                       const py::handle& dydx) {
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
  if (*kind == spline::Method::Kind::hermite && dydx.is_none()) {
    throw py::value_error("dydx: method 'hermite' needs the slope at every point");
  }
  return {*kind, withEnds ? endsOf(ends) : spline::Ends::straightLast()};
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

// The threads of a curve's build and evaluation, on one series or many: threadsOf's, but
// None is one a processor (the bits never depend on the count; work too small to pay for
// threads stays on the calling thread; a task of a scheduler's own, such as dask's, passes
// 1).
int batchThreadsOf(const py::handle& threads) {
  return threads.is_none() ? spline::platform::availableThreads() : threadsOf(threads);
}

// Pairs the two coordinate arrays by index. The sizes must agree first, since the loop runs over
// x's size and indexes y with it. smoothOf calls this with the GIL released, so it must not touch
// Python objects; throwing py::value_error is allowed, as that is a plain C++ exception until
// pybind11 translates it.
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

// How a call continues beyond the points: a rule of the library's, or NaN there ("nan", the
// face's own rule, as scipy's extrapolate=False gives), where the library is asked within
// the points only.
struct Rule {
  spline::Extrapolate how = spline::Extrapolate::refuse();
  bool nan = false;
};

constexpr std::string_view kNanRule = "nan";

// None or False (refuse), True (scipy's extrapolate=True: the end cubics), "nan" or a
// rule's name from the library's table.
Rule ruleNamed(const py::handle& rule) {
  if (rule.is_none() || (py::isinstance<py::bool_>(rule) && !rule.cast<bool>())) {
    return {};
  }
  if (py::isinstance<py::bool_>(rule)) {
    return {spline::Extrapolate::cubic(), false};
  }
  const std::string name = py::str(rule);
  if (name == kNanRule) {
    return {spline::Extrapolate::refuse(), true};
  }
  if (const auto how = spline::extrapolateNamed(name)) {
    return {*how, false};
  }
  std::vector<std::string> names;
  for (const std::string_view each : spline::extrapolateNames()) {
    const auto kind = spline::extrapolateNamed(each)->kind();
    const char* alias = kind == spline::Extrapolate::Kind::refuse  ? "None or "
                        : kind == spline::Extrapolate::Kind::cubic ? "True or "
                                                                   : "";
    names.push_back(alias + quoted(each));
  }
  names.push_back(quoted(kNanRule));
  throw py::value_error("extrapolate: unknown rule '" + name + "' (the rules are " +
                        quotedWithAnd(names) + ")");
}

std::string ruleName(Rule rule) {
  return rule.nan ? std::string(kNanRule) : std::string(spline::nameOf(rule.how.kind()));
}

// The series of y along axis: y's values with that axis last, in C order, so that each of
// the count series (1 for a one-dimensional y) is its points' values one after the other,
// and the shape of the series, y's without the axis (empty for a one-dimensional y).
struct Series {
  Doubles values;
  std::size_t points = 0;
  std::size_t count = 1;
  std::vector<py::ssize_t> shape;
  bool batched = false;  // y had more than one dimension
  int axis = 0;          // y's axis of the points

  [[nodiscard]] double at(std::size_t i, std::size_t j) const {
    return values.data()[j * points + i];
  }
  [[nodiscard]] std::span<const double> of(std::size_t j) const {
    return {values.data() + j * points, points};
  }
};

// The name of series j in a refusal: its index among y's other axes.
std::string seriesName(std::size_t j, const std::vector<py::ssize_t>& shape) {
  std::vector<std::size_t> index(shape.size());
  for (std::size_t d = shape.size(); d-- > 0;) {
    const auto extent = static_cast<std::size_t>(shape[d]);
    index[d] = j % extent;
    j /= extent;
  }
  if (index.size() == 1) {
    return "series " + std::to_string(index[0]);
  }
  std::string text = "series (";
  for (std::size_t d = 0; d < index.size(); ++d) {
    text += (d == 0 ? "" : ", ") + std::to_string(index[d]);
  }
  return text + ")";
}

int axisOf(const py::handle& axis, py::ssize_t dimensions) {
  const std::optional<long long> asked = integerOf(axis, "axis");
  if (!asked || *asked < -dimensions || *asked >= dimensions) {
    throw py::value_error("axis: " + py::str(axis).cast<std::string>() +
                          " is not an axis of y, which has " + std::to_string(dimensions) +
                          (dimensions == 1 ? " dimension" : " dimensions"));
  }
  return static_cast<int>(*asked < 0 ? *asked + dimensions : *asked);
}

Series seriesOf(const py::handle& values, const char* name, const py::handle& axis,
                Missing missing) {
  Doubles array = realArray(values, name, missing);
  if (array.ndim() == 0) {
    throw py::value_error(std::string(name) + " must have at least one dimension, got a scalar");
  }
  const int along = axisOf(axis, array.ndim());
  Series series;
  series.axis = along;
  series.points = static_cast<std::size_t>(array.shape(along));
  if (array.ndim() == 1) {
    series.values = std::move(array);
    return series;
  }
  const py::module_ numpy = py::module_::import("numpy");
  const py::array moved = numpy.attr("moveaxis")(array, along, -1);
  series.values = Doubles(numpy.attr("ascontiguousarray")(moved));
  series.shape.assign(moved.shape(), moved.shape() + moved.ndim() - 1);
  series.count = 1;
  for (const py::ssize_t extent : series.shape) {
    series.count *= static_cast<std::size_t>(extent);
  }
  series.batched = true;
  return series;
}

// Below this many series a build stays on one thread.
constexpr std::size_t kSeriesPerThread = 16;

// build(j) for every series j, on the resources' threads, the series of each thread in their
// order; a refusal of the first series refused, named as seriesName names it when there are
// many (rethrown through the exception translator below, or as what build threw).
template <class Built>
std::vector<Built> buildEach(std::size_t count, const std::vector<py::ssize_t>& shape, bool batched,
                             const spline::platform::Resources& resources,
                             const std::function<Built(std::size_t)>& build) {
  std::vector<std::optional<Built>> built(count);
  const spline::platform::Split split(count, kSeriesPerThread, resources);
  std::vector<std::pair<std::size_t, std::exception_ptr>> failed(split.parts);
  spline::platform::parallelFor(resources, split,
                                [&](std::size_t part, std::size_t begin, std::size_t end) {
                                  for (std::size_t j = begin; j < end; ++j) {
                                    try {
                                      built[j].emplace(build(j));
                                    } catch (...) {
                                      failed[part] = {j, std::current_exception()};
                                      return;
                                    }
                                  }
                                });
  for (const auto& [j, error] : failed) {
    if (!error) {
      continue;
    }
    if (!batched) {
      std::rethrow_exception(error);
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::invalid_argument& refusal) {
      throw std::invalid_argument(seriesName(j, shape) + ": " + withoutCaller(refusal.what()));
    } catch (const std::out_of_range& refusal) {
      throw std::out_of_range(seriesName(j, shape) + ": " + withoutCaller(refusal.what()));
    }
  }
  std::vector<Built> all;
  all.reserve(count);
  for (std::optional<Built>& each : built) {
    all.push_back(std::move(*each));
  }
  return all;
}

// The Python curve: the library's curves, one a series (or its smoothing fits, the curves
// with what each fit chose), the shape of the series (none for one series of a
// one-dimensional y), the rule it follows beyond its points unless a call says otherwise,
// how to make it again (its recipe, for pickle and copy), and, once asked for, its
// coefficients in scipy's order.
class PyCurve {
 public:
  PyCurve(std::vector<spline::Curve> curves, std::vector<py::ssize_t> shape, bool batched,
          Rule rule)
      : curves_(std::move(curves)), shape_(std::move(shape)), batched_(batched), rule_(rule) {}
  PyCurve(std::vector<spline::SmoothedCurve> fits, std::vector<py::ssize_t> shape, bool batched,
          Rule rule)
      : shape_(std::move(shape)), batched_(batched), rule_(rule), fits_(std::move(fits)) {}

  [[nodiscard]] const spline::Curve& curve(std::size_t j = 0) const {
    return fits_.empty() ? curves_[j] : fits_[j].curve;
  }
  [[nodiscard]] std::size_t count() const { return fits_.empty() ? curves_.size() : fits_.size(); }
  // The curves of Curve(...), one a series, side by side; empty for smoothing fits.
  [[nodiscard]] std::span<const spline::Curve> curves() const { return curves_; }
  [[nodiscard]] const std::vector<py::ssize_t>& shape() const { return shape_; }
  [[nodiscard]] bool batched() const { return batched_; }
  [[nodiscard]] Rule rule() const { return rule_; }
  [[nodiscard]] bool smoothed() const { return !fits_.empty(); }
  [[nodiscard]] const spline::SmoothedCurve& fit(std::size_t j = 0) const { return fits_[j]; }

  // Whether every series has the same x (none left a point of its own out).
  [[nodiscard]] bool sharedPoints() const { return shared_; }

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

  // Whether x were times (numpy's datetime64, pandas' Timestamp): then x are seconds since
  // 1970, and the picture's x axis one of dates.
  bool timeX = false;

  // The rule of a call: its own, or the curve's when it gives none.
  [[nodiscard]] Rule ruleOf(const py::handle& rule) const {
    return rule.is_none() ? rule_ : ruleNamed(rule);
  }

  // c[r][k][j...] is coefficient r (a, b, c, d) of segment k of series j: scipy's PPoly order.
  // Made once, while the GIL is held, so that no two threads make it.
  const std::vector<double>& coefficients() {
    if (coefficients_.empty() && curve().segmentCount() > 0) {
      const std::size_t segments = curve().segmentCount();
      const std::size_t series = count();
      std::vector<double> table(4 * segments * series);
      for (std::size_t j = 0; j < series; ++j) {
        for (std::size_t k = 0; k < segments; ++k) {
          const spline::Segment segment = curve(j).segment(k);
          table[(0 * segments + k) * series + j] = segment.a;
          table[(1 * segments + k) * series + j] = segment.b;
          table[(2 * segments + k) * series + j] = segment.c;
          table[(3 * segments + k) * series + j] = segment.d;
        }
      }
      coefficients_ = std::move(table);
    }
    return coefficients_;
  }

  // The arguments of Curve or smooth that make this curve again, for pickle and copy.
  py::object recipe;
  // y's axis of the points, where a call's answers put x's axes (scipy's rule).
  int axis = 0;

 private:
  std::array<std::string, 2> names_;
  std::vector<spline::Curve> curves_;  // a curve through the points of each series; empty for fits
  std::vector<py::ssize_t> shape_;
  bool batched_ = false;
  Rule rule_;
  std::vector<spline::SmoothedCurve> fits_;
  std::vector<double> coefficients_;
  bool shared_ = samePoints();

  // Whether every series has the x of the first, to the bit.
  [[nodiscard]] bool samePoints() const {
    const std::span<const spline::Point> first = curve().points();
    for (std::size_t j = 1; j < count(); ++j) {
      const std::span<const spline::Point> other = curve(j).points();
      if (other.size() != first.size()) {
        return false;
      }
      for (std::size_t i = 0; i < first.size(); ++i) {
        if (std::bit_cast<std::uint64_t>(other[i].x) != std::bit_cast<std::uint64_t>(first[i].x)) {
          return false;
        }
      }
    }
    return true;
  }
};

// pybind11's caster of a Python curve to its C++ one, which refuses an instance whose
// __init__ never ran (Curve.__new__(Curve)): it holds no curve, and a method or property
// would read memory that is not one. ValueError, as a file object's methods refuse one that
// was never opened.
template <class Held>
class InitialisedCaster : public py::detail::type_caster_base<Held> {
 public:
  bool load(py::handle source, bool convert) {
    if (source.is_none()) {
      return false;
    }
    // Asked before pybind11 loads it: loading an instance without a value gives it memory
    // of Held's size, which its own type (a subclass's, larger) would free as its own.
    if (py::isinstance<Held>(source)) {
      auto* instance = reinterpret_cast<py::detail::instance*>(source.ptr());
      if (!instance->get_value_and_holder().holder_constructed()) {
        throw py::value_error(py::type::handle_of(source).attr("__name__").cast<std::string>() +
                              " is not initialised: its __init__ never ran (a curve is made by "
                              "Curve(x, y) or smooth(x, y))");
      }
    }
    return py::detail::type_caster_base<Held>::load(source, convert);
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

// A copy of what the caller gave, for a recipe: the caller may change its array later.
py::array copied(const Doubles& values) {
  return py::module_::import("numpy").attr("array")(values, py::arg("copy") = true);
}

// rows, an array of shape (points, *series' shape), in the caller's layout: the points
// along axis.
py::array alongAxis(const py::array& rows, int axis) {
  return py::module_::import("numpy").attr("moveaxis")(rows, 0, axis);
}

py::array copiedSeries(const Series& series) {
  std::vector<py::ssize_t> shape(series.shape);
  shape.push_back(static_cast<py::ssize_t>(series.points));
  const py::module_ numpy = py::module_::import("numpy");
  return numpy.attr("array")(
      numpy.attr("moveaxis")(series.values.attr("reshape")(shape), -1, series.axis),
      py::arg("copy") = true);
}

py::object ruleObject(Rule rule) {
  if (!rule.nan && rule.how.kind() == spline::Extrapolate::Kind::refuse) {
    return py::none();
  }
  return py::str(ruleName(rule));
}

// The curve's ends as Curve(ends=...) takes them: a kind's name, or ("clamped", s0, sn);
// None for a method without ends.
py::object endsObject(const spline::Curve& curve) {
  if (curve.method().kind() != spline::Method::Kind::spline) {
    return py::none();
  }
  const spline::Ends ends = curve.ends();
  if (ends.kind() == spline::Ends::Kind::clamped) {
    return py::make_tuple("clamped", ends.startSlope(), ends.endSlope());
  }
  return py::str(std::string(spline::nameOf(ends.kind())));
}

// The points of series j of xs and ys (and their slopes), leaving out, with skipMissing,
// each point whose x, y or slope is NaN.
struct SeriesPoints {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> slopes;
};

SeriesPoints pointsOfSeries(std::span<const double> xs, const Series& ys, const Series* slopes,
                            std::size_t j, bool skipMissing) {
  SeriesPoints points;
  points.x.reserve(xs.size());
  points.y.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double y = ys.at(i, j);
    const double slope = slopes != nullptr ? slopes->at(i, j) : 0.0;
    if (skipMissing && (xs[i] != xs[i] || y != y || slope != slope)) {
      continue;
    }
    points.x.push_back(xs[i]);
    points.y.push_back(y);
    if (slopes != nullptr) {
      points.slopes.push_back(slope);
    }
  }
  return points;
}

PyCurve makeCurve(const py::object& x, const py::object& y, const py::object& ends,
                  const std::string& method, const py::object& dydx, const py::object& extrapolate,
                  const py::object& ties, const py::object& axis, bool skipMissing,
                  const py::object& threads) {
  const Rule rule = ruleNamed(extrapolate);
  const spline::Ties merging = tiesOf(ties);
  const Doubles xs = vectorOf(x, "x");
  const Missing missing = skipMissing ? Missing::nan : Missing::refuse;
  const Series ys = seriesOf(y, "y", axis, missing);
  const std::pair<spline::Method::Kind, spline::Ends> chosenMethod = methodOf(method, ends, dydx);
  const spline::Method::Kind kind = chosenMethod.first;
  const spline::Ends chosenEnds = chosenMethod.second;
  std::optional<Series> slopes;
  if (kind == spline::Method::Kind::hermite) {
    slopes = seriesOf(dydx, "dydx", axis, missing);
    if (slopes->shape != ys.shape || (ys.batched && slopes->points != ys.points)) {
      throw py::value_error(
          "dydx: " +
          py::repr(py::module_::import("numpy").attr("shape")(dydx)).cast<std::string>() +
          " is not the shape of y, " +
          py::repr(py::module_::import("numpy").attr("shape")(y)).cast<std::string>());
    }
  }
  if (static_cast<std::size_t>(xs.size()) != ys.points) {
    throw py::value_error(std::to_string(xs.size()) + " x values but " + std::to_string(ys.points) +
                          " y values" +
                          (ys.batched ? " along axis " + py::str(axis).cast<std::string>() : ""));
  }
  const spline::platform::Resources resources(batchThreadsOf(threads));
  const std::span<const double> xv = spanOf(xs);
  const Series* slopesOf = slopes ? &*slopes : nullptr;
  const auto build = [&](std::size_t j) {
    SeriesPoints points;
    std::span<const double> px = xv;
    std::span<const double> py = ys.of(j);
    std::span<const double> ps = slopesOf != nullptr ? slopesOf->of(j) : py;
    if (skipMissing) {
      points = pointsOfSeries(xv, ys, slopesOf, j, skipMissing);
      px = points.x;
      py = points.y;
      ps = points.slopes;
    }
    const spline::Method chosen =
        spline::methodOf(kind, chosenEnds, slopesOf != nullptr ? ps : std::span<const double>{});
    try {
      // One series: its checks and its solve on the threads; many: a series a thread.
      return ys.batched ? spline::Curve(px, py, chosen, merging)
                        : spline::Curve(px, py, chosen, merging, resources.threads());
    } catch (const spline::InvalidPoints& error) {
      // A point whose x is that of the point before it, refused as ties are by default.
      const std::size_t i = error.index();
      if (merging == spline::Ties::refuse && i > 0 && i < px.size() && i < py.size() &&
          px[i] == px[i - 1]) {
        throw spline::InvalidPoints(
            withoutCaller(error.what()) + " (to merge points of equal x, use " + kTiesWords + ")",
            i);
      }
      throw;
    }
  };
  std::vector<spline::Curve> curves;
  {
    const py::gil_scoped_release unlocked;
    if (ys.batched) {
      curves = buildEach<spline::Curve>(ys.count, ys.shape, ys.batched, resources, build);
    } else {
      curves.push_back(build(0));
    }
  }
  PyCurve made(std::move(curves), ys.shape, ys.batched, rule);
  made.axis = ys.axis;
  made.setNames(x, y);
  made.timeX = isTimes(x);
  // The points as given, when merging or leaving out made the curves' own points other than
  // them; without, the curves' points are the recipe's, read when it is asked for.
  const bool given = merging != spline::Ties::refuse || skipMissing;
  made.recipe = py::make_tuple(
      given ? py::object(copied(xs)) : py::object(py::none()),
      given ? py::object(copiedSeries(ys)) : py::object(py::none()), endsObject(made.curve()),
      method, given && slopes ? py::object(copiedSeries(*slopes)) : py::object(py::none()),
      ruleObject(rule),
      merging == spline::Ties::refuse ? py::object(py::none())
                                      : py::object(py::str(std::string(spline::nameOf(merging)))),
      ys.axis, skipMissing);
  return made;
}

// The arguments of Curve that make self again: the recipe, with the points (and slopes) of
// the curves' own when the recipe holds none.
py::tuple curveRecipe(const PyCurve& self) {
  auto recipe = py::reinterpret_borrow<py::tuple>(self.recipe);
  if (!recipe[0].is_none()) {
    return recipe;
  }
  const std::size_t points = self.curve().points().size();
  const std::size_t series = self.count();
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(points)};
  shape.insert(shape.end(), self.shape().begin(), self.shape().end());
  Doubles xs(std::vector<py::ssize_t>{static_cast<py::ssize_t>(points)});
  Doubles ys(shape);
  const bool hermite = self.curve().method().kind() == spline::Method::Kind::hermite;
  Doubles slopes(hermite ? shape : std::vector<py::ssize_t>{0});
  for (std::size_t i = 0; i < points; ++i) {
    xs.mutable_data()[i] = self.curve().points()[i].x;
  }
  for (std::size_t j = 0; j < series; ++j) {
    const spline::Curve& curve = self.curve(j);
    for (std::size_t i = 0; i < points; ++i) {
      ys.mutable_data()[i * series + j] = curve.points()[i].y;
      if (hermite) {
        slopes.mutable_data()[i * series + j] = curve.method().slopes()[i];
      }
    }
  }
  py::list made(recipe);
  made[0] = xs;
  made[1] = alongAxis(ys, self.axis);
  if (hermite) {
    made[4] = alongAxis(slopes, self.axis);
  }
  return py::tuple(made);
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

// Whether the answer at x is NaN without asking the library: x is NaN, or beyond the points
// with the rule "nan".
bool answersNan(const spline::Curve& curve, double x, Rule rule) {
  return x != x || (rule.nan && (x < curve.xMin() || x > curve.xMax()));
}

// evaluate, with NaN for each x that answersNan: the others are asked of the library, at
// their places in the span, so that a refusal names the x's index in it.
void evaluateWithNan(const spline::Curve& curve, int nu, std::span<const double> x,
                     std::span<double> y, Rule rule) {
  std::size_t first = 0;
  while (first < x.size() && !answersNan(curve, x[first], rule)) {
    ++first;
  }
  if (first == x.size()) {
    evaluate(curve, nu, x, y, rule.how);
    return;
  }
  std::vector<double> asked(x.begin(), x.end());
  for (std::size_t i = first; i < x.size(); ++i) {
    if (answersNan(curve, x[i], rule)) {
      asked[i] = curve.xMin();
    }
  }
  evaluate(curve, nu, asked, y, rule.how);
  for (std::size_t i = first; i < x.size(); ++i) {
    if (answersNan(curve, x[i], rule)) {
      y[i] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

// The derivative nu asks for, one the curve has with the rule.
int orderOf(const py::handle& order, Rule rule) {
  const std::optional<long long> asked = integerOf(order, "nu");
  if (!asked || *asked < 0 || *asked > 3) {
    throw py::value_error("nu: " + py::str(order).cast<std::string>() +
                          " is not a derivative the curve has (0, 1, 2 or 3)");
  }
  const auto nu = static_cast<int>(*asked);
  if (nu == 3 && rule.how.kind() != spline::Extrapolate::Kind::refuse) {
    throw py::value_error(std::string("nu: the third derivative is only within the points, not "
                                      "with extrapolate='") +
                          ruleName(rule) + "'");
  }
  return nu;
}

// One x as a float, for a scalar: a Python float or int, one of numpy's real scalars, a
// numpy.datetime64 or a pandas.Timestamp (as seconds since 1970); text, Python's complex and
// numpy's other scalars are refused. Nothing for anything else, an ndarray (a 0-d one too)
// or what numpy.asarray takes (a list, a pandas Series or Index), whose values are an array
// of its shape.
std::optional<double> scalarOf(const py::handle& x) {
  if (PyFloat_Check(x.ptr()) || PyLong_Check(x.ptr()) || isText(x) || PyComplex_Check(x.ptr())) {
    return realOf(x, "x");
  }
  if (py::isinstance<py::array>(x)) {
    return std::nullopt;
  }
  if (const std::optional<double> seconds = timeScalarOf(x)) {
    return seconds;
  }
  if (py::isinstance(x, py::module_::import("numpy").attr("generic"))) {
    return realOf(x, "x");
  }
  return std::nullopt;
}

double valueAt(const spline::Curve& curve, int nu, double x, Rule rule) {
  if (answersNan(curve, x, rule)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  switch (nu) {
    case 0:
      return curve.value(x, rule.how);
    case 1:
      return curve.slope(x, rule.how);
    case 2:
      return curve.secondDerivative(x, rule.how);
    default:
      return curve.thirdDerivative(x);
  }
}

// Below this many answers (x values times series) an evaluation stays on one thread.
constexpr std::size_t kAnswersPerThread = 1 << 15;

// The answers of every series at every x, out[i][j] for x[i] and series j, on the resources'
// threads.
void answerEach(const PyCurve& self, int nu, std::span<const double> in, std::span<double> out,
                Rule rule, const spline::platform::Resources& resources) {
  const std::size_t count = in.size();
  const std::size_t series = self.count();
  if (series == 1) {
    if (resources.threads() == 1 || count < 2 * kValuesPerThread) {
      evaluateWithNan(self.curve(), nu, in, out, rule);
      return;
    }
    const spline::platform::Split split(count, kValuesPerThread, resources);
    try {
      spline::platform::parallelFor(
          resources, split, [&](std::size_t, std::size_t begin, std::size_t end) {
            evaluateWithNan(self.curve(), nu, in.subspan(begin, end - begin),
                            out.subspan(begin, end - begin), rule);
          });
    } catch (const std::exception&) {
      // A part counts its x from its own start: the whole array again, on one thread,
      // refuses the same x with its index in the array.
      evaluateWithNan(self.curve(), nu, in, out, rule);
      throw;
    }
    return;
  }
  // Many series: each series' answers at every x, one series after the other.
  const std::size_t perThread =
      std::max<std::size_t>(1, kAnswersPerThread / std::max<std::size_t>(count, 1));
  const spline::platform::Split split(series, perThread, resources);
  std::vector<std::pair<std::size_t, std::exception_ptr>> failed(split.parts);
  spline::platform::parallelFor(
      resources, split, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) {
          try {
            evaluateWithNan(self.curve(j), nu, in, out.subspan(j * count, count), rule);
          } catch (...) {
            failed[part] = {j, std::current_exception()};
            return;
          }
        }
      });
  for (const auto& [j, error] : failed) {
    if (!error) {
      continue;
    }
    if (self.sharedPoints()) {
      std::rethrow_exception(error);  // every series refuses the same x alike
    }
    try {
      std::rethrow_exception(error);
    } catch (const std::out_of_range& refusal) {
      throw std::out_of_range(seriesName(j, self.shape()) + ": " + withoutCaller(refusal.what()));
    }
  }
}

// The answers of many curves that share their x (Curve(x, Y) without skip_missing) at the x
// of in, written in scipy's layout, out[o][i][u] for x[i] and the series o * inner + u (o
// over y's axes before the points', u over those after): spline::evaluateMany finds each
// x's segment once for every series, with the bits of each curve's own call. NaN where
// answersNan says, as evaluateWithNan gives it. A refusal is answerEach's, with its words.
void answerShared(const PyCurve& self, int nu, std::span<const double> in, std::span<double> out,
                  Rule rule, std::size_t inner, int threads) {
  const std::span<const spline::Curve> curves = self.curves();
  const std::size_t count = curves.size();
  const std::size_t outer = count / inner;
  const std::size_t nx = in.size();
  const spline::Curve& first = curves[0];
  std::vector<double> asked(in.begin(), in.end());
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < nx; ++i) {
    if (answersNan(first, in[i], rule)) {
      asked[i] = first.xMin();
      missing.push_back(i);
    }
  }
  const spline::Quantity what = nu == 0   ? spline::Quantity::value
                                : nu == 1 ? spline::Quantity::slope
                                          : spline::Quantity::secondDerivative;
  try {
    if (outer == 1 || inner == 1) {
      // One block of the series at each x (byPoint), or each series' x together (bySeries).
      spline::evaluateMany(
          curves, asked, out, what, rule.how,
          {threads, outer == 1 ? spline::Layout::byPoint : spline::Layout::bySeries});
    } else {
      const spline::platform::Resources resources(threads);
      const spline::platform::Split split(
          outer, std::max<std::size_t>(1, kAnswersPerThread / std::max<std::size_t>(1, nx * inner)),
          resources);
      std::vector<std::exception_ptr> failed(split.parts);
      spline::platform::parallelFor(
          resources, split, [&](std::size_t part, std::size_t begin, std::size_t end) {
            try {
              for (std::size_t o = begin; o < end; ++o) {
                spline::evaluateMany(curves.subspan(o * inner, inner), asked,
                                     out.subspan(o * nx * inner, nx * inner), what, rule.how,
                                     {1, spline::Layout::byPoint});
              }
            } catch (...) {
              failed[part] = std::current_exception();
            }
          });
      for (const std::exception_ptr& error : failed) {
        if (error) {
          std::rethrow_exception(error);
        }
      }
    }
  } catch (const std::exception&) {
    // The curves one by one, which refuse as a call on many series always has.
    std::vector<double> scratch(out.size());
    answerEach(self, nu, in, scratch, rule, spline::platform::Resources());
    throw;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t o = 0; o < outer; ++o) {
    for (const std::size_t i : missing) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>((o * nx + i) * inner), inner, nan);
    }
  }
}

py::object call(const PyCurve& self, const py::object& x, const py::object& order,
                const py::object& extrapolate, const py::object& threads) {
  const Rule rule = self.ruleOf(extrapolate);
  const int nu = orderOf(order, rule);
  const std::optional<double> one = scalarOf(x);
  if (one && !self.batched()) {
    return py::float_(valueAt(self.curve(), nu, *one, rule));
  }
  Doubles xs;
  if (one) {
    xs = Doubles(std::vector<py::ssize_t>{});
    *xs.mutable_data() = *one;
  } else {
    xs = realArray(x, "x", Missing::refuse);
  }
  if (self.batched() && !self.curves().empty() && self.sharedPoints() && nu < 3) {
    // scipy's shape, y.shape[:axis] + x.shape + y.shape[axis + 1:], written as it lies.
    const auto before = self.shape().begin() + self.axis;
    std::vector<py::ssize_t> shape(self.shape().begin(), before);
    shape.insert(shape.end(), xs.shape(), xs.shape() + xs.ndim());
    shape.insert(shape.end(), before, self.shape().end());
    std::size_t inner = 1;
    for (auto d = before; d != self.shape().end(); ++d) {
      inner *= static_cast<std::size_t>(*d);
    }
    Doubles ys(shape);
    const std::span<const double> in(xs.data(), static_cast<std::size_t>(xs.size()));
    const std::span<double> out(ys.mutable_data(), static_cast<std::size_t>(ys.size()));
    const int count = batchThreadsOf(threads);
    {
      const py::gil_scoped_release unlocked;
      answerShared(self, nu, in, out, rule, inner, count);
    }
    return ys;
  }
  // The answers series after series: the series' shape, then x's.
  std::vector<py::ssize_t> shape(self.shape());
  shape.insert(shape.end(), xs.shape(), xs.shape() + xs.ndim());
  Doubles ys(shape);
  const std::span<const double> in(xs.data(), static_cast<std::size_t>(xs.size()));
  const std::span<double> out(ys.mutable_data(), static_cast<std::size_t>(ys.size()));
  const spline::platform::Resources resources(batchThreadsOf(threads));
  {
    const py::gil_scoped_release unlocked;
    answerEach(self, nu, in, out, rule, resources);
  }
  if (!self.batched() || xs.ndim() == 0) {
    return ys;
  }
  // scipy's shape, y.shape[:axis] + x.shape + y.shape[axis + 1:]: a view, x's axes moved.
  const auto series = static_cast<py::ssize_t>(self.shape().size());
  py::list from;
  py::list to;
  for (py::ssize_t d = 0; d < xs.ndim(); ++d) {
    from.append(series + d);
    to.append(self.axis + d);
  }
  return py::module_::import("numpy").attr("moveaxis")(ys, from, to);
}

// A read-only view of memory that self owns: its lifetime is self's.
py::array viewOf(const py::object& self, const double* data, std::vector<py::ssize_t> shape,
                 std::vector<py::ssize_t> strides) {
  // Passing self as the base makes pybind11 wrap the memory without copying it and makes the array
  // hold a reference to self. The Python object has to be passed for this; a C++ reference to the
  // curve could not keep it alive.
  py::array view(py::dtype::of<double>(), std::move(shape), std::move(strides), data, self);
  // pybind11 marks an array over a base that is not itself an array as writeable. The flag is
  // cleared so that Python code cannot change the curve's points or coefficients in place.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// The strides of a C-ordered array of doubles of shape.
std::vector<py::ssize_t> stridesOf(const std::vector<py::ssize_t>& shape) {
  std::vector<py::ssize_t> strides(shape.size());
  auto step = static_cast<py::ssize_t>(sizeof(double));
  for (std::size_t d = shape.size(); d-- > 0;) {
    strides[d] = step;
    step *= shape[d];
  }
  return strides;
}

// For the points' arrays of many series: every series has the same x, or the refusal of
// what, which needs them.
void requireSharedPoints(const PyCurve& curve, const char* what) {
  if (!curve.sharedPoints()) {
    throw py::value_error(std::string(what) +
                          ": the series have points of their own (skip_missing left different "
                          "points out of each), so there is no one array of them");
  }
}

// A read-only array of one read-only value a series: (values of series j) in y's shape.
py::array seriesArray(const PyCurve& self, const std::function<double(std::size_t)>& value) {
  Doubles values(self.shape());
  for (std::size_t j = 0; j < self.count(); ++j) {
    values.mutable_data()[j] = value(j);
  }
  py::detail::array_proxy(values.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return values;
}

py::array pointCoordinate(const py::object& self, std::size_t which) {
  const auto& curve = self.cast<const PyCurve&>();
  requireSharedPoints(curve, which == 0 ? "x" : "y");
  const std::span<const spline::Point> points = curve.curve().points();
  const auto count = static_cast<py::ssize_t>(points.size());
  if (which == 1 && curve.batched()) {
    std::vector<py::ssize_t> shape{count};
    shape.insert(shape.end(), curve.shape().begin(), curve.shape().end());
    Doubles ys(shape);
    const std::size_t series = curve.count();
    for (std::size_t j = 0; j < series; ++j) {
      const std::span<const spline::Point> own = curve.curve(j).points();
      for (std::size_t i = 0; i < own.size(); ++i) {
        ys.mutable_data()[i * series + j] = own[i].y;
      }
    }
    py::detail::array_proxy(ys.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return alongAxis(ys, curve.axis);
  }
  const double* first = points.empty() ? nullptr : (which == 0 ? &points[0].x : &points[0].y);
  return viewOf(self, first, {count}, {static_cast<py::ssize_t>(sizeof(spline::Point))});
}

py::array coefficientsOf(const py::object& self) {
  auto& owner = self.cast<PyCurve&>();
  requireSharedPoints(owner, "c");
  const std::vector<double>& table = owner.coefficients();
  std::vector<py::ssize_t> shape{4, static_cast<py::ssize_t>(owner.curve().segmentCount())};
  shape.insert(shape.end(), owner.shape().begin(), owner.shape().end());
  return viewOf(self, table.data(), shape, stridesOf(shape));
}

std::string shapeText(const std::vector<py::ssize_t>& shape) {
  std::string text = "(";
  for (std::size_t d = 0; d < shape.size(); ++d) {
    text += (d == 0 ? "" : ", ") + std::to_string(shape[d]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

std::string reprOf(const PyCurve& self) {
  const spline::Curve& curve = self.curve();
  std::string text = self.smoothed() ? "SmoothCurve(" : "Curve(";
  text += std::to_string(curve.points().size()) + " points on [" +
          py::repr(py::float_(curve.xMin())).cast<std::string>() + ", " +
          py::repr(py::float_(curve.xMax())).cast<std::string>() + "]";
  if (self.batched()) {
    text += ", series " + shapeText(self.shape());
  }
  const spline::Method::Kind kind = curve.method().kind();
  if (kind == spline::Method::Kind::spline) {
    text += ", ends=" + endsName(curve.ends());
  } else {
    text += std::string(", method='") + methodName(kind) + "'";
  }
  if (self.smoothed() && !self.batched()) {
    text += ", lam=" + py::repr(py::float_(self.fit().lambda)).cast<std::string>();
  }
  if (self.rule().nan || self.rule().how.kind() != spline::Extrapolate::Kind::refuse) {
    text += std::string(", extrapolate='") + ruleName(self.rule()) + "'";
  }
  return text + ")";
}

// The one series of a curve, for the questions asked of one: the roots and the turns.
const spline::Curve& onlySeries(const PyCurve& self, const char* what) {
  if (self.batched()) {
    throw py::value_error(std::string(what) + ": a curve of many series " +
                          shapeText(self.shape()) +
                          " answers it for one series at a time: build that series' Curve");
  }
  return self.curve();
}

py::object integralOf(const PyCurve& self, const py::object& from, const py::object& to,
                      const py::object& extrapolate) {
  const double a = realOf(from, "a");
  const double b = realOf(to, "b");
  const Rule rule = self.ruleOf(extrapolate);
  std::vector<double> areas(self.count());
  {
    const py::gil_scoped_release unlocked;  // the area of many segments takes a while
    for (std::size_t j = 0; j < areas.size(); ++j) {
      const spline::Curve& curve = self.curve(j);
      areas[j] = answersNan(curve, a, rule) || answersNan(curve, b, rule)
                     ? std::numeric_limits<double>::quiet_NaN()
                     : curve.integral(a, b, rule.how);
    }
  }
  if (!self.batched()) {
    return py::float_(areas[0]);
  }
  return seriesArray(self, [&](std::size_t j) { return areas[j]; });
}

// The roots in [lo, hi] (the points' range for a bound not given), continued beyond the
// points by the call's rule or the curve's: the program's --solve Y@A,B with --extrapolate.
// With the rule "nan", within the points only.
py::array rootsOf(const PyCurve& self, const py::object& level, const py::object& from,
                  const py::object& to, const py::object& extrapolate) {
  const spline::Curve& curve = onlySeries(self, "solve");
  const double y = realOf(level, "y");
  double lo = from.is_none() ? curve.xMin() : realOf(from, "lo");
  double hi = to.is_none() ? curve.xMax() : realOf(to, "hi");
  const Rule rule = self.ruleOf(extrapolate);
  if (rule.nan) {
    lo = lo < curve.xMin() ? curve.xMin() : lo;
    hi = hi > curve.xMax() ? curve.xMax() : hi;
  }
  std::vector<spline::Root> roots;
  {
    const py::gil_scoped_release unlocked;
    roots = curve.solve(y, lo, hi, rule.how);
  }
  py::array_t<double> xs(static_cast<py::ssize_t>(roots.size()));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    xs.mutable_at(static_cast<py::ssize_t>(i)) = roots[i].x;
  }
  return xs;
}

py::tuple extremaOf(const PyCurve& self) {
  const spline::Curve& curve = onlySeries(self, "extrema");
  std::vector<spline::Extremum> found;
  {
    const py::gil_scoped_release unlocked;
    found = curve.extrema();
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

// A smoothing fit's curves, with what each fit chose.
class PySmoothCurve : public PyCurve {
 public:
  PySmoothCurve(std::vector<spline::SmoothedCurve> fits, std::vector<py::ssize_t> shape,
                bool batched, Rule rule, std::vector<spline::Point> data)
      : PyCurve(std::move(fits), std::move(shape), batched, rule), data_(std::move(data)) {}
  // The points the fit of a single series was made from (the curve's own are the fitted
  // values).
  [[nodiscard]] const std::vector<spline::Point>& data() const { return data_; }

  // Whether every series kept the same rows of the points (skip_missing left the same ones
  // out of each, or none): then the answers of each point, as its leverage, share one array.
  bool sameRows = true;

  // What the fit of each series chose: a float for one series, an array of y's shape of
  // the series for many.
  [[nodiscard]] py::object chosen(
      const std::function<double(const spline::SmoothedCurve&)>& what) const {
    if (!batched()) {
      return py::float_(what(fit()));
    }
    return seriesArray(*this, [&](std::size_t j) { return what(fit(j)); });
  }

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
  if (self.timeX) {
    spline::useTimeAxis(options);  // the program's date axis, as --time draws it
  }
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
    layers.points.push_back({data, "data", "", false});
    options.legend = true;
    return spline::svgText(layers, options);
  } catch (const std::invalid_argument& error) {
    throw py::value_error(withoutCaller(error.what()));
  }
}

// A notebook's picture of a curve: one series' only (a curve of many shows its repr).
py::object pictureOfCurve(const PyCurve& self, const std::vector<spline::Point>& data = {}) {
  if (self.batched()) {
    return py::none();
  }
  return py::str(pictureOf(self, data, py::none(), py::none(), py::none(), false, false, 800, 500));
}

// The picture of to_svg: one series' only.
std::string pictureWithOptions(const PyCurve& self, const std::vector<spline::Point>& data,
                               const py::handle& title, const py::handle& xLabel,
                               const py::handle& yLabel, bool logX, bool logY, int width,
                               int height) {
  if (self.batched()) {
    throw py::value_error("to_svg: a curve of many series has no picture; draw one series' curve");
  }
  if (logX && self.timeX) {  // as the program refuses --log-x with --time
    throw py::value_error(
        "to_svg: log_x does not go with a curve of dates: a date or a time has no log axis");
  }
  return pictureOf(self, data, title, xLabel, yLabel, logX, logY, width, height);
}

PySmoothCurve smoothOf(const py::object& x, const py::object& y, const py::object& w,
                       const py::object& lam, const py::object& df, const py::object& extrapolate,
                       const py::object& axis, bool skipMissing, const py::object& threads) {
  const Rule rule = ruleNamed(extrapolate);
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
  const spline::Smoothing how = ruleOf();
  const Doubles xs = vectorOf(x, "x");
  const Missing missing = skipMissing ? Missing::nan : Missing::refuse;
  const Series ys = seriesOf(y, "y", axis, missing);
  std::optional<Series> weights;
  if (!w.is_none()) {
    weights = seriesOf(w, "w", py::int_(0), missing);
    if (weights->batched) {
      weights = seriesOf(w, "w", axis, missing);
    }
    if (weights->points != ys.points || (weights->batched && weights->shape != ys.shape)) {
      throw py::value_error(
          "w: " + py::repr(py::module_::import("numpy").attr("shape")(w)).cast<std::string>() +
          " is neither x's shape nor y's");
    }
  }
  if (static_cast<std::size_t>(xs.size()) != ys.points) {
    throw py::value_error(std::to_string(xs.size()) + " x values but " + std::to_string(ys.points) +
                          " y values" +
                          (ys.batched ? " along axis " + py::str(axis).cast<std::string>() : ""));
  }
  const spline::platform::Resources resources(ys.batched ? batchThreadsOf(threads)
                                                         : threadsOf(threads));
  const std::span<const double> xv = spanOf(xs);
  const auto build = [&](std::size_t j) {
    // The weights of series j (or of every series) ride as the slopes do.
    const Series* weightsOf = weights ? &*weights : nullptr;
    SeriesPoints points;
    if (weightsOf != nullptr && !weightsOf->batched) {
      // One weight a point for every series: read as a series of its own.
      points.x.reserve(xv.size());
      for (std::size_t i = 0; i < xv.size(); ++i) {
        const double yi = ys.at(i, j);
        const double wi = weightsOf->at(i, 0);
        if (skipMissing && (xv[i] != xv[i] || yi != yi || wi != wi)) {
          continue;
        }
        points.x.push_back(xv[i]);
        points.y.push_back(yi);
        points.slopes.push_back(wi);
      }
    } else {
      points = pointsOfSeries(xv, ys, weightsOf, j, skipMissing);
    }
    std::vector<spline::Point> data = pointsOf(points.x, points.y);
    return weightsOf != nullptr ? spline::smooth(data, points.slopes, how)
                                : spline::smooth(data, how);
  };
  std::vector<spline::SmoothedCurve> fits;
  {
    const py::gil_scoped_release unlocked;
    fits = buildEach<spline::SmoothedCurve>(ys.count, ys.shape, ys.batched, resources, build);
  }
  std::vector<spline::Point> data;
  if (!ys.batched) {
    const SeriesPoints kept = pointsOfSeries(xv, ys, nullptr, 0, skipMissing);
    data = pointsOf(kept.x, kept.y);
  }
  PySmoothCurve made(std::move(fits), ys.shape, ys.batched, rule, std::move(data));
  made.axis = ys.axis;
  if (ys.batched && skipMissing) {
    const auto missingAt = [&](std::size_t i, std::size_t j) {
      const double wi = weights ? weights->at(i, weights->batched ? j : 0) : 0.0;
      return xv[i] != xv[i] || ys.at(i, j) != ys.at(i, j) || wi != wi;
    };
    for (std::size_t i = 0; i < ys.points && made.sameRows; ++i) {
      for (std::size_t j = 1; j < ys.count && made.sameRows; ++j) {
        made.sameRows = missingAt(i, j) == missingAt(i, 0);
      }
    }
  }
  made.setNames(x, y);
  made.timeX = isTimes(x);
  // lam and df as given: none, a number, or the name of lam's rule ("gcv" or "cv").
  const auto given = [](const py::handle& value) -> py::object {
    if (value.is_none() || py::isinstance<py::str>(value)) {
      return py::reinterpret_borrow<py::object>(value);
    }
    return py::float_(realOf(value, ""));
  };
  made.recipe = py::make_tuple(
      copied(xs), copiedSeries(ys),
      weights ? py::object(weights->batched ? copiedSeries(*weights) : copied(weights->values))
              : py::object(py::none()),
      given(lam), given(df), ruleObject(rule), ys.axis, skipMissing);
  return made;
}

// The values of a vector as a new numpy array.
py::array_t<double> arrayOf(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// The answers of every series at the same inner shape in scipy's layout, y.shape[:axis] +
// inner + y.shape[axis + 1:]: fill(j, out) writes series j's, in inner's C order.
py::object inLayoutOfY(const PyCurve& self, const std::vector<py::ssize_t>& inner,
                       const std::function<void(std::size_t, std::span<double>)>& fill) {
  std::vector<py::ssize_t> shape(self.shape());
  shape.insert(shape.end(), inner.begin(), inner.end());
  Doubles values(shape);
  std::size_t each = 1;
  for (const py::ssize_t extent : inner) {
    each *= static_cast<std::size_t>(extent);
  }
  for (std::size_t j = 0; j < self.count(); ++j) {
    fill(j, std::span<double>(values.mutable_data() + j * each, each));
  }
  if (inner.empty()) {
    return values;
  }
  const auto series = static_cast<py::ssize_t>(self.shape().size());
  py::list from;
  py::list to;
  for (std::size_t d = 0; d < inner.size(); ++d) {
    from.append(series + static_cast<py::ssize_t>(d));
    to.append(self.axis + static_cast<py::ssize_t>(d));
  }
  return py::module_::import("numpy").attr("ascontiguousarray")(
      py::module_::import("numpy").attr("moveaxis")(values, from, to));
}

// One value a point of each fit (what of it: its leverages or residuals): an array of the
// points for one series, of y's shape for many that kept the same rows of the points.
py::object perPoint(const PySmoothCurve& self, const char* name,
                    std::vector<double> spline::SmoothedCurve::*what) {
  if (!self.batched()) {
    return arrayOf(self.fit().*what);
  }
  if (!self.sameRows) {
    throw py::value_error(std::string(name) +
                          ": skip_missing left different points out of each series, so their " +
                          name + " share no array; fit the series one at a time for them");
  }
  const std::size_t rows = (self.fit().*what).size();
  return inLayoutOfY(self, {static_cast<py::ssize_t>(rows)},
                     [&](std::size_t j, std::span<double> out) {
                       const std::vector<double>& values = self.fit(j).*what;
                       std::copy(values.begin(), values.end(), out.begin());
                     });
}

// The fit's standard errors (kind none) or band at x, in x's shape: se, or (lower, upper).
// For many series, in the layout of the curve's call, y.shape[:axis] + x.shape +
// y.shape[axis + 1:], each series' values those of its own fit.
py::object bandOf(const PySmoothCurve& self, const py::handle& x, const py::handle& extrapolate,
                  std::optional<double> level, const std::string& kind) {
  const Rule rule = self.ruleOf(extrapolate);
  const spline::Extrapolate how = rule.how;
  if (kind != "confidence" && kind != "prediction") {
    throw py::value_error("band: kind = '" + kind + "' is not 'confidence' or 'prediction'");
  }
  const bool one = scalarOf(x).has_value();
  const Doubles xs = realArray(x, "x");
  std::vector<py::ssize_t> shape(xs.shape(), xs.shape() + xs.ndim());
  const std::span<const double> in(xs.data(), static_cast<std::size_t>(xs.size()));
  const auto answer = [&](const spline::SmoothedCurve& fit) {
    // With the nan rule, NaN where the curve's call answers NaN; the other x are asked.
    std::vector<double> asked;
    std::vector<std::size_t> missing;
    std::span<const double> at = in;
    if (rule.nan) {
      asked.assign(in.begin(), in.end());
      for (std::size_t i = 0; i < asked.size(); ++i) {
        if (answersNan(fit.curve, in[i], rule)) {
          asked[i] = fit.curve.xMin();
          missing.push_back(i);
        }
      }
      at = asked;
    }
    spline::Band band =
        level ? spline::band(fit, at, *level,
                             kind == "prediction" ? spline::BandKind::prediction
                                                  : spline::BandKind::confidence,
                             how)
              : spline::Band{.se = spline::standardErrors(fit, at, how), .lower = {}, .upper = {}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::size_t i : missing) {
      band.se[i] = nan;
      if (level) {
        band.lower[i] = nan;
        band.upper[i] = nan;
      }
    }
    return band;
  };
  if (!self.batched()) {
    spline::Band band;
    {
      const py::gil_scoped_release unlocked;
      band = answer(self.fit());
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
  // Many series: each its own fit's answers, in the layout of the curve's call.
  std::vector<spline::Band> bands(self.count());
  {
    const py::gil_scoped_release unlocked;
    for (std::size_t j = 0; j < bands.size(); ++j) {
      try {
        bands[j] = answer(self.fit(j));
      } catch (const std::out_of_range& refusal) {
        if (self.sharedPoints()) {
          throw;  // every series refuses the same x alike
        }
        throw std::out_of_range(seriesName(j, self.shape()) + ": " + withoutCaller(refusal.what()));
      }
    }
  }
  const auto shaped = [&](std::vector<double> spline::Band::*field) {
    return inLayoutOfY(self, shape, [&](std::size_t j, std::span<double> out) {
      const std::vector<double>& values = bands[j].*field;
      std::copy(values.begin(), values.end(), out.begin());
    });
  };
  if (!level) {
    return shaped(&spline::Band::se);
  }
  return py::make_tuple(shaped(&spline::Band::lower), shaped(&spline::Band::upper));
}

// Lets a unique_ptr close the file on each way out of readPointsOf, exceptions included.
// unique_ptr does not call it for a null pointer, so a failed fopen is not closed.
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
      return "missing=[...]";
    case input::Option::ties:
      return std::string("equal_x=True, then ") + kTiesWords;
    case input::Option::header:
      return values.size() == 1 && values[0] == "no" ? "header=False" : "header=True";
    case input::Option::separator:
      return values.size() == 1 ? "separator=\"" + values[0] + '"' : "separator";
  }
  return {};  // not reached: each option is worded above
}

// The arrays (x, y), or (x, y, third) with the weights or the slopes.
py::tuple pointArrays(const std::vector<spline::Point>& points, const std::vector<double>& third,
                      bool withThird) {
  const auto count = static_cast<py::ssize_t>(points.size());
  py::array_t<double> xs(count);
  py::array_t<double> ys(count);
  for (py::ssize_t i = 0; i < count; ++i) {
    xs.mutable_at(i) = points[static_cast<std::size_t>(i)].x;
    ys.mutable_at(i) = points[static_cast<std::size_t>(i)].y;
  }
  if (withThird) {
    py::array_t<double> values(count);
    std::copy(third.begin(), third.end(), values.mutable_data());
    return py::make_tuple(xs, ys, values);
  }
  return py::make_tuple(xs, ys);
}

// The reader's refusal as ValueError: the file's name, the line, and the reason in Python's
// words.
[[noreturn]] void refuseRead(const PathName& name, const input::InputError& error) {
  std::string where = name.shown;
  if (error.line() > 0) {
    where += ':' + std::to_string(error.line());
  }
  throw py::value_error(where + ": " +
                        inPythonForms(input::spelled(error.reason(), argumentSpelling)));
}

// A long file's groups, as the program's --group splits it: {value: (x, y) or (x, y, w)},
// in the order the values first appear.
py::dict readGroupsOf(const PathName& name, input::ReadOptions options, const py::object& group,
                      const spline::platform::Resources& resources) {
  const input::Column field = columnOf(group);
  if (!field.name.empty() && !options.header.has_value()) {
    options.header = true;  // a group named by the header
  }
  const std::unique_ptr<std::FILE, FileCloser> file = openForReading(name);
  std::optional<input::GroupedInput> groups;
  std::vector<input::SeriesPoints> read;
  try {
    const py::gil_scoped_release unlocked;
    const spline::platform::IeeeModes modes;
    groups.emplace(file.get(), options, field, resources);
    if (!options.columns.has_value()) {
      // x and y are the first two fields that are not the group's, as --group takes them.
      const int at = static_cast<int>(groups->field()) + 1;
      options.columns = {input::Column{at == 1 ? 2 : 1, {}}, input::Column{at <= 2 ? 3 : 2, {}}};
    }
    read.resize(groups->size());
    for (std::size_t i = 0; i < groups->size(); ++i) {
      read[i] = groups->read(i, options);
    }
  } catch (const input::InputError& error) {
    refuseRead(name, error);
  }
  py::dict found;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const bool withWeights = options.weights.has_value();
    found[py::str(groups->name(i))] =
        pointArrays(read[i].points, withWeights ? read[i].weights : read[i].slopes,
                    withWeights || options.slopes.has_value());
  }
  return found;
}

py::object readPointsOf(const py::object& path, const py::object& columns, bool decimalComma,
                        bool sort, bool skipMissing, const py::object& threads, bool equalX,
                        const py::object& header, const py::object& separator, bool time,
                        const py::object& missing, const py::object& weights,
                        const py::object& slopes, const py::object& group,
                        const py::object& timeFormat) {
  const PathName name = pathOf(path);
  input::ReadOptions options;
  options.time = time;
  if (!timeFormat.is_none()) {
    if (!py::isinstance<py::str>(timeFormat)) {
      throw py::type_error("time_format must be a str (such as \"%m/%d/%Y\"), not " +
                           typeNameOf(timeFormat));
    }
    options.timeFormat = timeFormat.cast<std::string>();
    if (const std::string why = spline::platform::checkTimePattern(options.timeFormat);
        !why.empty()) {
      throw py::value_error("time_format: " + quoted(options.timeFormat) + ": " + why);
    }
    if (!time) {
      throw py::value_error("time_format is for time=True");
    }
  }
  if (!missing.is_none()) {
    if (isText(missing) || !py::isinstance<py::sequence>(missing)) {
      throw py::type_error("missing must be a sequence of texts (such as [\"-\", \"n/a\"]), not " +
                           typeNameOf(missing));
    }
    for (const py::handle text : missing) {
      if (!py::isinstance<py::str>(text)) {
        throw py::type_error("missing: each text must be a str, not " + typeNameOf(text));
      }
      options.missing.push_back(text.cast<std::string>());
    }
  }
  if (!weights.is_none() && !slopes.is_none()) {
    throw py::value_error("read_points: give weights or slopes, not both");
  }
  if (!weights.is_none()) {
    options.weights = columnOf(weights);
  }
  if (!slopes.is_none()) {
    options.slopes = columnOf(slopes);
  }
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
  if (!group.is_none()) {
    return readGroupsOf(name, options, group, resources);
  }
  const std::unique_ptr<std::FILE, FileCloser> file = openForReading(name);
  std::vector<spline::Point> points;
  std::vector<double> third;  // the weights or the slopes, when asked for
  try {
    const py::gil_scoped_release unlocked;
    // The numbers read in IEEE's modes, whatever the process has set (the library's entries
    // make their own; the reader is not one of them), on the threads started here too.
    const spline::platform::IeeeModes modes;
    if (options.weights) {
      input::PointsWithWeights read = input::readPointsWithWeights(file.get(), options, resources);
      points = std::move(read.points);
      third = std::move(read.weights);
    } else if (options.slopes) {
      input::PointsWithSlopes read = input::readPointsWithSlopes(file.get(), options, resources);
      points = std::move(read.points);
      third = std::move(read.slopes);
    } else {
      points = input::readPoints(file.get(), options, resources);
    }
  } catch (const input::InputError& error) {
    refuseRead(name, error);
  }
  return pointArrays(points, third, options.weights || options.slopes);
}

}  // namespace

// What Curve and its __init__ say of themselves to help().
constexpr const char* kCurveDoc = R"(A piecewise cubic through points, with the program's bits.

Curve(x, y, ends=None, method="spline", dydx=None, extrapolate=None, ties=None, axis=0,
      skip_missing=False, threads=None)

x: the points' x, one-dimensional and increasing (numbers, numpy's datetime64 or pandas'
   Timestamps, which become seconds since 1970 as the program's --time makes them).
y: the points' y: one-dimensional for one series, or any number of dimensions for one
   series along axis for each index of the other axes (scipy's CubicSpline rule: curve(xs)
   has shape y.shape[:axis] + xs.shape + y.shape[axis+1:], c (4, n - 1) +
   y.shape[:axis] + y.shape[axis+1:]).
ends: a name of ends_kinds, or ("clamped", s0, sn); only for method "spline".
method: a name of methods; "hermite" takes dydx, a slope a point (of y's shape).
extrapolate: the rule beyond the points: None (refuse), True ("cubic"), "linear",
   "constant", "periodic", or "nan" (NaN beyond the points).
ties: None or "refuse", "mean", "first" or "last", as the program's --ties.
skip_missing: leave out of each series the points whose x, y (or slope) is NaN, masked or
   missing (None, pandas.NA), as --skip-missing; otherwise such a point is refused.
threads: the threads the series are built on, a large one's checks and solve among them
   (None or 0: one a processor; 1 for a task of a scheduler's own); the curves are the same
   bits whatever their number.

Returns a curve: call it for values and derivatives; pickle and copy make it again with
the same bits. Raises ValueError for points the library refuses, TypeError for text.)";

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
  // pybind11 takes a translator of an exception_ptr by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) {
        std::rethrow_exception(thrown);
      }
    } catch (const std::invalid_argument& error) {  // spline::InvalidPoints among them
      PyErr_SetString(PyExc_ValueError, withoutCaller(error.what()).c_str());
    } catch (const std::out_of_range& error) {  // spline::OutsideRange among them
      PyErr_SetString(PyExc_ValueError, withoutCaller(error.what()).c_str());
    } catch (const std::range_error& error) {  // spline::NotFinite
      PyErr_SetString(PyExc_ValueError, withoutCaller(error.what()).c_str());
    }
  });

  py::class_<PyCurve> curve(module, "Curve", kCurveDoc);
  curve
      .def(py::init(&makeCurve), py::arg("x"), py::arg("y"), py::arg("ends") = py::none(),
           py::arg("method") = "spline", py::arg("dydx") = py::none(),
           py::arg("extrapolate") = py::none(), py::arg("ties") = py::none(), py::arg("axis") = 0,
           py::arg("skip_missing") = false, py::arg("threads") = py::none(), kCurveDoc)
      .def("__call__", &call, py::arg("x"), py::arg("nu") = 0, py::arg("extrapolate") = py::none(),
           py::arg("threads") = py::none(),
           R"(The curve's values (nu=0) or derivative nu (1, 2, or 3 within the points) at x.

x: a number, numpy.datetime64 or pandas.Timestamp (a float back for one series), or any
   array-like (an ndarray, list, pandas Series or Index): an array of x's shape for one
   series, and for many the shape scipy's CubicSpline gives, y.shape[:axis] + x.shape +
   y.shape[axis+1:]. NaN x gives NaN.
extrapolate: this call's rule beyond the points (None: the curve's own).
threads: the threads a large array is split over (None or 0: one a processor); the
   answers are the same bits whatever their number.

Returns a float or a float64 array. Raises ValueError for an x beyond the points that the
rule refuses.)")
      .def("integrate", &integralOf, py::arg("a"), py::arg("b"),
           py::arg("extrapolate") = py::none(),
           R"(The area under the curve from a to b (a float; an array of the series' shape for
many series), beyond the points by the rule (NaN there with "nan").)")
      .def("solve", &rootsOf, py::arg("y") = 0.0, py::arg("lo") = py::none(),
           py::arg("hi") = py::none(), py::arg("extrapolate") = py::none(),
           R"(Every x in [lo, hi] where the curve is y, an array (the points' range for a bound
not given; beyond the points by the rule, as the program's --solve Y@A,B). One series only.)")
      .def("extrema", &extremaOf,
           R"(The curve's turns within its points: the arrays (x, y, is_max). One series only.)")
      .def(
          "__len__",
          [](const PyCurve& self) {
            requireSharedPoints(self, "len");
            return self.curve().points().size();
          },
          "The number of points (after ties are merged).")
      .def("__repr__", &reprOf)
      .def(
          "__reduce__",
          [](const PyCurve& self) {
            const py::object rebuild =
                self.smoothed() ? py::type::of<PySmoothCurve>() : py::type::of<PyCurve>();
            return py::make_tuple(rebuild,
                                  self.smoothed() ? py::tuple(self.recipe) : curveRecipe(self));
          },
          "How pickle and copy make the curve again: from its points and its rules.")
      // The picture of the program's --plot, for notebooks: the curve, its points, axes.
      .def(
          "_repr_svg_", [](const PyCurve& self) { return pictureOfCurve(self); },
          "The SVG text of the program's --plot of the curve (None for many series).")
      .def_property_readonly(
          "x", [](const py::object& self) { return pointCoordinate(self, 0); },
          "The points' x, a read-only view of the curve's memory.")
      .def_property_readonly(
          "y", [](const py::object& self) { return pointCoordinate(self, 1); },
          "The points' y, read-only: a view for one series, shape (n, ...) for many.")
      .def_property_readonly("c", &coefficientsOf,
                             "The coefficients in scipy's PPoly order, shape (4, n - 1, ...), "
                             "read-only (to_ppoly() gives scipy a writable copy).")
      .def_property_readonly(
          "shape", [](const PyCurve& self) { return py::tuple(py::cast(self.shape())); },
          "The shape of the series: () for one, y's shape without the axis for many.")
      .def_property_readonly(
          "axis", [](const PyCurve& self) { return self.axis; },
          "y's axis of the points, where a call's answers put x's axes (0 for one series).")
      .def(
          "to_svg",
          [](const PyCurve& self, const py::handle& title, const py::handle& xLabel,
             const py::handle& yLabel, bool logX, bool logY, int width, int height) {
            return pictureWithOptions(self, {}, title, xLabel, yLabel, logX, logY, width, height);
          },
          py::kw_only(), py::arg("title") = py::none(), py::arg("x_label") = py::none(),
          py::arg("y_label") = py::none(), py::arg("log_x") = false, py::arg("log_y") = false,
          py::arg("width") = 800, py::arg("height") = 500,
          "The SVG text of the picture, with its title, axes' titles, log axes and size in "
          "pixels (ValueError for a curve of many series).")
      .def_property_readonly(
          "method",
          [](const PyCurve& self) { return std::string(methodName(self.curve().method().kind())); },
          "The method's name.")
      .def_property_readonly(
          "ends", [](const PyCurve& self) { return endsObject(self.curve()); },
          "The ends (a name, or ('clamped', s0, sn)); None for a method without ends.")
      .def_property_readonly(
          "extrapolate", [](const PyCurve& self) { return ruleObject(self.rule()); },
          "The curve's rule beyond its points, None for refusing.");

  // A smoothing fit: a curve, and what the fit chose.
  py::class_<PySmoothCurve, PyCurve>(module, "SmoothCurve",
                                     "A smoothing spline's fit (see smooth): a Curve, and what "
                                     "the fit of each series chose.")
      .def(py::init(&smoothOf), py::arg("x"), py::arg("y"), py::arg("w") = py::none(),
           py::arg("lam") = py::none(), py::arg("df") = py::none(),
           py::arg("extrapolate") = py::none(), py::arg("axis") = 0,
           py::arg("skip_missing") = false, py::arg("threads") = py::none(),
           "smooth(x, y, w, lam=..., df=...) with its arguments in order: how pickle and copy "
           "make a fit again.")
      // Its data marked, not its fitted values, as the program's --plot marks them.
      .def(
          "_repr_svg_", [](const PySmoothCurve& self) { return pictureOfCurve(self, self.data()); },
          "The SVG text of the program's --plot of the fit and its data (None for many series).")
      .def(
          "to_svg",
          [](const PySmoothCurve& self, const py::handle& title, const py::handle& xLabel,
             const py::handle& yLabel, bool logX, bool logY, int width, int height) {
            return pictureWithOptions(self, self.data(), title, xLabel, yLabel, logX, logY, width,
                                      height);
          },
          py::kw_only(), py::arg("title") = py::none(), py::arg("x_label") = py::none(),
          py::arg("y_label") = py::none(), py::arg("log_x") = false, py::arg("log_y") = false,
          py::arg("width") = 800, py::arg("height") = 500,
          "The SVG text of the picture, with its title, axes' titles, log axes and size in "
          "pixels (ValueError for a curve of many series).")
      .def_property_readonly(
          "lam",
          [](const PySmoothCurve& self) {
            return self.chosen([](const spline::SmoothedCurve& fit) { return fit.lambda; });
          },
          "The lambda of the fit (an array of the series' shape for many).")
      .def_property_readonly(
          "df",
          [](const PySmoothCurve& self) {
            return self.chosen(
                [](const spline::SmoothedCurve& fit) { return fit.degreesOfFreedom; });
          },
          "The degrees of freedom, the trace of the hat matrix (an array for many series).")
      .def_property_readonly(
          "gcv",
          [](const PySmoothCurve& self) {
            return self.chosen([](const spline::SmoothedCurve& fit) { return fit.gcv; });
          },
          "The generalised cross-validation score (an array for many series).")
      .def_property_readonly(
          "rss",
          [](const PySmoothCurve& self) {
            return self.chosen([](const spline::SmoothedCurve& fit) { return fit.rss; });
          },
          "The weighted sum of squared residuals (an array for many series).")
      .def_property_readonly(
          "merged",
          [](const PySmoothCurve& self) -> py::object {
            if (!self.batched()) {
              return py::int_(self.fit().merged);
            }
            return self.chosen(
                [](const spline::SmoothedCurve& fit) { return static_cast<double>(fit.merged); });
          },
          "How many points were merged into another of equal x (an array for many series).")
      .def_property_readonly(
          "cv",
          [](const PySmoothCurve& self) {
            return self.chosen([](const spline::SmoothedCurve& fit) { return fit.cv; });
          },
          "The leave-one-out cross-validation score (an array for many series).")
      .def_property_readonly(
          "sigma2",
          [](const PySmoothCurve& self) {
            return self.chosen([](const spline::SmoothedCurve& fit) { return fit.sigma2; });
          },
          "sigma^2 = (rss + the scatter within each x) / (N - df) (an array for many series).")
      .def_property_readonly(
          "leverages",
          [](const PySmoothCurve& self) {
            return perPoint(self, "leverages", &spline::SmoothedCurve::leverages);
          },
          "Each point's leverage, one a point as given; for many series, an array of y's "
          "shape (ValueError when skip_missing left different points out of each).")
      .def_property_readonly(
          "residuals",
          [](const PySmoothCurve& self) {
            return perPoint(self, "residuals", &spline::SmoothedCurve::residuals);
          },
          "Each point's residual y - g(x), one a point as given; for many series, an array of "
          "y's shape (ValueError when skip_missing left different points out of each).")
      .def(
          "se",
          [](const PySmoothCurve& self, const py::handle& x, const py::handle& extrapolate) {
            return bandOf(self, x, extrapolate, std::nullopt, "confidence");
          },
          py::arg("x"), py::kw_only(), py::arg("extrapolate") = py::none(),
          "The pointwise standard error of the curve at x (Wahba's Bayesian one): a float for "
          "a scalar, an array of x's shape otherwise; for many series, of the shape of the "
          "curve's call, y.shape[:axis] + x.shape + y.shape[axis + 1:].")
      .def(
          "band",
          [](const PySmoothCurve& self, const py::handle& x, double level, const std::string& kind,
             const py::handle& extrapolate) { return bandOf(self, x, extrapolate, level, kind); },
          py::arg("x"), py::arg("level") = 0.95, py::kw_only(), py::arg("kind") = "confidence",
          py::arg("extrapolate") = py::none(),
          "The band (lower, upper) of that level around the curve at x, or with "
          "kind='prediction' around a new observation of weight 1; for many series, each of "
          "the shape of the curve's call.");
  module.def("smooth", &smoothOf, py::arg("x"), py::arg("y"), py::arg("w") = py::none(),
             py::kw_only(), py::arg("lam") = py::none(), py::arg("df") = py::none(),
             py::arg("extrapolate") = py::none(), py::arg("axis") = 0,
             py::arg("skip_missing") = false, py::arg("threads") = py::none(),
             R"(The smoothing spline through the points: a SmoothCurve.

x: the points' x, one-dimensional, never decreasing (equal x are merged).
y: one series, or many along axis, as Curve takes them; each series is fitted alone.
w: the weights, one a point: of x's shape (for every series) or of y's.
lam: the lambda; df: the degrees of freedom to fit; neither: each series' lambda by GCV.
extrapolate: the rule beyond the points, as Curve's.
skip_missing: leave out of each series the points with a NaN or missing x, y or weight.
threads: the threads the series are fitted on (None: one a processor for many series, one
   for one; 0: one a processor).

Returns a SmoothCurve with lam, df, gcv, rss and merged (floats for one series, arrays of
the series' shape for many).)");

  module.def("read_points", &readPointsOf, py::arg("path"), py::arg("columns") = py::none(),
             py::arg("decimal_comma") = false, py::arg("sort") = false,
             py::arg("skip_missing") = false, py::arg("threads") = py::none(),
             py::arg("equal_x") = false, py::arg("header") = py::none(),
             py::arg("separator") = py::none(), py::kw_only(), py::arg("time") = false,
             py::arg("missing") = py::none(), py::arg("weights") = py::none(),
             py::arg("slopes") = py::none(), py::arg("group") = py::none(),
             py::arg("time_format") = py::none(),
             R"(The points of a file, read by the program's rules: the arrays (x, y).

path: a str, bytes or os.PathLike.
columns: the fields (x, y), numbers from 1 or names from the header, as --columns.
decimal_comma, sort, skip_missing: as --decimal-comma, --sort and --skip-missing.
threads: the threads a large file is parsed on.
equal_x: take an x equal to the one before, for ties= or smooth to merge.
header: True or False, as --header or --no-header; None to let the first line say.
separator: "comma", "semicolon", "tab" or "blanks", as --separator.
time: x is a date or a time, made seconds since 1970, as --time.
missing: texts that mark a missing value besides the usual ones, as --missing.
weights, slopes: the field (a number from 1 or a name) of each point's weight or slope, as
   --weights and --slopes; then the arrays (x, y, w) or (x, y, dydx).
time_format: with time=True, the form of every x by strptime's fields ("%m/%d/%Y"), as
   --time-format.

Returns the arrays (x, y), or (x, y, w) or (x, y, dydx). Raises ValueError naming the file
and line, and OSError as open() does.)");
}
