// A curve as bytes and back (docs/library.md, "Curves as bytes"). Every number is written
// as its 64 bits, least significant byte first, by shifts, so that the form is the same on
// every processor; the last eight bytes are a 64-bit FNV-1a hash of all before them, so that
// a byte changed anywhere is found before the recipe is read. A reader takes exactly the
// form a writer writes: a reserved byte that is not 0, or a field a writer never writes
// (slopes for a kind of ends without them), is refused as a corruption is.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/floating_point.hpp"
#include "platform/resources.hpp"
#include "spline/build.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/curve.hpp"
#include "spline/interpolate.hpp"
#include "spline/kinds.hpp"
#include "spline/method.hpp"
#include "spline/methods.hpp"
#include "spline/names.hpp"
#include "spline/smoothing.hpp"

namespace spline {
namespace {

constexpr std::size_t kMagicSize = 8;
constexpr char kMagic[kMagicSize + 1] = "SPLCURVE";
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 40;  // magic to the point count
constexpr std::size_t kChecksumSize = 8;
constexpr std::size_t kFitSize = 40;  // lambda, degrees of freedom, gcv, rss, merged

// What the coefficients of the bytes' curve come from.
enum class Recipe : std::uint8_t {
  method = 0,  // the points and the method: rebuilt as the method makes them
  fitted = 1,  // a smoothing fit's curve: the points and the coefficients, as they are
  fit = 2,     // a smoothing fit: as fitted, and the fit's numbers after the coefficients
};

// FNV-1a, 64 bits: offset basis 14695981039346656037, prime 1099511628211.
std::uint64_t checksum(std::span<const std::byte> bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::byte b : bytes) {
    hash = (hash ^ static_cast<std::uint64_t>(b)) * 1099511628211ULL;
  }
  return hash;
}

class Writer {
 public:
  void byte(std::uint8_t value) { bytes_.push_back(static_cast<std::byte>(value)); }
  void word(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
      byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
  }
  void number(double value) { word(std::bit_cast<std::uint64_t>(value), 8); }
  void reserve(std::size_t size) { bytes_.reserve(size); }
  std::vector<std::byte> finished() && {
    word(checksum(bytes_), 8);
    return std::move(bytes_);
  }

 private:
  std::vector<std::byte> bytes_;
};

// Reads the fields of bytes in turn; the caller has checked that they are there.
class Reader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::uint64_t word(int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<std::uint64_t>(bytes_[at_ + static_cast<std::size_t>(i)]) << (8 * i);
    }
    at_ += static_cast<std::size_t>(size);
    return value;
  }
  double number() { return std::bit_cast<double>(word(8)); }
  [[nodiscard]] std::size_t at() const { return at_; }

 private:
  std::span<const std::byte> bytes_;
  std::size_t at_ = 0;
};

// The bytes of a curve made by method through points, of coefficients, which are written
// when the recipe is not the method's, and of fit's numbers for Recipe::fit.
std::vector<std::byte> write(std::span<const Point> points, const Method& method,
                             const CubicSpline* coefficients, Recipe recipe,
                             const SmoothedCurve* fit) {
  const std::size_t n = points.size();
  const bool hermite = method.kind() == Method::Kind::hermite;
  const bool withCoefficients = recipe != Recipe::method && n > 0;
  Writer out;
  out.reserve(kHeaderSize + n * 16 + (hermite ? n * 8 : 0) + (withCoefficients ? (n - 1) * 32 : 0) +
              kFitSize + kChecksumSize);
  for (std::size_t i = 0; i < kMagicSize; ++i) {
    out.byte(static_cast<std::uint8_t>(kMagic[i]));
  }
  out.word(kVersion, 4);
  out.byte(static_cast<std::uint8_t>(recipe));
  out.byte(static_cast<std::uint8_t>(method.kind()));
  out.byte(static_cast<std::uint8_t>(method.ends().kind()));
  out.byte(0);
  out.number(method.ends().startSlope());
  out.number(method.ends().endSlope());
  out.word(n, 8);
  for (const Point& p : points) {
    out.number(p.x);
    out.number(p.y);
  }
  if (hermite) {
    for (const double s : method.slopes()) {
      out.number(s);
    }
  }
  if (withCoefficients) {
    for (const auto* array :
         {&coefficients->a, &coefficients->b, &coefficients->c, &coefficients->d}) {
      for (std::size_t k = 0; k + 1 < n; ++k) {
        out.number((*array)[k]);
      }
    }
  }
  if (recipe == Recipe::fit) {
    out.number(fit->lambda);
    out.number(fit->degreesOfFreedom);
    out.number(fit->gcv);
    out.number(fit->rss);
    out.word(fit->merged, 8);
  }
  return std::move(out).finished();
}

std::string sizeText(std::size_t size) { return std::to_string(size); }

