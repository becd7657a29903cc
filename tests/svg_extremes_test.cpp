// spline::svgText on extreme but accepted data: constant and near-constant values, values
// among the least and the greatest doubles, x a few units of its last place apart, at values
// far beyond the points. Each picture is made in bounded time (the tests' TIMEOUT) and memory
// (the address space is limited below), parses as XML and writes every coordinate finite.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "random_sequence.hpp"
#include "spline/curve.hpp"
#include "spline/ends.hpp"
#include "spline/extrapolate.hpp"
#include "spline/method.hpp"
#include "spline/svg.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SVG_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SVG_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kLeast = std::numeric_limits<double>::denorm_min();  // 5e-324

// A gigabyte of address space for the whole test: a tick loop that does not end grows its
// vector past it within a second and fails with std::bad_alloc. Not under a sanitizer, whose
// shadow memory is reserved as address space, nor under an emulator (SVG_TEST_NO_LIMIT).
const bool kLimited = [] {
#if defined(SVG_TEST_SANITIZED) || defined(SVG_TEST_NO_LIMIT)
  return false;
#else
  const rlimit limit{1UL << 30U, 1UL << 30U};
  return setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}();

// What a check of a picture found: empty when it is well-formed XML whose every coordinate
// is finite and within a billion pixels, and whose map is finite with low below high.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  std::string fault;

  bool fail(const std::string& why) {
    if (fault.empty()) {
      fault = why + " at byte " + std::to_string(at);
    }
    return false;
  }
  static bool nameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool nameChar(char c) {
    return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' ||
           c == ':';
  }
  std::string name() {
    const std::size_t from = at;
    if (at < text.size() && nameStart(text[at])) {
      while (at < text.size() && nameChar(text[at])) {
        ++at;
      }
    }
    return std::string(text.substr(from, at - from));
  }
  void blanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) {
      ++at;
    }
  }
  // Character data up to stop: no '<', entities only of XML's five, no control character.
  bool characters(char stop) {
    for (; at < text.size() && text[at] != stop; ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '<' || (c < 0x20 && c != '\n' && c != '\t')) {
        return fail("a byte " + std::to_string(c) + " in character data");
      }
      if (c == '&') {
        const std::size_t end = text.find(';', at);
        const std::string_view entity = text.substr(at, end - at + 1);
        if (end == std::string_view::npos ||
            (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
             entity != "&apos;")) {
          return fail("an unknown entity");
        }
      }
    }
    return true;
  }
  // Every number of an attribute's value (a coordinate, a path's, a size) finite and within
  // a billion pixels; the map's own values finite.
  bool numbers(std::string_view element, std::string_view attribute, std::string_view value) {
    for (const std::string_view word : {"inf", "nan", "INF", "NAN"}) {
      if (value.find(word) != std::string_view::npos) {
        return fail(std::string(attribute) + "=\"" + std::string(value) + "\"");
      }
    }
    const std::string copy(value);
    for (const char* p = copy.c_str(); *p != '\0';) {
      if (std::isdigit(static_cast<unsigned char>(*p)) == 0 && *p != '-' && *p != '.') {
        ++p;
        continue;
      }
      char* end = nullptr;
      const double number = std::strtod(p, &end);
      if (end == p) {
        ++p;
        continue;
      }
      p = end;
      if (!std::isfinite(number) || (element != "map" && std::abs(number) > 1e9)) {
        return fail(std::string(attribute) + " holds " + std::to_string(number));
      }
    }
    return true;
  }
  bool element(std::vector<std::string>& open) {
    ++at;  // '<'
    const std::string tag = name();
    if (tag.empty()) {
      return fail("an element without a name");
    }
    for (;;) {
      blanks();
      if (text.substr(at, 2) == "/>") {
        at += 2;
        return true;
      }
      if (text.substr(at, 1) == ">") {
        ++at;
        open.push_back(tag);
        return true;
      }
      const std::string key = name();
      if (key.empty() || text.substr(at, 2) != "=\"") {
        return fail("an attribute of <" + tag + "> without a quoted value");
      }
      at += 2;
      const std::size_t from = at;
      if (!characters('"') || at >= text.size()) {
        return fail("an attribute value without its end");
      }
      const std::string_view value = text.substr(from, at - from);
      ++at;
      if (!numbers(tag, key, value)) {
        return false;
      }
    }
  }
  // The document: the XML declaration, then one element and what it holds.
  bool document() {
    constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (!text.starts_with(kDeclaration)) {
      return fail("no XML declaration");
    }
    at = kDeclaration.size();
    std::vector<std::string> open;
    bool rootSeen = false;
    while (at < text.size()) {
      if (text[at] != '<') {
        if (open.empty() && text[at] != '\n') {
          return fail("text outside the root");
        }
        if (!characters('<')) {
          return false;
        }
        continue;
      }
      if (text.substr(at, 2) == "</") {
        at += 2;
        const std::string tag = name();
        if (open.empty() || open.back() != tag || text.substr(at, 1) != ">") {
          return fail("</" + tag + "> closes what is not open");
        }
        ++at;
        open.pop_back();
        continue;
      }
      if (open.empty() && rootSeen) {
        return fail("a second root");
      }
      rootSeen = true;
      if (!element(open)) {
        return false;
      }
    }
    return open.empty() && rootSeen ? true : fail("unclosed elements");
  }
};

