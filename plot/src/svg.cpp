#include "spline/svg.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/escape.hpp"
#include "platform/floating_point.hpp"
#include "platform/number_format.hpp"

namespace spline {
namespace {

// The margins around the plot area, in pixels: room for the title above, the y labels on
// the left, the x labels below.
constexpr int kLeft = 80;
constexpr int kRight = 24;
constexpr int kTop = 44;
constexpr int kBottom = 56;
// The text's sizes in pixels: the labels' and legend's, the title's.
constexpr double kFontSize = 12.0;
constexpr double kTitleSize = 15.0;
// Room left of the y labels for the y axis's title, turned upright, and a gap.
constexpr int kYTitleRoom = 34;
// The pixels between the frame and the least and greatest x drawn, so that no point's mark
// is cut by the frame.
constexpr double kInset = 10.0;
// The least gap between two tick labels, in pixels.
constexpr double kLabelGap = 8.0;
// The residuals' panel: its least height, and the gap between it and the plot above.
constexpr int kLeastPanel = 60;
constexpr int kPanelGap = 14;
// Beyond this many segments (or markers of one kind) per pixel column, the curve is drawn
// by columns (and the markers are left out).
constexpr int kPerColumn = 4;
// The samples of the curve beyond its points that set the y axis's range there.
constexpr int kBeyondSamples = 256;

// The colours: distinct hues, so that a picture's reader (or a check of its rendering) tells
// the curve, the points and each kind of marker apart.
constexpr std::string_view kCurveColour = "#1f5fbf";
constexpr std::string_view kPointColour = "#d62728";
constexpr std::string_view kAtColour = "#2ca02c";
constexpr std::string_view kRootColour = "#9467bd";
constexpr std::string_view kExtremumColour = "#ff7f0e";
// The colours of a picture's further curves (and bands, and sets of points after the
// first), in turn: none of them a marker's.
constexpr std::array<std::string_view, 8> kLayerColours{
    kCurveColour, "#d55e00", "#009e73", "#cc79a7", "#56b4e9", "#e69f00", "#000000", "#8c564b"};

std::string layerColour(const std::string& given, std::size_t index) {
  return given.empty() ? std::string(kLayerColours[index % kLayerColours.size()]) : given;
}

constexpr double kLn2 = 0.6931471805599453094;
constexpr double kLn10 = 2.3025850929940456840;

// The base-ten logarithm of a positive finite x, by arithmetic alone (no C library
// function, whose last bits vary between systems): x = m 2^e with m within [0.707, 1.414),
// ln m = 2 atanh(s) for s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^31 (the rest
// below 1e-24), then (e ln 2 + ln m) / ln 10. Within a few units of the last place.
double log10Of(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m within [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double sum = 0.0;
  for (int k = 31; k >= 1; k -= 2) {
    sum = sum * s2 + 1.0 / k;
  }
  return (e * kLn2 + 2.0 * s * sum) / kLn10;
}

// 10^t by arithmetic alone: e^(t ln 10) = 2^n e^r with n the whole number nearest to
// t ln 10 / ln 2 and |r| <= ln 2 / 2, e^r by its series to r^24, 2^n exactly (ldexp).
double pow10Of(double t) {
  const double u = t * kLn10;
  const double n = std::round(u / kLn2);
  const double r = u - n * kLn2;
  double sum = 1.0;
  for (int k = 24; k >= 1; --k) {
    sum = 1.0 + sum * (r / k);
  }
  return std::ldexp(sum, static_cast<int>(n));
}

// The axes' map from the curve's (x, y) to the picture's pixels: affine, or affine in the
// logarithm of a log axis's values. xLow, xHigh, yLow and yHigh are the axes' ends as mapped
// (their logarithms on a log axis).
struct Map {
  double xLow = 0.0;
  double xHigh = 1.0;
  double yLow = 0.0;
  double yHigh = 1.0;
  double left = 0.0;
  double top = 0.0;
  double width = 1.0;
  double height = 1.0;
  bool logX = false;
  bool logY = false;

  // left + (x - xLow) * (width / (xHigh - xLow)), in that order (x its log on a log axis).
  [[nodiscard]] double px(double x) const { return pxOf(logX ? log10Of(x) : x); }
  // top + (yHigh - y) * (height / (yHigh - yLow)), in that order.
  [[nodiscard]] double py(double y) const { return pyOf(logY ? log10Of(y) : y); }
  // The same for a value already mapped to its logarithm on a log axis.
  [[nodiscard]] double pxOf(double s) const { return left + (s - xLow) * (width / (xHigh - xLow)); }
  [[nodiscard]] double pyOf(double t) const {
    return top + (yHigh - t) * (height / (yHigh - yLow));
  }
  // The x at pixel column j's left side: xLow + j * ((xHigh - xLow) / width).
  [[nodiscard]] double columnX(int j) const {
    const double s = xLow + j * ((xHigh - xLow) / width);
    return logX ? pow10Of(s) : s;
  }
  // The axes' ends as values.
  [[nodiscard]] double xLowValue() const { return logX ? pow10Of(xLow) : xLow; }
  [[nodiscard]] double xHighValue() const { return logX ? pow10Of(xHigh) : xHigh; }
  [[nodiscard]] double yLowValue() const { return logY ? pow10Of(yLow) : yLow; }
  [[nodiscard]] double yHighValue() const { return logY ? pow10Of(yHigh) : yHigh; }
};

// The farthest a coordinate is written from the picture's origin, in pixels. Every mark and
// every point of the curve is within the plot, and a Bezier control point within a few of
// its heights; only a curve whose values come near the end of the double range has a
// control point beyond, where its map overflows, and that is written at this bound.
constexpr double kFarthest = 1e9;

// A pixel coordinate with two decimals, whatever the locale, within kFarthest. Throws
// std::invalid_argument for NaN, which no map of finite ranges gives for finite values.
void appendFixed(std::string& out, double value) {
  if (std::isnan(value)) {
    throw std::invalid_argument("spline::writeSvg: a coordinate of the picture is not a number");
  }
  // -1000000000.00: 14 characters.
  std::array<char, 24> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(),
                    std::clamp(value, -kFarthest, kFarthest), std::chars_format::fixed, 2);
  if (error != std::errc{}) {
    throw std::logic_error("spline::writeSvg: a coordinate does not fit its room");
  }
  out.append(text.data(), end);
}

void appendPoint(std::string& out, const Map& map, double x, double y) {
  appendFixed(out, map.px(x));
  out += ',';
  appendFixed(out, map.py(y));
}

// A dot of the radius at each point, placed by the map.
void appendDots(std::string& out, const Map& map, std::span<const Point> points,
                const std::string& radius) {
  for (const Point& p : points) {
    out += "<circle cx=\"";
    appendFixed(out, map.px(p.x));
    out += "\" cy=\"";
    appendFixed(out, map.py(p.y));
    out += "\" r=\"" + radius + "\"/>\n";
  }
}

// The length of the UTF-8 sequence that starts text, or 0 when it starts none (a byte that
// cannot lead, an overlong form, a surrogate, beyond U+10FFFF, or cut short).
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  unsigned low = 0x80;  // the second byte's bounds, narrower after some leads
  unsigned high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : low;
    high = lead == 0xed ? 0x9f : high;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : low;
    high = lead == 0xf4 ? 0x8f : high;
  }
  if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) {
      return 0;
    }
  }
  return length;
}

// Text as XML character data: &, <, > and " as entities, and a byte that is no character of
// XML in UTF-8 (a control character, or not part of a UTF-8 sequence) as the text \xNN, as
// the program's messages write it, so that the picture always parses.
std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::size_t length = utf8Length(text.substr(i));
      if (length > 0) {
        out += text.substr(i, length);
        i += length;
        continue;
      }
    }
    ++i;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7f) {
          platform::appendByteEscape(out, byte);
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The width of a character, in ems, of a sans-serif font, somewhat more than DejaVu Sans's
// (the widest of the usual ones): 0.64 for most, 0.8 for a capital, 1 for the widest
// letters (M, W, m, w), @ and %, and for a character beyond U+07FF (three bytes and more in
// UTF-8: the scripts of East Asia, whose characters are an em wide). c is the character's
// first byte.
double characterWidth(unsigned char c) {
  if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%' || c >= 0xe0) {
    return 1.0;
  }
  return c >= 'A' && c <= 'Z' ? 0.8 : 0.64;
}

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xc0U) != 0x80U; }

// The width of text in a sans-serif font of size pixels: of its widest line.
double textWidth(std::string_view text, double size) {
  double widest = 0.0;
  double line = 0.0;
  for (const char c : text) {
    if (c == '\n') {
      widest = std::max(widest, line);
      line = 0.0;
    } else if (startsCharacter(c)) {
      line += characterWidth(static_cast<unsigned char>(c));
    }
  }
  return size * std::max(widest, line);
}