// The first byte at fault when the curve of the bytes refuses what they give, index being the
// refusal's: the point named, or the count of points where there are too few. The points are
// judged before the slopes (detail::checkPoints), so that once every x and y is finite and
// increasing and there are enough points, a clamped slope or a hermite slope that is not
// finite is the fault, at its own field.
std::size_t refusedAt(std::span<const Point> points, std::span<const double> slopes,
                      const Method& method, double startSlope, double endSlope, std::size_t index) {
  const std::size_t count = points.size();
  bool pointsTaken = count >= static_cast<std::size_t>(minPointCount(method));
  for (std::size_t i = 0; i < count && pointsTaken; ++i) {
    pointsTaken = std::isfinite(points[i].x) && std::isfinite(points[i].y) &&
                  (i == 0 || points[i].x > points[i - 1].x);
  }
  if (pointsTaken && method.ends().kind() == Ends::Kind::clamped) {
    if (!std::isfinite(startSlope)) {
      return 16;
    }
    if (!std::isfinite(endSlope)) {
      return 24;
    }
  }
  if (pointsTaken && index < slopes.size() && !std::isfinite(slopes[index])) {
    return kHeaderSize + 16 * count + 8 * index;
  }
  return kHeaderSize + 16 * std::min(index, count);
}

}  // namespace

InvalidBytes::~InvalidBytes() = default;

std::vector<std::byte> Curve::bytesOf(const SmoothedCurve* fit) const {
  const Recipe recipe = fit != nullptr ? Recipe::fit : fitted_ ? Recipe::fitted : Recipe::method;
  return write(points_, method_, coefficients_.get(), recipe, fit);
}

std::vector<std::byte> Curve::toBytes() const { return bytesOf(nullptr); }