// The value of attribute key of the map the picture states.
double mapValue(const std::string& svg, const std::string& key) {
  const std::size_t map = svg.find("<map ");
  const std::size_t start = svg.find(" " + key + "=\"", map);
  if (map == std::string::npos || start == std::string::npos) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::strtod(svg.c_str() + start + key.size() + 3, nullptr);
}

// What is wrong with a picture, or "" when nothing is.
std::string faultOf(const std::string& svg) {
  Reader reader{svg, 0, ""};
  if (!reader.document()) {
    return reader.fault;
  }
  for (const auto& [low, high] : {std::pair{"x-low", "x-high"}, std::pair{"y-low", "y-high"}}) {
    if (!(mapValue(svg, low) < mapValue(svg, high))) {
      return std::string("the map's ") + low + " is not below its " + high;
    }
  }
  return "";
}

spline::Curve curveOf(std::vector<double> x, std::vector<double> y,
                      spline::Method method = spline::Method::spline()) {
  return {x, y, std::move(method)};
}

// Each of these ran out of memory or did not end before; each now gives a well-formed
// picture of finite coordinates.
TEST(SvgExtremes, EachPictureOfAnExtremeCurveIsWellFormedAndFinite) {
  const double near = 0.30000000000000004;  // 0.3 and the next double up
  const double x17 = 1e17;                  // doubles 16 apart
  const struct {
    const char* name;
    std::function<spline::Curve()> curve;
    std::function<void(spline::SvgOptions&)> options;
  } cases[] = {
      {"y equal but for rounding",
       [&] {
         return curveOf({0, 1, 2, 3}, {0.3, near, 0.3, near});
       },
       [](spline::SvgOptions&) {}},
      {"y equal but for rounding, drawn by columns",
       [&] {
         std::vector<double> x;
         std::vector<double> y;
         for (int i = 0; i < 4000; ++i) {
           x.push_back(i);
           y.push_back(i % 3 == 0 ? near : 0.3);
         }
         return curveOf(x, y);
       },
       [](spline::SvgOptions&) {}},
      {"x a few units apart near 1e17",
       [&] {
         return curveOf({x17, x17 + 16, x17 + 32, x17 + 48}, {1, 2, 0, 3});
       },
       [](spline::SvgOptions&) {}},
      {"y from zero to the least double",
       [] {
         return curveOf({0, 1, 2, 3}, {0, kLeast, 0, kLeast});
       },
       [](spline::SvgOptions&) {}},
      {"y constant at the least double",
       [] {
         return curveOf({0, 1, 2, 3}, {kLeast, kLeast, kLeast, kLeast});
       },
       [](spline::SvgOptions&) {}},
      {"y subnormal",
       [] {
         return curveOf({0, 1, 2, 3, 4, 5}, {1e-310, 3e-310, 2e-310, 5e-310, 4e-310, 1e-310});
       },
       [](spline::SvgOptions&) {}},
      {"x a few of the least doubles apart",
       [] {
         return curveOf({0, kLeast, 2 * kLeast, 3 * kLeast}, {1, 1, 1, 1});
       },
       [](spline::SvgOptions&) {}},
      {"y constant at 1.7e308",
       [] {
         return curveOf({0, 1, 2, 3}, {1.7e308, 1.7e308, 1.7e308, 1.7e308});
       },
       [](spline::SvgOptions&) {}},
      {"an at value at 1.7e308, linear beyond",
       [] {
         return curveOf({0, 1, 2, 3}, {0, 0.5, 1, 1.5});
       },
       [](spline::SvgOptions& o) {
         o.extrapolate = spline::Extrapolate::linear();
         o.at = {1.7e308};
       }},
      {"an at value at -1e300, periodic beyond",
       [] {
         return curveOf({0, 1, 2, 3}, {0, 1, 0, 0},
                        spline::Method::spline(spline::Ends::periodic()));
       },
       [](spline::SvgOptions& o) {
         o.extrapolate = spline::Extrapolate::periodic();
         o.at = {-1e300};
       }},
      {"control points beyond the doubles, on a curve near their end",
       [] {
         return curveOf(
             {0x1.70ef54646d497p-57, 1.0, 0x1.114615b19a1abp+1, 0x1.39e5f4e21a415p+2,
              0x1.15ea56fd1bb7fp+3, 0x1.a9b435831b051p+3, 0x1.8318c588d8244p+4,
              0x1.91d58f22bb75p+5},
             {0x1.06453f66704d3p+1019, -0x1.c86982262f039p+1019, -0x1.25d06a39f8845p+1021,
              -0x1.185d9c5a5efdbp+1022, -0x1.c8525c8ed72c2p+1021, 0x1.d8cafdbdfcd39p+1021,
              -0x1.7cbb5cc1cc145p+1018, -0x1.957338faeeb38p+1022});
       },
       [](spline::SvgOptions&) {}},
      {"steep slopes and no extrema given",
       [] {
         const std::vector<double> slopes{1e70, -1e70, 1e70};
         return curveOf({0, 1, 2}, {0, 1, 0}, spline::Method::hermite(slopes));
       },
       [](spline::SvgOptions& o) { o.extremaFound.emplace(); }},
  };
  for (const auto& c : cases) {
    spline::SvgOptions options;
    c.options(options);
    try {
      const std::string svg = spline::svgText(c.curve(), options);
      EXPECT_EQ(faultOf(svg), "") << c.name;
    } catch (const std::exception& error) {  // std::bad_alloc, past the address space's limit
      ADD_FAILURE() << c.name << ": " << error.what();
    }
  }
}