// Text cut to fit room pixels at size, with an ellipsis where cut (at a character's start).
std::string fitted(std::string_view text, double size, double room) {
  if (textWidth(text, size) <= room) {
    return std::string(text);
  }
  // The characters that fit with the ellipsis, an em wide, after them.
  double width = size;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if (startsCharacter(text[end])) {
      width += size * characterWidth(static_cast<unsigned char>(text[end]));
      if (width > room) {
        break;
      }
    }
  }
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string gText(double value) {
  std::string text;
  platform::appendG(text, value);
  return text;
}

// The least nice step, 1, 2 or 5 times a power of ten, at least raw, found by multiplying
// and dividing by ten (no logarithm); NaN for a raw that is not a normal double, where the
// powers of ten would not reach it (zero, subnormal) or would pass the largest double.
double niceAbove(double raw) {
  if (!(raw >= std::numeric_limits<double>::min() &&
        raw <= std::numeric_limits<double>::max() / 10.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  double power = 1.0;
  while (power > raw) {
    power /= 10.0;
  }
  while (power * 10.0 <= raw) {
    power *= 10.0;
  }
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) {
      return factor * power;
    }
  }
  return 10.0 * power;
}

// A nice step for ticks over span, about count of them.
double niceStep(double span, int count) { return niceAbove(span / count); }

// Ticks are k times their step for a whole k; beyond 2^53 the whole numbers are not all
// doubles, and k * step would not step on.
constexpr double kWholeLimit = 0x1p53;

// The multiples of a nice step within [low, high], about count of them, at most
// kMostTicks. Where values this large make the step's multiples too fine to tell apart (an
// axis a few units of the last place wide), the step is the least nice one whose multiples
// have a k below 2^52; then the axis has few ticks, or none.
constexpr std::size_t kMostTicks = 64;

std::vector<double> ticks(double low, double high, int count) {
  double step = niceStep(high - low, count);
  const double largest = std::max(std::abs(low), std::abs(high));
  if (!(largest / step < kWholeLimit)) {
    step = std::max(step, niceAbove(largest * 0x1p-52));
  }
  std::vector<double> values;
  if (!(step > 0.0 && largest / step < kWholeLimit)) {
    return values;
  }
  for (auto k = static_cast<std::int64_t>(std::ceil(low / step));
       static_cast<double>(k) * step <= high && values.size() < kMostTicks; ++k) {
    const double value = static_cast<double>(k) * step;
    values.push_back(value == 0.0 ? 0.0 : value);
  }
  return values;
}

// The least and greatest of values seen.
struct Range {
  double low = 0.0;
  double high = 0.0;
  bool empty = true;

  void add(double y) {
    if (!std::isfinite(y)) {
      return;
    }
    if (empty) {
      low = high = y;
      empty = false;
    }
    low = std::min(low, y);
    high = std::max(high, y);
  }
};

// Whether [low, high] maps onto pixels pixels: a span that is positive and finite, and a
// scale, pixels over the span, that is finite too (so that every value within it maps to a
// pixel within the plot).
bool mappable(double low, double high, int pixels) {
  const double span = high - low;
  return span > 0.0 && span <= std::numeric_limits<double>::max() &&
         pixels / span <= std::numeric_limits<double>::max();
}

// Whether the ticks of [low, high], about count of them, are at their nice step: not so fine
// against the values that k * step passes 2^53 (see ticks).
bool finelyTicked(double low, double high, int count) {
  return std::max(std::abs(low), std::abs(high)) / niceStep(high - low, count) < kWholeLimit;
}

// The range of an axis of pixels pixels for a constant value: a tenth of it to spare on
// each side (1 about zero), within the doubles; 1 on each side where a tenth is too little
// to map (a value among the least doubles).
std::pair<double, double> aroundValue(double value, int pixels) {
  const double spare = value == 0.0 ? 1.0 : std::abs(value) / 10.0;
  const double low = std::max(-std::numeric_limits<double>::max(), value - spare);
  const double high = std::min(std::numeric_limits<double>::max(), value + spare);
  if (mappable(low, high, pixels)) {
    return {low, high};
  }
  return {value - 1.0, value + 1.0};
}

// The Bezier curve from where the path is to p3 with the control points p1 and p2; the line
// to p3 when a control point's y is beyond the doubles (on a curve whose values come near
// the end of the double range), which no picture could place.
void appendBezier(std::string& out, const Map& map, Point p1, Point p2, Point p3) {
  if (!std::isfinite(p1.y) || !std::isfinite(p2.y)) {
    out += " L";
    appendPoint(out, map, p3.x, p3.y);
    return;
  }
  out += " C";
  appendPoint(out, map, p1.x, p1.y);
  out += ' ';
  appendPoint(out, map, p2.x, p2.y);
  out += ' ';
  appendPoint(out, map, p3.x, p3.y);
}

// A piece of the curve drawn as the Bezier curve of a cubic given by its values and slopes
// at both ends: P1 = (u + h / 3, yu + (su h) / 3) and P2 = (u + 2 (h / 3), yv - (sv h) / 3),
// which are item for item the control points of the header's formulas for the same cubic.
void appendHermiteBezier(std::string& out, const Map& map, double u, double yu, double su, double v,
                         double yv, double sv) {
  const double h = v - u;
  appendBezier(out, map, {u + h / 3.0, yu + (su * h) / 3.0},
               {u + 2.0 * (h / 3.0), yv - (sv * h) / 3.0}, {v, yv});
}

// The picture's own curve, the first of the layers'; refused when there is none.
const Curve& firstCurve(const SvgLayers& layers) {
  if (layers.curves.empty() || layers.curves.front().curve == nullptr) {
    throw std::invalid_argument("spline::writeSvg: a picture without a curve");
  }
  return *layers.curves.front().curve;
}

// The Bezier curve of the cubic with values t0, t1 and slopes m0, m1 (dt/ds) at s0 and s1,
// in the map's mapped units (the logarithms of a log axis's values).
void appendMappedHermite(std::string& out, const Map& map, double s0, double t0, double m0,
                         double s1, double t1, double m1) {
  const double h = s1 - s0;
  out += " C";
  appendFixed(out, map.pxOf(s0 + h / 3.0));
  out += ',';
  appendFixed(out, map.pyOf(t0 + (m0 * h) / 3.0));
  out += ' ';
  appendFixed(out, map.pxOf(s0 + 2.0 * (h / 3.0)));
  out += ',';
  appendFixed(out, map.pyOf(t1 - (m1 * h) / 3.0));
  out += ' ';
  appendFixed(out, map.pxOf(s1));
  out += ',';
  appendFixed(out, map.pyOf(t1));
}

// The most pixels a piece of a curve on a log axis spans: its cubic in the logarithms is
// the curve's own within a small part of a pixel over this width.
constexpr double kLogPiecePixels = 6.0;
// How far, in pixels, a piece's cubic may stray from the logarithm of the curve at a
// quarter, the middle and three quarters of the piece, and how often a piece that strays
// further is halved; a piece still straying then (the logarithm of a curve that comes near
// 0 turns ever more sharply there) is drawn as the line between its ends, which is as
// narrow as a 2^-12th of a piece.
constexpr double kLogStray = 0.1;
constexpr int kLogHalvings = 12;

// The value at u of the cubic with values t0, t1 and slopes m0, m1 at 0 and h (Hermite's
// basis).
double hermiteAt(double u, double h, double t0, double m0, double t1, double m1) {
  const double v = 1.0 - u;
  return (v * v * (1.0 + 2.0 * u)) * t0 + (v * v * u) * (h * m0) + (u * u * (3.0 - 2.0 * u)) * t1 -
         (u * u * v) * (h * m1);
}

