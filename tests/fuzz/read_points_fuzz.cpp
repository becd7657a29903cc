// libFuzzer target for the reader of points and of x values: any bytes either give points
// that keep the format's promises or a refusal of one plain line, and never a crash, a
// leak or undefined behaviour (the build adds AddressSanitizer and UBSan).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input/read_points.hpp"

namespace {

void require(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// A refusal is one line of text, and a line number only where a line is meant.
void checkRefusal(const input::InputError& error) {
  const std::string reason = error.what();
  require(!reason.empty() && reason.find('\n') == std::string::npos);
  require(error.line() >= 0);
}

// The ways a pass reads the bytes: as they are, and in the dialects the options name; passes
// 4 and 5 with a slope at each point, 6 and 7 with a weight and equal x taken, 8 with dates
// as x and more missing texts, 9 with the row as x, 10 with the first line taken as points
// (and 2 with it taken as the header), 11 and 12 with the separator given.
constexpr int kPasses = 13;
input::ReadOptions passOptions(int pass) {
  input::ReadOptions options;
  if (pass == 10) {
    options.columns = {input::Column{2, ""}, input::Column{1, ""}};
    options.header = false;
  } else if (pass == 11) {
    options.columns = {input::Column{2, ""}, input::Column{0, "y"}};
    options.separator = input::FieldSeparator::tab;
  } else if (pass == 12) {
    options.separator = input::FieldSeparator::blanks;
    options.skipMissing = true;
  } else if (pass == 8) {
    options.time = true;
    options.skipMissing = true;
    options.missing = {"-", "?"};
  } else if (pass == 9) {
    options.columns = {input::Column{}, input::Column{2, ""}};
    options.skipMissing = true;
  } else if (pass == 6) {
    options.weights = input::Column{3, ""};
    options.equalX = true;
    options.sort = true;
    options.skipMissing = true;
  } else if (pass == 7) {
    options.columns = {input::Column{0, "x"}, input::Column{0, "y"}};
    options.weights = input::Column{0, "w"};
    options.equalX = true;
    options.decimalComma = true;
  } else if (pass == 4) {
    options.slopes = input::Column{3, ""};
    options.sort = true;
    options.skipMissing = true;
  } else if (pass == 5) {
    options.columns = {input::Column{0, "x"}, input::Column{0, "y"}};
    options.slopes = input::Column{0, "s"};
    options.decimalComma = true;
  } else if (pass == 2) {
    options.columns = {input::Column{3, ""}, input::Column{1, ""}};
    options.decimalComma = true;
    options.sort = true;
    options.skipMissing = true;
    options.header = true;
  } else if (pass == 3) {
    options.columns = {input::Column{0, "x"}, input::Column{0, "y"}};
  }
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> bytes(data, data + size);
  bytes.push_back('\0');  // fmemopen needs room for at least one byte
  for (int pass = 0; pass < kPasses; ++pass) {
    std::FILE* stream = fmemopen(bytes.data(), size == 0 ? 1 : size, "rb");
    require(stream != nullptr);
    try {
      if (pass >= 8) {
        const std::vector<spline::Point> points = input::readPoints(
            stream, passOptions(pass), spline::platform::Resources(pass >= 9 ? 2 : 1));
        for (std::size_t i = 0; i < points.size(); ++i) {
          require(std::isfinite(points[i].x) && std::isfinite(points[i].y));
          require(i == 0 || points[i].x > points[i - 1].x);
          // The row as x is a line's number: whole, from 0, one at least per point.
          require(pass != 9 || (points[i].x >= static_cast<double>(i) &&
                                points[i].x == std::floor(points[i].x)));
        }
      } else if (pass >= 6) {
        const input::PointsWithWeights read = input::readPointsWithWeights(
            stream, passOptions(pass), spline::platform::Resources(pass == 7 ? 2 : 1));
        require(read.weights.size() == read.points.size());
        for (std::size_t i = 0; i < read.points.size(); ++i) {
          require(std::isfinite(read.points[i].x) && std::isfinite(read.points[i].y));
          require(std::isfinite(read.weights[i]) && read.weights[i] >= 0.0);
          require(i == 0 || read.points[i].x >= read.points[i - 1].x);
        }
      } else if (pass >= 4) {
        const input::PointsWithSlopes read = input::readPointsWithSlopes(
            stream, passOptions(pass), spline::platform::Resources(pass == 5 ? 2 : 1));
        require(read.slopes.size() == read.points.size());
        for (std::size_t i = 0; i < read.points.size(); ++i) {
          require(std::isfinite(read.points[i].x) && std::isfinite(read.points[i].y));
          require(std::isfinite(read.slopes[i]));
          require(i == 0 || read.points[i].x > read.points[i - 1].x);
        }
      } else if (pass != 1) {
        const std::vector<spline::Point> points = input::readPoints(
            stream, passOptions(pass), spline::platform::Resources(pass == 3 ? 2 : 1));
        for (std::size_t i = 0; i < points.size(); ++i) {
          require(std::isfinite(points[i].x) && std::isfinite(points[i].y));
          require(i == 0 || points[i].x > points[i - 1].x);
        }
      } else {
        const auto none = [](double) { return std::string(); };
        for (const double x : input::readValues(stream, none)) {
          require(std::isfinite(x));
        }
      }
    } catch (const input::InputError& error) {
      checkRefusal(error);
    }
    std::fclose(stream);
  }
  return 0;
}