// A segment, or a piece beyond the points, wider than half the doubles has its control points
// a third and two thirds of the way across, as for any other width. By hand (Python's
// fractions), the x drawn 10 pixels inside the plot's sides: the piece beyond x = 3 to the
// at value 1.7e308, on a plot from pixel 81 to 776 (its y labels up to 8e+307, six
// characters, take a pixel more than the least margin) so from 91 to 766, at 91 + 675 / 3
// and 91 + 2 (675 / 3) (3 is far below a hundredth of a pixel); the segment from 0 to 1e308
// of points to 1.7e308, from 90 to 766, at 90 + 676 (1e308 / 3) / 1.7e308 = 222.55 and
// 90 + 676 (2e308 / 3) / 1.7e308 = 355.10, and its end at 487.65.
TEST(SvgExtremes, APieceWiderThanHalfTheDoublesHasItsControlPointsInPlace) {
  spline::SvgOptions beyond;
  beyond.extrapolate = spline::Extrapolate::linear();
  beyond.at = {1.7e308};
  const struct {
    spline::Curve curve;
    spline::SvgOptions options;
    const char* path;
    std::vector<std::string> controlX;
  } cases[] = {
      {curveOf({0, 1, 2, 3}, {0, 0.5, 1, 1.5}), beyond, "beyond", {"316.00", "541.00", "766.00"}},
      {curveOf({0, 1e308, 1.7e308}, {0, 1, 0}, spline::Method::spline(spline::Ends::natural())),
       {},
       "curve",
       {"222.55", "355.10", "487.65"}},
  };
  for (const auto& c : cases) {
    const std::string svg = spline::svgText(c.curve, c.options);
    const std::size_t path = svg.find(std::string("<path id=\"") + c.path + "\"");
    ASSERT_NE(path, std::string::npos) << c.path;
    const std::size_t d = svg.find(" d=\"", path) + 4;
    const std::string data = svg.substr(d, svg.find('"', d) - d);
    const std::size_t bezier = data.find(" C");
    ASSERT_NE(bezier, std::string::npos) << data;
    std::vector<std::string> xs;
    for (std::size_t at = bezier + 2; xs.size() < 3; at = data.find(' ', at) + 1) {
      xs.push_back(data.substr(at, data.find(',', at) - at));
    }
    EXPECT_EQ(xs, c.controlX) << data;
  }
}