// A curve from u to v on a map with a log axis, whose curve there is no cubic: pieces at
// most kLogPiecePixels wide, even in the mapped x, each the Bezier curve of the cubic of the
// mapped values and slopes at its ends (the slope of log10 y is y' / (y ln 10), against
// log10 x it is multiplied by x ln 10), halved where that cubic strays from the curve.
// valueSlope(x) is the curve's value and slope at x.
template <typename ValueSlope>
void appendLogPieces(std::string& out, const Map& map, double u, double v,
                     const ValueSlope& valueSlope) {
  using Mapped = std::array<double, 3>;
  const auto mapped = [&](double x) {
    const auto [y, dy] = valueSlope(x);
    double slope = dy;
    if (map.logY) {
      slope = slope / (y * kLn10);
    }
    if (map.logX) {
      slope = slope * (x * kLn10);
    }
    return Mapped{map.logX ? log10Of(x) : x, map.logY ? log10Of(y) : y, slope};
  };
  // The curve at s in the mapped x.
  const auto at = [&](double s) { return mapped(map.logX ? pow10Of(s) : s); };
  const auto piece = [&](const auto& self, const Mapped& from, const Mapped& to,
                         int halvings) -> void {
    const double h = to[0] - from[0];
    bool strays = false;
    std::array<Mapped, 3> inside{};
    for (std::size_t i = 0; i < inside.size(); ++i) {
      const double part = static_cast<double>(i + 1) / 4.0;
      inside[i] = at(from[0] + h * part);
      const double drawn = hermiteAt(part, h, from[1], from[2], to[1], to[2]);
      strays = strays || !(std::abs(map.pyOf(drawn) - map.pyOf(inside[i][1])) <= kLogStray);
    }
    if (!strays) {
      appendMappedHermite(out, map, from[0], from[1], from[2], to[0], to[1], to[2]);
    } else if (halvings == kLogHalvings) {
      out += " L";
      appendFixed(out, map.pxOf(to[0]));
      out += ',';
      appendFixed(out, map.pyOf(to[1]));
    } else {
      self(self, from, inside[1], halvings + 1);
      self(self, inside[1], to, halvings + 1);
    }
  };
  Mapped from = mapped(u);
  const Mapped last = mapped(v);
  const double pixels = std::abs(map.pxOf(last[0]) - map.pxOf(from[0]));
  const int count = static_cast<int>(std::clamp(std::ceil(pixels / kLogPiecePixels), 1.0, 4096.0));
  for (int i = 1; i <= count; ++i) {
    Mapped to = last;
    if (i < count) {
      to = at(from[0] + (last[0] - from[0]) / (count - i + 1));
    }
    piece(piece, from, to, 0);
    from = to;
  }
}

class Picture {
 public:
  Picture(const SvgLayers& layers, const SvgOptions& options)
      : layers_(layers), curve_(firstCurve(layers)), options_(options) {
    for (const SvgCurve& layer : layers.curves) {
      if (layer.curve == nullptr) {
        throw std::invalid_argument("spline::writeSvg: a curve of the picture is missing");
      }
      if (layer.curve->points().size() < 2) {
        throw std::invalid_argument(
            "spline::writeSvg: the curve has no points (it was moved from)");
      }
    }
    const Curve& curve = curve_;
    if (options.width < kLeft + kRight + 16 || options.height < kTop + kBottom + 16) {
      throw std::invalid_argument(
          "spline::writeSvg: a picture of " + std::to_string(options.width) + " by " +
          std::to_string(options.height) + " pixels is smaller than its margins");
    }
    // The extrema set the y axis's range, and the columns' values when drawn by columns.
    extrema_ = options.extremaFound.has_value() ? *options.extremaFound : curve.extrema();
    for (const double x : options.at) {
      atValues_.push_back({x, curve.value(x, options.extrapolate)});
      if (!std::isfinite(atValues_.back().y)) {
        throw std::invalid_argument("spline::writeSvg: the curve's value at the at value x = " +
                                    gText(x) + " is not finite");
      }
    }
    for (const SvgPointSet& set : layers.points) {
      refuseNonFinite("point", set.points);
    }
    refuseNonFinite("root", options.roots);
    for (const Extremum& turn : extrema_) {
      refuseNonFinite("maximum or minimum", Point{turn.x, turn.y});
    }
    refuseNonFinite("residual", options.residuals);
    if (!options.residuals.empty() &&
        options.height - kTop - kBottom < 2 * kLeastPanel + kPanelGap + 16) {
      throw std::invalid_argument("spline::writeSvg: a picture " + std::to_string(options.height) +
                                  " pixels high has no room for the residuals' panel");
    }
    for (const SvgBand& band : layers.bands) {
      if (band.low.size() != band.x.size() || band.high.size() != band.x.size()) {
        throw std::invalid_argument("spline::writeSvg: a band's x, low and high differ in length");
      }
      for (std::size_t i = 0; i < band.x.size(); ++i) {
        refuseNonFinite("band's bound", Point{band.x[i], band.low[i]});
        refuseNonFinite("band's bound", Point{band.x[i], band.high[i]});
      }
    }
    for (std::size_t i = 1; i < layers.curves.size(); ++i) {
      otherExtrema_.push_back(layers.curves[i].curve->extrema());
    }
    arrange(kLeft, kRight);
    // Room on the left for the widest y label and the y axis's title beside it.
    double widest = 0.0;
    for (const std::string& label : labelsOf(yTicks(), options.yLabel)) {
      widest = std::max(widest, textWidth(label, kFontSize));
    }
    for (const std::string& label : labelsOf(residualTicks(), options.yLabel)) {
      widest = std::max(widest, textWidth(label, kFontSize));
    }
    const int needed = static_cast<int>(std::ceil(widest)) + kYTitleRoom;
    if (needed > left_ && options.width - needed - kRight >= kLeft + kRight) {
      arrange(needed, kRight);
    }
    placeLegend();
  }

  std::string text() const {
    std::string out;
    head(out);
    axes(out);
    out += "<g clip-path=\"url(#plot-area)\">\n";
    for (std::size_t i = 0; i < layers_.bands.size(); ++i) {
      band(out, i);
    }
    out += "</g>\n";
    notes(out);
    // The points within both ranges, and so whole inside the frame: data beneath the curves.
    pointSets(out, false);
    out += "<g clip-path=\"url(#plot-area)\">\n";
    for (std::size_t i = 0; i < layers_.curves.size(); ++i) {
      const Curve& curve = *layers_.curves[i].curve;
      const std::string id = i == 0 ? "curve" : "curve-" + std::to_string(i + 1);
      const std::string colour = layerColour(layers_.curves[i].colour, i);
      if (drawnByColumns(curve)) {
        columns(out, curve, i == 0 ? extrema_ : otherExtrema_[i - 1], id, colour);
      } else {
        segments(out, curve, id, colour);
      }
      if (i == 0) {
        beyond(out);
      }
    }
    out += "</g>\n";
    // The points the curves pass through and the marks within both ranges, over the curves.
    pointSets(out, true);
    markers(out);
    residualPanel(out);
    legend(out);
    out += "</svg>\n";
    return out;
  }