Curve Curve::fromBytesOf(std::span<const std::byte> bytes, SmoothedCurve* fit, const char* who) {
  const platform::IeeeModes modes;  // the rebuild in IEEE's modes (platform/floating_point.hpp)
  const std::string prefix = std::string(who) + ": ";
  const auto refuse = [&](const std::string& reason, std::size_t offset) {
    throw InvalidBytes(prefix + reason, offset);
  };
  const auto endsBefore = [&](std::size_t needed, const std::string& what) {
    refuse("the bytes end after " + sizeText(bytes.size()) + ", before the " + sizeText(needed) +
               " " + what,
           bytes.size());
  };
  // The magic first, as far as there are bytes, so that bytes of something else are named so.
  for (std::size_t i = 0; i < kMagicSize && i < bytes.size(); ++i) {
    if (bytes[i] != static_cast<std::byte>(kMagic[i])) {
      refuse("these are not the bytes of a curve (they do not begin with \"SPLCURVE\")", i);
    }
  }
  if (bytes.size() >= kMagicSize + 4) {
    Reader version(bytes.subspan(kMagicSize));
    if (const std::uint64_t v = version.word(4); v != kVersion) {
      refuse("the bytes are of version " + std::to_string(v) + ", and this library reads " +
                 std::to_string(kVersion),
             kMagicSize);
    }
  }
  if (bytes.size() < kHeaderSize + kChecksumSize) {
    endsBefore(kHeaderSize + kChecksumSize, "of the smallest curve's bytes");
  }
  Reader in(bytes);
  in.word(static_cast<int>(kMagicSize) / 2);
  in.word(static_cast<int>(kMagicSize) / 2);
  in.word(4);  // the version, read above
  const auto recipeByte = in.word(1);
  const auto methodByte = in.word(1);
  const auto endsByte = in.word(1);
  const auto reserved = in.word(1);
  const double startSlope = in.number();
  const double endSlope = in.number();
  const std::uint64_t n = in.word(8);
  if (recipeByte > static_cast<std::uint64_t>(Recipe::fit)) {
    refuse("the recipe " + std::to_string(recipeByte) + " is none of this library's", 12);
  }
  if (methodByte >= detail::methodKinds().size()) {
    refuse("the method " + std::to_string(methodByte) + " is none of this library's", 13);
  }
  const auto recipe = static_cast<Recipe>(recipeByte);
  const auto methodKind = static_cast<Method::Kind>(methodByte);
  // The size the header says, counted in points so that no product overflows; then the
  // checksum, so that a changed byte is named as such before any other field is judged.
  const bool hermite = methodKind == Method::Kind::hermite;
  const std::size_t pointBytes =
      std::size_t{16} + (hermite ? 8U : 0U) + (recipe != Recipe::method ? 32U : 0U);
  const std::size_t fixed = kHeaderSize + (recipe == Recipe::fit ? kFitSize : 0) + kChecksumSize;
  if (bytes.size() < fixed) {
    endsBefore(fixed, "that a curve of its recipe takes at the least");
  }
  if (n > (std::numeric_limits<std::size_t>::max() - fixed) / pointBytes) {
    refuse("the header gives " + std::to_string(n) + " points, more than any bytes can hold", 32);
  }
  const auto count = static_cast<std::size_t>(n);
  const std::size_t expected =
      fixed + count * pointBytes - (recipe != Recipe::method && count > 0 ? 32 : 0);
  if (bytes.size() < expected) {
    endsBefore(expected, "that the header gives");
  }
  if (bytes.size() > expected) {
    refuse(sizeText(bytes.size() - expected) + " bytes follow the " + sizeText(expected) +
               " of the curve",
           expected);
  }
  const std::span<const std::byte> body = bytes.first(bytes.size() - kChecksumSize);
  if (Reader(bytes.subspan(body.size())).word(8) != checksum(body)) {
    refuse("the checksum of the bytes differs: a byte was changed", body.size());
  }
  if (fit != nullptr && recipe != Recipe::fit) {
    refuse("the bytes are of a curve, not of a smoothing fit", 12);
  }
  if (endsByte >= detail::endsKinds().size()) {
    refuse("the ends " + std::to_string(endsByte) + " are none of this library's", 14);
  }
  if (reserved != 0) {
    refuse("the reserved byte is " + std::to_string(reserved) + ", not 0", 15);
  }
  const auto endsKind = static_cast<Ends::Kind>(endsByte);
  const bool clamped = endsKind == Ends::Kind::clamped;
  const bool spline = methodKind == Method::Kind::spline;
  if (!spline && endsKind != Ends::Kind::straightLast) {
    refuse("the method " + std::string(nameOf(methodKind)) + " has no ends to choose, and the " +
               "bytes give " + std::string(nameOf(endsKind)),
           14);
  }
  if (!clamped && (std::bit_cast<std::uint64_t>(startSlope) != 0 ||
                   std::bit_cast<std::uint64_t>(endSlope) != 0)) {
    refuse("the ends " + std::string(nameOf(endsKind)) + " have no slopes, and the bytes give some",
           16);
  }
  if (recipe != Recipe::method && !(spline && endsKind == Ends::Kind::natural)) {
    refuse("a smoothing fit's curve is a spline with natural ends, and the bytes give " +
               std::string(nameOf(methodKind)) +
               (spline ? " with ends " + std::string(nameOf(endsKind)) : std::string()),
           13);
  }
  std::vector<Point> points(count);
  for (Point& p : points) {
    p.x = in.number();
    p.y = in.number();
  }
  std::vector<double> slopes(hermite ? count : 0);
  for (double& s : slopes) {
    s = in.number();
  }
  const Ends ends = clamped ? Ends::clamped(startSlope, endSlope) : endsOf(endsKind, {});
  Method method = methodOf(methodKind, ends, slopes);
  std::unique_ptr<CubicSpline> coefficients;
  try {
    if (count > 0) {
      detail::checkPoints(points, method);
    }
    if (recipe == Recipe::method) {
      if (count > 0) {
        // The points are the curve's knots already (nearest's own among them): solved as
        // the constructor solves them, on the calling thread.
        coefficients = detail::solveCurve(points, method, Solver::tridiagonal, kSamplesPerSegment,
                                          platform::Resources());
      }
    } else if (count > 0) {
      coefficients = std::make_unique<CubicSpline>(static_cast<int>(count));
      for (auto* array : {&coefficients->a, &coefficients->b, &coefficients->c, &coefficients->d}) {
        for (std::size_t k = 0; k + 1 < count; ++k) {
          const std::size_t offset = in.at();
          (*array)[k] = in.number();
          if (!std::isfinite((*array)[k])) {
            refuse("the coefficient at " + sizeText(offset) + " is not a finite number", offset);
          }
        }
      }
      detail::refuseNonFinite(*coefficients, points, kSamplesPerSegment, platform::Resources());
    }
  } catch (const InvalidPoints& refusal) {
    refuse(std::string("the curve of the bytes is refused: ") + refusal.what(),
           refusedAt(points, slopes, method, startSlope, endSlope, refusal.index()));
  }
  if (fit != nullptr) {
    const std::size_t lambdaAt = in.at();
    fit->lambda = in.number();
    fit->degreesOfFreedom = in.number();
    fit->gcv = in.number();
    fit->rss = in.number();
    fit->merged = static_cast<std::size_t>(in.word(8));
    if (!(fit->lambda >= 0.0 && std::isfinite(fit->lambda))) {
      refuse("the fit's lambda is not a finite number at least 0", lambdaAt);
    }
  }
  return {std::move(points), std::move(coefficients), std::move(method), recipe != Recipe::method};
}

Curve Curve::fromBytes(std::span<const std::byte> bytes) {
  return fromBytesOf(bytes, nullptr, "spline::Curve::fromBytes");
}

std::vector<std::byte> toBytes(const SmoothedCurve& fit) { return fit.curve.bytesOf(&fit); }

SmoothedCurve smoothedFromBytes(std::span<const std::byte> bytes) {
  // A curve with no points, for the bytes' to replace.
  SmoothedCurve fit{Curve({}, nullptr, Method::spline(Ends::natural()), true),
                    0.0,
                    0.0,
                    0.0,
                    0.0,
                    0,
                    0.0,
                    0.0,
                    {},
                    {},
                    nullptr};
  fit.curve = Curve::fromBytesOf(bytes, &fit, "spline::smoothedFromBytes");
  return fit;
}

}  // namespace spline