// A curve equal but for rounding is drawn as a constant's: flat at the middle of its values,
// with a tenth of it to spare each side. The range by hand (Python's floats): the middle of
// 0.3 and 0.30000000000000004 is 0.30000000000000004, and a tenth either side of it is
// 0.27 and 0.33000000000000007; about 1.7e308 the top is the largest double.
TEST(SvgExtremes, ACurveEqualButForRoundingIsDrawnAsAConstant) {
  const struct {
    std::vector<double> y;
    double low, high;
  } cases[] = {
      {{0.3, 0.30000000000000004, 0.3, 0.30000000000000004}, 0.27, 0.33000000000000007},
      {{0.3, 0.3, 0.3, 0.3}, 0.27, 0.32999999999999996},  // as before: 0.3 -/+ 0.03
      {{1.7e308, 1.7e308, 1.7e308, 1.7e308}, 1.53e308, kMax},
      {{kLeast, kLeast, kLeast, kLeast}, -1.0, 1.0},
      {{0.0, kLeast, 0.0, kLeast}, -1.0, 1.0},
  };
  for (const auto& c : cases) {
    const std::string svg = spline::svgText(curveOf({0, 1, 2, 3}, c.y), {});
    EXPECT_EQ(mapValue(svg, "y-low"), c.low) << c.y[1];
    EXPECT_EQ(mapValue(svg, "y-high"), c.high) << c.y[1];
    // The curve's path is one height, to its hundredth of a pixel.
    const std::size_t path = svg.find("<path id=\"curve\"");
    const std::size_t d = svg.find(" d=\"", path) + 4;
    const std::string data = svg.substr(d, svg.find('"', d) - d);
    std::vector<std::string> heights;
    for (std::size_t comma = data.find(','); comma != std::string::npos;
         comma = data.find(',', comma + 1)) {
      heights.push_back(data.substr(comma + 1, data.find(' ', comma) - comma - 1));
    }
    ASSERT_EQ(heights.size(), 1 + 3 * 3U) << c.y[1];
    EXPECT_EQ(std::count(heights.begin(), heights.end(), heights[0]), 10) << data;
  }
}