 private:
  // Throws std::invalid_argument for a mark, of kind what, that is not finite.
  static void refuseNonFinite(std::string_view what, const Point& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      throw std::invalid_argument("spline::writeSvg: a " + std::string(what) +
                                  " to mark that is not finite: (" + gText(p.x) + ", " +
                                  gText(p.y) + ")");
    }
  }
  static void refuseNonFinite(std::string_view what, std::span<const Point> marks) {
    for (const Point& p : marks) {
      refuseNonFinite(what, p);
    }
  }
  [[nodiscard]] bool tooMany(std::size_t count) const {
    return count > static_cast<std::size_t>(kPerColumn) * static_cast<std::size_t>(plotWidth_);
  }
  [[nodiscard]] bool drawnByColumns(const Curve& curve) const {
    return curve.segmentCount() >
           static_cast<std::size_t>(kPerColumn) * static_cast<std::size_t>(plotWidth_);
  }
  // Whether the point set is drawn: none are when the picture's curve is drawn by columns.
  [[nodiscard]] bool marks(const SvgPointSet& set) const {
    return !byColumns_ && !tooMany(set.points.size());
  }
  [[nodiscard]] std::string pointColour(std::size_t index) const {
    const std::string& given = layers_.points[index].colour;
    if (!given.empty()) {
      return given;
    }
    return index == 0 ? std::string(kPointColour) : layerColour(given, index);
  }
  [[nodiscard]] std::string bandColour(std::size_t index) const {
    const std::string& given = layers_.bands[index].colour;
    if (!given.empty()) {
      return given;
    }
    return index < layers_.curves.size() ? layerColour(layers_.curves[index].colour, index)
                                         : layerColour(given, index);
  }
  [[nodiscard]] bool drawsExtrema() const { return options_.extrema && !tooMany(extrema_.size()); }
  [[nodiscard]] bool extends() const {
    return options_.extrapolate.kind() != Extrapolate::Kind::refuse &&
           (xLow_ < curve_.xMin() || xHigh_ > curve_.xMax());
  }

  // The margins, the plot area's size and the map, for a left and right margin.
  void arrange(int left, int right) {
    left_ = left;
    right_ = right;
    plotWidth_ = options_.width - left - right;
    plotHeight_ = options_.height - kTop - kBottom;
    if (!options_.residuals.empty()) {
      // The residuals' panel below the plot: a little over a quarter of the height.
      panelHeight_ = std::max(kLeastPanel, plotHeight_ * 2 / 7);
      plotHeight_ -= panelHeight_ + kPanelGap;
    }
    byColumns_ = drawnByColumns(curve_);
    setMap();
  }

  // The axes' ranges: x over the points and, beyond them, the at values and roots; y over
  // every value drawn, with a twentieth of its span to spare on each side. A range too narrow
  // to map (x or y within the least doubles, or y a few units of its last place wide, equal
  // values but for their rounding) is drawn as a constant's: a tenth of the value to spare on
  // each side, 1 about zero. A range wider than the largest double is refused.
  void setMap() {
    xLow_ = curve_.xMin();
    xHigh_ = curve_.xMax();
    for (const SvgCurve& layer : layers_.curves) {
      xLow_ = std::min(xLow_, layer.curve->xMin());
      xHigh_ = std::max(xHigh_, layer.curve->xMax());
    }
    for (const SvgPointSet& set : layers_.points) {
      for (const Point& p : set.points) {
        xLow_ = std::min(xLow_, p.x);
        xHigh_ = std::max(xHigh_, p.x);
      }
    }
    for (const SvgBand& band : layers_.bands) {
      for (const double x : band.x) {
        xLow_ = std::min(xLow_, x);
        xHigh_ = std::max(xHigh_, x);
      }
    }
    for (const Point& p : atValues_) {
      xLow_ = std::min(xLow_, p.x);
      xHigh_ = std::max(xHigh_, p.x);
    }
    for (const Point& p : options_.roots) {
      xLow_ = std::min(xLow_, p.x);
      xHigh_ = std::max(xHigh_, p.x);
    }
    refuseWide("x", xLow_, xHigh_);
    Range y;
    for (const Point& p : curve_.points()) {
      y.add(p.y);
    }
    // The curve's least and greatest values are at its points or where it turns.
    for (const Extremum& turn : extrema_) {
      y.add(turn.y);
    }
    for (std::size_t i = 1; i < layers_.curves.size(); ++i) {
      for (const Point& p : layers_.curves[i].curve->points()) {
        y.add(p.y);
      }
      for (const Extremum& turn : otherExtrema_[i - 1]) {
        y.add(turn.y);
      }
    }
    // Only the points drawn: a large curve's, drawn by columns, leave the y axis to the curve.
    for (const SvgPointSet& set : layers_.points) {
      for (const Point& p : set.points) {
        if (marks(set)) {
          y.add(p.y);
        }
      }
    }
    for (const SvgBand& band : layers_.bands) {
      for (std::size_t i = 0; i < band.x.size(); ++i) {
        y.add(band.low[i]);
        y.add(band.high[i]);
      }
    }
    for (const Point& p : atValues_) {
      y.add(p.y);
    }
    for (const Point& p : options_.roots) {
      y.add(p.y);
    }
    if (extends()) {
      for (const auto& [a, b] : beyondParts()) {
        for (int i = 0; i <= kBeyondSamples; ++i) {
          y.add(curve_.value(a + (b - a) * (i / double{kBeyondSamples}), options_.extrapolate));
        }
      }
    }
    refuseWide("y", y.low, y.high);
    if (options_.logX && !(xLow_ > 0.0)) {
      refuseLog("x", xLow_);
    }
    if (options_.logY && !(y.low > 0.0)) {
      refuseLog("y", y.low);
    }
    const auto [yLow, yHigh] = options_.logY ? logRange(y.low, y.high) : yRange(y);
    const auto [xLow, xHigh] = xRange();
    // The inset at each side, unless the range is too near the doubles' ends to widen.
    // At least a double beyond each end: on an axis of values a few units of their last
    // place apart, the inset rounds away.
    const double inset = (xHigh - xLow) * (kInset / (plotWidth_ - 2.0 * kInset));
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double insetLow = std::min(xLow - inset, std::nextafter(xLow, -kInfinity));
    const double insetHigh = std::max(xHigh + inset, std::nextafter(xHigh, kInfinity));
    const bool widens = std::isfinite(insetLow) && std::isfinite(insetHigh) &&
                        mappable(insetLow, insetHigh, plotWidth_);
    double mapLow = widens ? insetLow : xLow;
    double mapHigh = widens ? insetHigh : xHigh;
    if (options_.logX) {
      std::tie(mapLow, mapHigh) = withinLogDoubles(mapLow, mapHigh, xLow, xHigh);
    }
    map_ = {mapLow,
            mapHigh,
            yLow,
            yHigh,
            static_cast<double>(left_),
            double{kTop},
            static_cast<double>(plotWidth_),
            static_cast<double>(plotHeight_),
            options_.logX,
            options_.logY};
    // The residuals' panel: the same x, and y symmetric about 0 over the largest residual
    // with a tenth to spare (1 for residuals all 0).
    double largest = 0.0;
    for (const Point& r : options_.residuals) {
      largest = std::max(largest, std::abs(r.y));
    }
    const double reach = largest > 0.0 ? largest * 1.1 : 1.0;
    residualMap_ = map_;
    residualMap_.logY = false;
    residualMap_.yLow = -reach;
    residualMap_.yHigh = reach;
    residualMap_.top = kTop + plotHeight_ + kPanelGap;
    residualMap_.height = panelHeight_;
  }

  [[nodiscard]] std::vector<double> residualTicks() const {
    if (options_.residuals.empty()) {
      return {};
    }
    return ticks(residualMap_.yLow, residualMap_.yHigh, std::max(2, panelHeight_ / 30 + 1));
  }

  // The residuals' panel: its frame, grid, a dashed line at 0 and the residuals' dots.
  void residualPanel(std::string& out) const {
    if (options_.residuals.empty()) {
      return;
    }
    const Map& r = residualMap_;
    const int top = kTop + plotHeight_ + kPanelGap;
    std::string grid;
    const std::vector<double> yTicks = residualTicks();
    const std::vector<std::string> yLabels = labelsOf(yTicks, options_.yLabel);
    for (std::size_t i = 0; i < yTicks.size(); ++i) {
      grid += " M" + std::to_string(left_) + ',';
      appendFixed(grid, r.py(yTicks[i]));
      grid += " H" + std::to_string(left_ + plotWidth_);
      out += "<text class=\"y-label\" x=\"" + std::to_string(left_ - 6) + "\" y=\"";
      appendFixed(out, r.py(yTicks[i]) + 4.0);
      out += "\" text-anchor=\"end\">" + escaped(yLabels[i]) + "</text>\n";
    }
    for (const SvgTick& tick : xTickSet()) {
      const double px = map_.px(tick.value);
      if (px >= left_ - 0.5 && px <= left_ + plotWidth_ + 0.5) {
        grid += " M";
        appendFixed(grid, px);
        grid += ',' + std::to_string(top) + " V" + std::to_string(top + panelHeight_);
      }
    }
    out +=
        "<path id=\"residual-grid\" d=\"" + grid + "\" stroke=\"#e4e4e4\" stroke-width=\"1\"/>\n";
    out += "<rect id=\"residual-frame\" x=\"" + std::to_string(left_) + "\" y=\"" +
           std::to_string(top) + "\" width=\"" + std::to_string(plotWidth_) + "\" height=\"" +
           std::to_string(panelHeight_) + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    out += "<path id=\"residual-zero\" d=\"M" + std::to_string(left_) + ',';
    appendFixed(out, r.py(0.0));
    out += " H" + std::to_string(left_ + plotWidth_) +
           "\" stroke=\"#666666\" stroke-dasharray=\"4,3\"/>\n";
    out += "<g id=\"residuals\" fill=\"" + std::string(kPointColour) + "\">\n";
    if (tooMany(options_.residuals.size())) {
      // Too many to mark each: every pixel column's stroke from its least to its greatest
      // residual, half a pixel beyond each so that a single one shows.
      std::vector<Range> columns(static_cast<std::size_t>(plotWidth_));
      for (const Point& p : options_.residuals) {
        const double column = std::clamp(std::floor(r.px(p.x) - left_), 0.0, plotWidth_ - 1.0);
        columns[static_cast<std::size_t>(column)].add(p.y);
      }
      std::string d;
      for (std::size_t j = 0; j < columns.size(); ++j) {
        if (!columns[j].empty) {
          d += " M";
          appendFixed(d, left_ + static_cast<double>(j) + 0.5);
          d += ',';
          appendFixed(d, r.py(columns[j].high) - 0.5);
          d += " V";
          appendFixed(d, r.py(columns[j].low) + 0.5);
        }
      }
      out += "<path d=\"" + d + "\" stroke=\"" + std::string(kPointColour) +
             "\" stroke-width=\"1\"/>\n";
    } else {
      const std::string radius =
          options_.residuals.size() * 4 > static_cast<std::size_t>(plotWidth_) ? "1.5" : "2.5";
      appendDots(out, r, options_.residuals, radius);
    }
    out += "</g>\n";
    out += "<text id=\"residual-title\" transform=\"translate(18,";
    appendFixed(out, top + panelHeight_ / 2.0);
    out += ") rotate(-90)\" text-anchor=\"middle\">" +
           escaped(fitted(options_.residualTitle, kFontSize, panelHeight_)) + "</text>\n";
  }

  // A log axis's range, in logarithms, over values from low to high (above 0): a twentieth of
  // the span to spare on each side, a twentieth of a decade for a single value.
  static std::pair<double, double> logRange(double low, double high) {
    const double a = log10Of(low);
    const double b = log10Of(high);
    const double spare = b > a ? (b - a) / 20.0 : 0.05;
    return withinLogDoubles(a - spare, b + spare, a, b);
  }

  // A log axis's ends low and high, in logarithms, kept within those of the normal doubles
  // (10^-307 to 10^308) where what is spared beyond the values' own, a and b, would pass
  // them, and so become 0 or infinity.
  static std::pair<double, double> withinLogDoubles(double low, double high, double a, double b) {
    return {std::min(a, std::max(low, -307.0)), std::max(b, std::min(high, 308.0))};
  }

  // Throws std::invalid_argument for a log axis that would show value, at or below 0.
  static void refuseLog(std::string_view axis, double value) {
    throw std::invalid_argument("the picture's log " + std::string(axis) +
                                " axis has no place for " + gText(value) +
                                ": every value it shows must be above 0");
  }

  // The x axis's range: the least and greatest x, in logarithms on a log axis (a twentieth
  // of a decade on each side of a single x).
  [[nodiscard]] std::pair<double, double> xRange() const {
    if (options_.logX) {
      const double a = log10Of(xLow_);
      const double b = log10Of(xHigh_);
      return b > a ? std::pair{a, b} : std::pair{a - 0.05, b + 0.05};
    }
    double xLow = xLow_;
    double xHigh = xHigh_;
    if (!mappable(xLow, xHigh, plotWidth_)) {
      std::tie(xLow, xHigh) = aroundValue(xLow + (xHigh - xLow) / 2.0, plotWidth_);
    }
    return {xLow, xHigh};
  }

  [[nodiscard]] std::pair<double, double> yRange(const Range& y) const {
    double spare = (y.high - y.low) / 20.0;
    if (!(spare > 0.0)) {
      spare = y.high == 0.0 ? 1.0 : std::abs(y.high) / 10.0;
    }
    double yLow = y.low - spare;
    double yHigh = y.high + spare;
    if (!std::isfinite(yHigh - yLow)) {
      // A range over most of the doubles has no room to spare.
      yLow = y.low;
      yHigh = y.high;
    }
    if (!mappable(yLow, yHigh, plotHeight_) || !finelyTicked(yLow, yHigh, yTickCount())) {
      std::tie(yLow, yHigh) = aroundValue(y.low + (y.high - y.low) / 2.0, plotHeight_);
    }
    return {yLow, yHigh};
  }

  [[nodiscard]] int xTickCount() const { return plotWidth_ / 100 + 1; }
  [[nodiscard]] int yTickCount() const { return plotHeight_ / 60 + 1; }

  // Throws std::invalid_argument for an axis from low to high that no double spans.
  static void refuseWide(std::string_view axis, double low, double high) {
    if (!std::isfinite(high - low)) {
      throw std::invalid_argument("the picture's " + std::string(axis) + " axis would reach from " +
                                  gText(low) + " to " + gText(high) +
                                  ", further than the largest double");
    }
  }

  // The intervals beyond the points that the x axis reaches.
  [[nodiscard]] std::vector<std::pair<double, double>> beyondParts() const {
    std::vector<std::pair<double, double>> parts;
    if (xLow_ < curve_.xMin()) {
      parts.emplace_back(xLow_, curve_.xMin());
    }
    if (xHigh_ > curve_.xMax()) {
      parts.emplace_back(curve_.xMax(), xHigh_);
    }
    return parts;
  }

  // The labels of ticks at values: given's, or the report's %g form, unless that gives two
  // ticks one label (ticks a few units of their last place apart, or a small step along
  // large values), then of the %g forms of 7 to 17 digits that tell them apart, the one
  // whose longest label is the shortest (1600000020 rather than 1.60000002e+009), of the
  // fewest digits among those.
  static std::vector<std::string> labelsOf(const std::vector<double>& values,
                                           const std::function<std::string(double)>& given) {
    std::vector<std::string> labels;
    labels.reserve(values.size());
    for (const double value : values) {
      labels.push_back(given ? given(value) : gText(value));
    }
    if (given || std::adjacent_find(labels.begin(), labels.end()) == labels.end()) {
      return labels;
    }
    std::vector<std::string> best;
    std::size_t bestLongest = 0;
    for (int digits = platform::kDefaultPrecision + 1; digits <= platform::kMaxPrecision;
         ++digits) {
      std::size_t longest = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        std::array<char, platform::kMaxNumberChars> text{};
        labels[i].assign(text.data(), platform::formatG(text.data(), values[i], digits));
        longest = std::max(longest, labels[i].size());
      }
      if (std::adjacent_find(labels.begin(), labels.end()) == labels.end() &&
          (best.empty() || longest < bestLongest)) {
        best = labels;
        bestLongest = longest;
      }
    }
    return best.empty() ? labels : best;
  }

  void head(std::string& out) const {
    const std::string w = std::to_string(options_.width);
    const std::string h = std::to_string(options_.height);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<title>" + escaped(options_.title) + "</title>\n";
    out += "<metadata><map xmlns=\"urn:spline-report:plot\" x-low=\"" +
           platform::exactText(map_.xLowValue()) + "\" x-high=\"" +
           platform::exactText(map_.xHighValue()) + "\" y-low=\"" +
           platform::exactText(map_.yLowValue()) + "\" y-high=\"" +
           platform::exactText(map_.yHighValue()) + "\" left=\"" + std::to_string(left_) +
           "\" top=\"" + std::to_string(kTop) + "\" width=\"" + std::to_string(plotWidth_) +
           "\" height=\"" + std::to_string(plotHeight_) + "\" segments=\"" +
           (byColumns_ ? "columns" : "bezier") + "\"" + (map_.logX ? " x-scale=\"log\"" : "") +
           (map_.logY ? " y-scale=\"log\"" : "") + "/></metadata>\n";
    out += "<defs><clipPath id=\"plot-area\"><rect x=\"" + std::to_string(left_) + "\" y=\"" +
           std::to_string(kTop) + "\" width=\"" + std::to_string(plotWidth_) + "\" height=\"" +
           std::to_string(plotHeight_) + "\"/></clipPath></defs>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out += "<text id=\"title\" x=\"" + std::to_string(options_.width / 2) +
           "\" y=\"26\" text-anchor=\"middle\" font-size=\"15\">" +
           escaped(fitted(options_.title, kTitleSize, options_.width - 16.0)) + "</text>\n";
  }

  // The ticks of a log axis from low to high (values above 0): at the powers of ten within
  // it, those whose exponent a nice step (2, 5, 10...) divides when more than most; on an axis of
  // fewer than three, at 1, 2 and 5 times them; on one of fewer than three of those, at nice steps.
  static std::vector<double> logTicks(double low, double high, int most) {
    std::vector<std::pair<int, double>> decades;  // each power's exponent, and the power
    std::vector<double> finer;
    // The powers of ten as doubles: products of 10 from 1 up, quotients of 1 by them down,
    // each the double nearest to its power up to 10^22.
    const auto power = [](int k) {
      double p = 1.0;
      for (int i = 0; i < std::abs(k); ++i) {
        p *= 10.0;
      }
      return k < 0 ? 1.0 / p : p;
    };
    const int first = static_cast<int>(std::floor(log10Of(low))) - 1;
    const int last = static_cast<int>(std::ceil(log10Of(high))) + 1;
    for (int k = std::max(first, -307); k <= std::min(last, 308); ++k) {
      const double p = power(k);
      for (const double factor : {1.0, 2.0, 5.0}) {
        const double value = factor * p;
        if (value >= low && value <= high) {
          finer.push_back(value);
          if (factor == 1.0) {
            decades.emplace_back(k, value);
          }
        }
      }
    }
    if (decades.size() >= 3) {
      // Every power whose exponent a nice step divides, the least step that keeps to most.
      const std::size_t need =
          (decades.size() + static_cast<std::size_t>(most) - 1) / static_cast<std::size_t>(most);
      const auto every = static_cast<int>(niceAbove(static_cast<double>(need)));
      std::vector<double> kept;
      for (const auto& [k, value] : decades) {
        if (k % every == 0) {
          kept.push_back(value);
        }
      }
      return kept;
    }
    if (finer.size() >= 3 && finer.size() <= static_cast<std::size_t>(most) + 1) {
      return finer;
    }
    return ticks(low, high, std::min(most, 5));
  }

  [[nodiscard]] std::vector<double> yTicks() const {
    return map_.logY ? logTicks(map_.yLowValue(), map_.yHighValue(), yTickCount())
                     : ticks(map_.yLow, map_.yHigh, yTickCount());
  }

  // The x axis's labelled ticks, about most of them.
  [[nodiscard]] std::vector<SvgTick> xTicksOf(int most) const {
    const double low = map_.xLowValue();
    const double high = map_.xHighValue();
    if (options_.xTickLabels) {
      return options_.xTickLabels(low, high, most);
    }
    std::vector<double> values;
    if (options_.xTicks) {
      values = options_.xTicks(low, high);
    } else if (map_.logX) {
      values = logTicks(low, high, most);
    } else {
      values = ticks(low, high, most);
    }
    const std::vector<std::string> labels = labelsOf(values, options_.xLabel);
    std::vector<SvgTick> labelled;
    labelled.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      labelled.push_back({values[i], labels[i]});
    }
    return labelled;
  }

  // Whether the labels of ticks, centred on them, keep kLabelGap apart.
  [[nodiscard]] bool apart(const std::vector<SvgTick>& ticks) const {
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      const double room = map_.px(ticks[i].value) - map_.px(ticks[i - 1].value);
      if (room <
          (textWidth(ticks[i - 1].label, kFontSize) + textWidth(ticks[i].label, kFontSize)) / 2.0 +
              kLabelGap) {
        return false;
      }
    }
    return true;
  }

  // The x ticks drawn: the most, from xTickCount() down to 3, whose labels keep apart (the
  // caller's xTicks as they are).
  [[nodiscard]] std::vector<SvgTick> xTickSet() const {
    std::vector<SvgTick> chosen = xTicksOf(xTickCount());
    if (options_.xTicks && !options_.xTickLabels) {
      return chosen;
    }
    for (int most = xTickCount() - 1; most >= 2 && !apart(chosen); --most) {
      chosen = xTicksOf(most);
    }
    return chosen;
  }

  void axes(std::string& out) const {
    // The x labels below the lowest panel.
    const double bottom = kTop + plotHeight_ + (panelHeight_ > 0 ? kPanelGap + panelHeight_ : 0);
    const double right = left_ + plotWidth_;
    std::string grid;
    std::string labels;
    for (const SvgTick& tick : xTickSet()) {
      const double px = map_.px(tick.value);
      if (!(px >= left_ - 0.5 && px <= right + 0.5)) {
        continue;
      }
      grid += " M";
      appendFixed(grid, px);
      grid += ',' + std::to_string(kTop) + " V" + std::to_string(kTop + plotHeight_);
      // A label that would pass the picture's side is left out; its tick stays.
      const double half = textWidth(tick.label, kFontSize) / 2.0;
      if (px - half < 2.0 || px + half > options_.width - 2.0) {
        continue;
      }
      std::string_view text = tick.label;
      for (int line = 0; !text.empty() || line == 0; ++line) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        labels += "<text class=\"x-label\" x=\"";
        appendFixed(labels, px);
        labels += "\" y=\"" + std::to_string(static_cast<int>(bottom) + 18 + 15 * line) +
                  "\" text-anchor=\"middle\">" + escaped(text.substr(0, end)) + "</text>\n";
        text.remove_prefix(std::min(end + 1, text.size()));
      }
    }
    const std::vector<double> yValues = yTicks();
    const std::vector<std::string> yLabels = labelsOf(yValues, options_.yLabel);
    for (std::size_t i = 0; i < yValues.size(); ++i) {
      const double py = map_.py(yValues[i]);
      grid += " M" + std::to_string(left_) + ',';
      appendFixed(grid, py);
      grid += " H" + std::to_string(left_ + plotWidth_);
      labels += "<text class=\"y-label\" x=\"" + std::to_string(left_ - 6) + "\" y=\"";
      appendFixed(labels, py + 4.0);
      labels += "\" text-anchor=\"end\">" + escaped(yLabels[i]) + "</text>\n";
    }
    out += "<path id=\"grid\" d=\"" + grid + "\" stroke=\"#e4e4e4\" stroke-width=\"1\"/>\n";
    out += "<rect id=\"frame\" x=\"" + std::to_string(left_) + "\" y=\"" + std::to_string(kTop) +
           "\" width=\"" + std::to_string(plotWidth_) + "\" height=\"" +
           std::to_string(plotHeight_) + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    out += labels;
    out += "<text id=\"x-title\" x=\"";
    appendFixed(out, (left_ + right) / 2.0);
    out += "\" y=\"";
    appendFixed(out, bottom + 50.0);
    out += "\" text-anchor=\"middle\">" +
           escaped(fitted(options_.xTitle, kFontSize, options_.width - 16.0)) + "</text>\n";
    out += "<text id=\"y-title\" transform=\"translate(18,";
    appendFixed(out, kTop + plotHeight_ / 2.0);
    out += ") rotate(-90)\" text-anchor=\"middle\">" +
           escaped(fitted(options_.yTitle, kFontSize,
                          plotHeight_ + (panelHeight_ > 0 ? 0 : kBottom - 8))) +
           "</text>\n";
  }

  // Band index's area: along its upper line, back along its lower, closed.
  void band(std::string& out, std::size_t index) const {
    const SvgBand& b = layers_.bands[index];
    if (b.x.empty()) {
      return;
    }
    std::string d = "M";
    for (std::size_t i = 0; i < b.x.size(); ++i) {
      if (i > 0) {
        d += " L";
      }
      appendPoint(d, map_, b.x[i], b.high[i]);
    }
    for (std::size_t i = b.x.size(); i-- > 0;) {
      d += " L";
      appendPoint(d, map_, b.x[i], b.low[i]);
    }
    out += "<path id=\"band-" + std::to_string(index + 1) + "\" fill=\"" +
           escaped(bandColour(index)) + "\" fill-opacity=\"0.25\" stroke=\"none\" d=\"" + d +
           " Z\"/>\n";
  }

  // Every segment as the Bezier curve of its cubic, by the header's formulas in their order.
  void segments(std::string& out, const Curve& curve, const std::string& id,
                const std::string& colour) const {
    const std::span<const Point> points = curve.points();
    out += "<path id=\"" + id + "\" fill=\"none\" stroke=\"" + escaped(colour) +
           "\" stroke-width=\"2\" d=\"M";
    appendPoint(out, map_, points[0].x, points[0].y);
    for (std::size_t k = 0; k < curve.segmentCount(); ++k) {
      const Segment s = curve.segment(k);
      const double h = points[k + 1].x - s.x;
      if (s.a == 0.0 && s.b == 0.0 && s.c == 0.0 &&
          (s.d != points[k].y || s.d != points[k + 1].y)) {
        // A step's level (--method previous or next), with its jumps at the points drawn
        // as the vertical lines they are.
        const auto line = [&](double x, double y) {
          out += " L";
          appendPoint(out, map_, x, y);
        };
        if (s.d != points[k].y) {
          line(s.x, s.d);
        }
        line(points[k + 1].x, s.d);
        if (s.d != points[k + 1].y) {
          line(points[k + 1].x, points[k + 1].y);
        }
        continue;
      }
      if (map_.logX || map_.logY) {
        // The segment's own cubic and its slope, t = x - x[k]: its value at x[k + 1] is
        // the point's y.
        appendLogPieces(out, map_, s.x, points[k + 1].x, [&](double x) {
          const double t = x - s.x;
          const double y =
              x == points[k + 1].x ? points[k + 1].y : ((s.a * t + s.b) * t + s.c) * t + s.d;
          return std::pair{y, (3.0 * s.a * t + 2.0 * s.b) * t + s.c};
        });
        continue;
      }
      appendBezier(out, map_, {s.x + h / 3.0, s.d + (s.c * h) / 3.0},
                   {s.x + 2.0 * (h / 3.0), (s.d + ((2.0 * s.c) * h) / 3.0) + ((s.b * h) * h) / 3.0},
                   points[k + 1]);
    }
    out += "\"/>\n";
  }

  // Each pixel column's least and greatest value of the curve, from the values at its sides,
  // at the points inside it and at the extrema inside it, joined column to column.
  void columns(std::string& out, const Curve& curve, std::span<const Extremum> extrema,
               const std::string& id, const std::string& colour) const {
    const std::span<const Point> points = curve.points();
    out += "<path id=\"" + id + "\" fill=\"none\" stroke=\"" + escaped(colour) +
           "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" d=\"";
    std::size_t point = 0;
    std::size_t turn = 0;
    bool first = true;
    double last = 0.0;
    for (int j = 0; j < plotWidth_; ++j) {
      const double a = std::max(curve.xMin(), map_.columnX(j));
      const double b = std::min(curve.xMax(), map_.columnX(j + 1));
      if (!(a <= b)) {
        continue;
      }
      Range y;
      y.add(curve.value(a));
      y.add(curve.value(b));
      while (point < points.size() && points[point].x <= a) {
        ++point;
      }
      for (; point < points.size() && points[point].x < b; ++point) {
        y.add(points[point].y);
      }
      while (turn < extrema.size() && extrema[turn].x <= a) {
        ++turn;
      }
      for (; turn < extrema.size() && extrema[turn].x < b; ++turn) {
        y.add(extrema[turn].y);
      }
      // The column's end nearer to where the line comes from is drawn first.
      const bool lowFirst = !first && std::abs(y.low - last) < std::abs(y.high - last);
      const double from = lowFirst ? y.low : y.high;
      const double to = lowFirst ? y.high : y.low;
      const double cx = left_ + j + 0.5;
      out += first ? "M" : " L";
      appendFixed(out, cx);
      out += ',';
      appendFixed(out, map_.py(from));
      out += " L";
      appendFixed(out, cx);
      out += ',';
      appendFixed(out, map_.py(to));
      first = false;
      last = to;
    }
    out += "\"/>\n";
  }

  // The curve beyond its points, dashed: pieces between the places where its rule changes
  // cubic (one piece for cubic, linear and constant; one per segment for periodic).
  void beyond(std::string& out) const {
    if (!extends()) {
      return;
    }
    const Extrapolate how = options_.extrapolate;
    const auto slope = [&](double x) {
      return how.kind() == Extrapolate::Kind::constant ? 0.0 : curve_.slope(x, how);
    };
    std::string d;
    for (const auto& [a, b] : beyondParts()) {
      std::vector<double> breaks{a};
      const auto most = static_cast<std::size_t>(plotWidth_);
      bool many = false;
      if (how.kind() == Extrapolate::Kind::periodic) {
        const std::span<const Point> points = curve_.points();
        const double period = curve_.xMax() - curve_.xMin();
        // The points shifted by whole periods into (a, b), at most as many as columns allow.
        // Far from the points a period is below the last place of the shift, which then stops
        // moving: more rounds than the columns allow (each adds a break but the first and the
        // last) mean pieces too many, or too short, to draw each.
        double shift = std::floor((a - curve_.xMin()) / period) * period;
        for (std::size_t rounds = 0; breaks.size() <= most && shift < b - curve_.xMin();
             shift += period) {
          if (++rounds > most + 2) {
            many = true;
            break;
          }
          for (const Point& p : points) {
            if (p.x + shift > breaks.back() && p.x + shift < b) {
              breaks.push_back(p.x + shift);
            }
          }
        }
      }
      if (many || breaks.size() > most) {
        // Too many pieces to draw each: the rule's values, four to a column, as a line.
        breaks.clear();
        const int count = std::max(2, static_cast<int>(kPerColumn * (map_.px(b) - map_.px(a))));
        for (int i = 0; i < count; ++i) {
          breaks.push_back(a + (b - a) * (i / double(count)));
        }
        breaks.push_back(b);
        d += " M";
        appendPoint(d, map_, a, curve_.value(a, how));
        for (std::size_t i = 1; i < breaks.size(); ++i) {
          d += " L";
          appendPoint(d, map_, breaks[i], curve_.value(breaks[i], how));
        }
        continue;
      }
      breaks.push_back(b);
      d += " M";
      appendPoint(d, map_, a, curve_.value(a, how));
      for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double u = breaks[i];
        const double v = breaks[i + 1];
        if (map_.logX || map_.logY) {
          appendLogPieces(d, map_, u, v, [&](double x) {
            return std::pair{curve_.value(x, how), slope(x)};
          });
          continue;
        }
        appendHermiteBezier(d, map_, u, curve_.value(u, how), slope(u), v, curve_.value(v, how),
                            slope(v));
      }
    }
    out += "<path id=\"beyond\" fill=\"none\" stroke=\"" + std::string(kCurveColour) +
           "\" stroke-width=\"2\" stroke-dasharray=\"6,4\" d=\"" + d + "\"/>\n";
  }

  // The dots of the sets of points drawn over the curves, or of those beneath them.
  void pointSets(std::string& out, bool over) const {
    for (std::size_t i = 0; i < layers_.points.size(); ++i) {
      const SvgPointSet& set = layers_.points[i];
      if (!marks(set) || set.over != over) {
        continue;
      }
      // Points closer than four pixels apart on average get smaller dots, which leave the
      // curve between them in sight.
      const std::string radius =
          set.points.size() * 4 > static_cast<std::size_t>(plotWidth_) ? "1.5" : "3";
      const std::string id = i == 0 ? "points" : "points-" + std::to_string(i + 1);
      out += "<g id=\"" + id + "\" fill=\"" + escaped(pointColour(i)) + "\">\n";
      appendDots(out, map_, set.points, radius);
      out += "</g>\n";
    }
  }

  // The marks of the at values, roots and extrema, over the curves.
  void markers(std::string& out) const {
    if (!atValues_.empty() && !tooMany(atValues_.size())) {
      out += "<g id=\"at\" fill=\"" + std::string(kAtColour) + "\">\n";
      for (const Point& p : atValues_) {
        out += "<rect x=\"";
        appendFixed(out, map_.px(p.x) - 4.0);
        out += "\" y=\"";
        appendFixed(out, map_.py(p.y) - 4.0);
        out += "\" width=\"8\" height=\"8\"/>\n";
      }
      out += "</g>\n";
    }
    if (!options_.roots.empty() && !tooMany(options_.roots.size())) {
      out += "<g id=\"roots\" fill=\"" + std::string(kRootColour) + "\">\n";
      for (const Point& p : options_.roots) {
        out += "<path d=\"M";
        appendPoint(out, map_, p.x, p.y);
        out += " m0,-6 l6,6 l-6,6 l-6,-6 z\"/>\n";
      }
      out += "</g>\n";
    }
    if (drawsExtrema()) {
      out += "<g id=\"extrema\" fill=\"" + std::string(kExtremumColour) + "\">\n";
      for (const Extremum& turn : extrema_) {
        out += "<path d=\"M";
        appendPoint(out, map_, turn.x, turn.y);
        out += turn.maximum ? " m0,-7 l6,10 h-12 z\"/>\n" : " m0,7 l6,-10 h-12 z\"/>\n";
      }
      out += "</g>\n";
    }
  }

  // The legend's entries (each the SVG of its symbol and its words) and the notes on what
  // was left out.
  void planLegend() {
    entries_.clear();
    notes_.clear();
    const auto line = [](const std::string& colour, std::string_view dash) {
      return "<path d=\"M0,0 h24\" stroke=\"" + escaped(colour) + "\" stroke-width=\"2\"" +
             std::string(dash) + "/>";
    };
    if (byColumns_) {
      notes_.push_back(std::to_string(curve_.points().size()) +
                       " points: each pixel column drawn from the curve's least to its greatest "
                       "value there; the points are not marked");
    }
    const bool more = options_.legend || extends() || !atValues_.empty() ||
                      !options_.roots.empty() || drawsExtrema() || layers_.curves.size() > 1 ||
                      !layers_.bands.empty() || layers_.points.size() > 1;
    if (more) {
      for (std::size_t i = 0; i < layers_.curves.size(); ++i) {
        if (!layers_.curves[i].name.empty()) {
          entries_.emplace_back(line(layerColour(layers_.curves[i].colour, i), ""),
                                layers_.curves[i].name);
        }
        if (i == 0 && extends()) {
          entries_.emplace_back(
              line(layerColour(layers_.curves[0].colour, 0), " stroke-dasharray=\"6,4\""),
              "beyond the points");
        }
      }
      for (std::size_t i = 0; i < layers_.bands.size(); ++i) {
        if (!layers_.bands[i].name.empty()) {
          entries_.emplace_back("<rect x=\"0\" y=\"-6\" width=\"24\" height=\"12\" fill=\"" +
                                    escaped(bandColour(i)) + "\" fill-opacity=\"0.25\"/>",
                                layers_.bands[i].name);
        }
      }
      for (std::size_t i = 0; i < layers_.points.size(); ++i) {
        if (marks(layers_.points[i]) && !layers_.points[i].name.empty()) {
          entries_.emplace_back(
              "<circle cx=\"12\" cy=\"0\" r=\"3\" fill=\"" + escaped(pointColour(i)) + "\"/>",
              layers_.points[i].name);
        }
      }
      if (!atValues_.empty() && !tooMany(atValues_.size())) {
        entries_.emplace_back("<rect x=\"8\" y=\"-4\" width=\"8\" height=\"8\" fill=\"" +
                                  std::string(kAtColour) + "\"/>",
                              "at values");
      }
      if (!options_.roots.empty() && !tooMany(options_.roots.size())) {
        entries_.emplace_back(
            "<path d=\"M12,-6 l6,6 l-6,6 l-6,-6 z\" fill=\"" + std::string(kRootColour) + "\"/>",
            "roots");
      }
      if (drawsExtrema()) {
        entries_.emplace_back(
            "<path d=\"M12,-7 l6,10 h-12 z\" fill=\"" + std::string(kExtremumColour) + "\"/>",
            "maxima and minima");
      }
    }
    if (tooMany(options_.residuals.size())) {
      notes_.push_back(std::to_string(options_.residuals.size()) +
                       " residuals, below: each pixel column drawn from the least to the "
                       "greatest there");
    }
    if (!atValues_.empty() && tooMany(atValues_.size())) {
      notes_.push_back(std::to_string(atValues_.size()) + " at values, not marked");
    }
    if (!options_.roots.empty() && tooMany(options_.roots.size())) {
      notes_.push_back(std::to_string(options_.roots.size()) + " roots, not marked");
    }
    if (options_.extrema && !drawsExtrema()) {
      notes_.push_back(std::to_string(extrema_.size()) + " maxima and minima, not marked");
    }
    // Each entry's words within a third of the picture.
    const double room = options_.width / 3.0;
    double widest = 0.0;
    for (auto& entry : entries_) {
      entry.second = fitted(entry.second, kFontSize, room);
      widest = std::max(widest, textWidth(entry.second, kFontSize));
    }
    boxWidth_ = std::max(150, 48 + static_cast<int>(std::ceil(widest)));
    boxHeight_ = static_cast<int>(entries_.size()) * 18 + 8;
  }

  // Where the legend goes: of the places inside the plot (its corners, top right, top left,
  // bottom right, bottom left, then the middles of its top and bottom sides, in that order
  // of preference) the one whose box covers the fewest marks (points, at values, roots and
  // extrema drawn), then the fewest of the curves' values at one x per column and of the
  // bands' bounds; the bottom is left to the notes when there are any. When every
  // place covers a mark, the plot is made narrower and the legend goes to its right.
  void placeLegend() {
    planLegend();
    if (entries_.empty()) {
      return;
    }
    const auto [place, covered] = leastCovered();
    legendLeft_ = place.first;
    legendTop_ = place.second;
    const int narrower = plotWidth_ - boxWidth_ - 16;
    if (covered > 0 && narrower >= 240) {
      arrange(left_, right_ + boxWidth_ + 16);
      planLegend();
      legendLeft_ = left_ + plotWidth_ + 10;
      legendTop_ = kTop;
    }
  }

  [[nodiscard]] std::pair<std::pair<int, int>, std::size_t> leastCovered() const {
    const int w = boxWidth_;
    const int h = boxHeight_;
    const int right = left_ + plotWidth_ - w - 8;
    const int bottom = kTop + plotHeight_ - h - 8;
    const int middle = left_ + (plotWidth_ - w) / 2;
    // The bottom is left to the notes when there are any (they may span the plot's width).
    std::vector<std::pair<int, int>> places{{right, kTop + 8}, {left_ + 8, kTop + 8}};
    if (notes_.empty()) {
      places.insert(places.end(),
                    {{right, bottom}, {left_ + 8, bottom}, {middle, kTop + 8}, {middle, bottom}});
    } else {
      places.emplace_back(middle, kTop + 8);
    }
    std::vector<std::size_t> onMarks(places.size());
    std::vector<std::size_t> others(places.size());
    const auto count = [&](std::vector<std::size_t>& covered, double x, double y) {
      const double px = map_.px(x);
      const double py = map_.py(y);
      for (std::size_t i = 0; i < places.size(); ++i) {
        if (px >= places[i].first - 6 && px <= places[i].first + w + 6 &&
            py >= places[i].second - 6 && py <= places[i].second + h + 6) {
          ++covered[i];
        }
      }
    };
    // The curve's values at one x per pixel column stand for the curve.
    const int samples = plotWidth_;
    for (int i = 0; i <= samples; ++i) {
      const double x = map_.columnX(i);
      for (std::size_t k = 0; k < layers_.curves.size(); ++k) {
        const Curve& curve = *layers_.curves[k].curve;
        if (x >= curve.xMin() && x <= curve.xMax()) {
          count(others, x, curve.value(x));
        } else if (k == 0 && extends() && x >= xLow_ && x <= xHigh_) {
          count(others, x, curve.value(x, options_.extrapolate));
        }
      }
    }
    for (const SvgPointSet& set : layers_.points) {
      for (const Point& p : set.points) {
        count(marks(set) ? onMarks : others, p.x, p.y);
      }
    }
    for (const SvgBand& band : layers_.bands) {
      for (std::size_t i = 0; i < band.x.size(); ++i) {
        count(others, band.x[i], band.low[i]);
        count(others, band.x[i], band.high[i]);
      }
    }
    for (const Point& p : atValues_) {
      count(tooMany(atValues_.size()) ? others : onMarks, p.x, p.y);
    }
    for (const Point& p : options_.roots) {
      count(tooMany(options_.roots.size()) ? others : onMarks, p.x, p.y);
    }
    if (drawsExtrema()) {
      for (const Extremum& turn : extrema_) {
        count(onMarks, turn.x, turn.y);
      }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < places.size(); ++i) {
      if (std::pair{onMarks[i], others[i]} < std::pair{onMarks[best], others[best]}) {
        best = i;
      }
    }
    return {places[best], onMarks[best]};
  }

  // The legend, where placeLegend put it; the notes on what was left out, at the plot's
  // bottom left, each wrapped to the plot's width.
  void legend(std::string& out) const {
    if (!entries_.empty()) {
      out += "<g id=\"legend\" transform=\"translate(" + std::to_string(legendLeft_) + ',' +
             std::to_string(legendTop_) + ")\">\n";
      out += "<rect width=\"" + std::to_string(boxWidth_) + "\" height=\"" +
             std::to_string(boxHeight_) +
             "\" fill=\"#ffffff\" fill-opacity=\"0.7\" stroke=\"#999999\"/>\n";
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        out += "<g transform=\"translate(8," + std::to_string(i * 18 + 14) + ")\">" +
               entries_[i].first + "<text x=\"32\" y=\"4\">" + escaped(entries_[i].second) +
               "</text></g>\n";
      }
      out += "</g>\n";
    }
  }

  // The notes on what the picture leaves out, at the plot's foot, drawn beneath the curves so
  // that they hide none of them.
  void notes(std::string& out) const {
    std::vector<std::string> lines;
    for (const std::string& note : notes_) {
      std::string line;
      for (std::size_t at = 0; at < note.size();) {
        const std::size_t space = std::min(note.find(' ', at), note.size());
        const std::string word = note.substr(at, space - at);
        // The line with the word after a space.
        const double width = textWidth(line, 11.0) + textWidth(" ", 11.0) + textWidth(word, 11.0);
        if (!line.empty() && width > plotWidth_ - 12.0) {
          lines.push_back(line);
          line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = space + 1;
      }
      lines.push_back(line);
    }
    // Beneath the notes, a semi-transparent white box, so that the grid does not cross their
    // words.
    double widest = 0.0;
    for (const std::string& line : lines) {
      widest = std::max(widest, textWidth(line, 11.0));
    }
    if (!lines.empty()) {
      const int height = static_cast<int>(lines.size()) * 14 + 4;
      out += "<rect class=\"note-box\" x=\"" + std::to_string(left_ + 3) + "\" y=\"" +
             std::to_string(kTop + plotHeight_ - 4 - height) + "\" width=\"" +
             std::to_string(static_cast<int>(std::ceil(widest)) + 6) + "\" height=\"" +
             std::to_string(height) + "\" fill=\"#ffffff\" fill-opacity=\"0.8\"/>\n";
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      out += "<text class=\"note\" x=\"" + std::to_string(left_ + 6) + "\" y=\"" +
             std::to_string(kTop + plotHeight_ - 8 - static_cast<int>(lines.size() - 1 - i) * 14) +
             "\" font-size=\"11\" fill=\"#555555\">" + escaped(lines[i]) + "</text>\n";
    }
  }

  const SvgLayers& layers_;
  const Curve& curve_;
  const SvgOptions& options_;
  int plotWidth_ = 0;
  int plotHeight_ = 0;
  int panelHeight_ = 0;  // the residuals' panel's, 0 without one
  Map residualMap_;
  bool byColumns_ = false;
  int left_ = 0;
  int right_ = 0;
  std::vector<std::pair<std::string, std::string>> entries_;  // the legend's
  std::vector<std::string> notes_;
  int boxWidth_ = 0;
  int boxHeight_ = 0;
  int legendLeft_ = 0;
  int legendTop_ = 0;
  std::vector<Extremum> extrema_;
  std::vector<std::vector<Extremum>> otherExtrema_;  // of the curves after the first
  std::vector<Point> atValues_;
  double xLow_ = 0.0;
  double xHigh_ = 0.0;
  Map map_;
};

}  // namespace

std::string svgText(const SvgLayers& layers, const SvgOptions& options) {
  const platform::IeeeModes modes;  // the picture's map and text in IEEE's modes
  return Picture(layers, options).text();
}

std::string svgText(const Curve& curve, const SvgOptions& options) {
  SvgLayers layers;
  layers.curves.push_back({&curve, "curve", std::string(kCurveColour)});
  layers.points.push_back(
      {options.points.empty() ? curve.points() : std::span<const Point>(options.points), "points",
       std::string(kPointColour), options.points.empty()});
  return svgText(layers, options);
}

void writeSvg(const Curve& curve, const SvgOptions& options, std::ostream& out) {
  const std::string text = svgText(curve, options);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace spline