// Marks that are not finite have no place in the picture: refused, as is an at value where
// the curve beyond its points has no finite value, and an axis that no double spans.
TEST(SvgExtremes, RefusesMarksThatAreNotFiniteAndAnAxisWiderThanTheDoubles) {
  const spline::Curve curve = curveOf({0, 1, 2, 3}, {0, 1, 0, 1});
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::function<void(spline::SvgOptions&)> refused[] = {
      [&](spline::SvgOptions& o) {
        o.roots = {{kNaN, 0.5}};
      },
      [&](spline::SvgOptions& o) {
        o.roots = {{1.5, kInf}};
      },
      [&](spline::SvgOptions& o) {
        o.points = {{0, 0}, {1, -kInf}};
      },
      [&](spline::SvgOptions& o) {
        o.extremaFound = {{{1.0, kNaN, true}}};
      },
      // y = 2x, linear beyond: 3.4e308 at 1.7e308, beyond the doubles.
      [&](spline::SvgOptions& o) {
        o.points = {{0, 0}, {1, 2}, {2, 4}, {3, 6}};
        o.extrapolate = spline::Extrapolate::linear();
        o.at = {1.7e308};
      },
      [&](spline::SvgOptions& o) {
        o.extrapolate = spline::Extrapolate::constant();
        o.at = {-1.7e308, 1.7e308};
      },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    spline::SvgOptions options;
    refused[i](options);
    // The case's points, when it gives them, make its curve.
    const spline::Curve drawn = options.points.size() == 4 ? spline::Curve(options.points) : curve;
    EXPECT_THROW((void)spline::svgText(drawn, options), std::invalid_argument) << i;
  }
}

// A small generator of extreme but accepted data, in the ways of the cases above.
class Extremes {
 public:
  explicit Extremes(std::uint64_t seed) : random_(seed) {}

  double uniform() { return random_.uniform(); }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_.next() % n); }

  // A level for the values: zero, the least doubles, the ordinary, the greatest.
  double level() {
    const double levels[] = {0.0, kLeast, 1e-310, 1e-300, 1e-17,  0.3,
                             1.0, 1e17,   1e300,  1e308,  1.7e308};
    const double v = levels[below(std::size(levels))];
    return below(4) == 0 ? -v : v;
  }

  std::vector<double> xs(std::size_t n) {
    std::vector<double> x(n);
    const double start = below(3) == 0 ? 0.0 : level();
    const std::size_t kind = below(4);
    double at = start;
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = at;
      double gap = 1.0 + uniform();
      if (kind == 1) {  // a few units of the last place apart
        gap = std::nextafter(at, kMax) - at;
      } else if (kind == 2) {  // gaps of the value's own size
        gap = std::max(std::abs(at) * (0.5 + uniform()), 1.0);
      } else if (kind == 3) {
        gap = std::max(std::abs(start), 1.0) * 1e-3 * (1.0 + uniform());
      }
      at += std::max(gap, std::nextafter(at, kMax) - at);
      if (!std::isfinite(at)) {
        x.resize(i + 1);
        break;
      }
    }
    return x;
  }

  std::vector<double> ys(std::size_t n) {
    const double v = level();
    const std::size_t kind = below(4);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (kind == 0) {  // constant
        y[i] = v;
      } else if (kind == 1) {  // equal but for rounding
        y[i] = i % 2 == 0 ? v : std::nextafter(v, kMax);
      } else if (kind == 2) {  // about the level
        y[i] = v * (uniform() - 0.5);
      } else {  // the level and zero
        y[i] = below(2) == 0 ? v : 0.0;
      }
    }
    return y;
  }

  spline::Method method(std::vector<double>& y) {
    switch (below(10)) {
      case 7:
        return spline::Method::spline(spline::Ends::clamped(level(), level()));
      case 8:
        return spline::Method::steffen();
      case 9: {
        std::vector<double> slopes(y.size());
        for (double& s : slopes) {
          s = level() * uniform();
        }
        return spline::Method::hermite(slopes);
      }
      case 0:
        return spline::Method::spline(spline::Ends::natural());
      case 1:
        return spline::Method::spline(spline::Ends::notAKnot());
      case 2:
        y.back() = y.front();
        return spline::Method::spline(spline::Ends::periodic());
      case 3:
        return spline::Method::pchip();
      case 4:
        return spline::Method::makima();
      case 5:
        return spline::Method::akima();
      default:
        return spline::Method::spline();
    }
  }

  spline::Extrapolate beyond(const spline::Method& method) {
    const spline::Extrapolate rules[] = {
        spline::Extrapolate::refuse(), spline::Extrapolate::cubic(), spline::Extrapolate::linear(),
        spline::Extrapolate::constant(), spline::Extrapolate::periodic()};
    const spline::Extrapolate rule = rules[below(std::size(rules))];
    const bool periodic = method.kind() == spline::Method::Kind::spline &&
                          method.ends().kind() == spline::Ends::Kind::periodic;
    return rule.kind() == spline::Extrapolate::Kind::periodic && !periodic
               ? spline::Extrapolate::linear()
               : rule;
  }

 private:
  Random random_;
};

struct Tally {
  int drawn = 0;
  int refusedCurves = 0;
  int refusedPictures = 0;
};

// count pictures of the generator's curves from seed: each well-formed with finite
// coordinates, or (for an axis wider than the doubles, an at value without a finite value)
// refused with std::invalid_argument.
Tally drawMany(int count, std::uint64_t seed) {
  Extremes random(seed);
  Tally tally;
  for (int i = 0; i < count; ++i) {
    // Mostly a few points; now and then more than four to a column of a small plot.
    const std::size_t n = random.below(8) == 0 ? 600 + random.below(400) : 2 + random.below(9);
    const std::vector<double> x = random.xs(n);
    std::vector<double> y = random.ys(x.size());
    if (x.size() < 2) {
      continue;
    }
    const spline::Method method = random.method(y);
    std::optional<spline::Curve> curve;
    try {
      curve.emplace(x, y, method);
    } catch (const std::invalid_argument&) {  // as the report refuses it
      ++tally.refusedCurves;
      continue;
    }
    spline::SvgOptions options;
    options.width = random.below(3) == 0 ? 120 : 800;
    options.height = random.below(3) == 0 ? 120 : 500;
    options.extrapolate = random.beyond(method);
    options.extrema = random.below(2) == 0;
    const double span = x.back() - x.front();
    for (std::size_t k = random.below(4); k > 0; --k) {
      double at = x.front() + span * random.uniform();
      if (options.extrapolate.kind() != spline::Extrapolate::Kind::refuse) {
        at = random.below(2) == 0 ? random.level() : x.back() + span * random.uniform() * 1e3;
      }
      if (std::isfinite(at)) {
        options.at.push_back(at);
      }
    }
    const std::vector<spline::Root> roots = curve->solve(y[random.below(y.size())]);
    for (std::size_t k = 0; k < roots.size() && k < 5; ++k) {
      options.roots.push_back({roots[k].x, curve->value(roots[k].x)});
    }
    std::string svg;
    try {
      svg = spline::svgText(*curve, options);
    } catch (const spline::OutsideRange&) {  // an at value beyond, refused as the program does
      ++tally.refusedPictures;
      continue;
    } catch (const std::invalid_argument& error) {
      const std::string why = error.what();
      EXPECT_TRUE(why.find("further than the largest double") != std::string::npos ||
                  why.find("is not finite") != std::string::npos)
          << why << ": picture " << i << " of seed " << seed << ", " << x.size()
          << " points from x = " << x.front() << ", y = " << y.front();
      ++tally.refusedPictures;
      continue;
    }
    const std::string fault = faultOf(svg);
    EXPECT_EQ(fault, "") << "picture " << i << " of seed " << seed << ", " << x.size()
                         << " points from x = " << x.front() << ", y = " << y.front();
    if (!fault.empty()) {
      break;
    }
    ++tally.drawn;
  }
  return tally;
}

// A few hundred random pictures here; SVG_TEST_PICTURES asks for more and SVG_TEST_SEED for
// others (scripts/check plot).
TEST(SvgExtremes, RandomPicturesOfExtremeDataAreWellFormedAndFinite) {
  const char* asked = std::getenv("SVG_TEST_PICTURES");
  const char* seed = std::getenv("SVG_TEST_SEED");
  const int count = asked != nullptr ? std::atoi(asked) : 300;
  RecordProperty("address_space_limited", kLimited ? "yes" : "no");
  const Tally tally =
      drawMany(count, seed != nullptr ? std::strtoull(seed, nullptr, 10) : 0x9E3779B97F4A7C15ULL);
  // Most curves are accepted and most pictures drawn, so that the test tests something.
  EXPECT_GT(tally.drawn, count / 2)
      << tally.refusedCurves << " curves and " << tally.refusedPictures << " pictures refused";
}

}  // namespace
