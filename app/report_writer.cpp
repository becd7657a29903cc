#include "report_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/number_format.hpp"
#include "platform/ordered_writer.hpp"
#include "platform/time_format.hpp"
#include "report.hpp"
#include "spline/interpolate.hpp"

namespace app {
namespace {

// Each block is handed from a worker to the writer once, which costs a wake-up of a waiting
// thread; blocks this large keep that small beside their formatting, and the ring of
// 2 * threads of them still small beside the points.
constexpr std::int64_t kRowsPerBlock = 4096;

// The smoothing section's rows, in their order.
constexpr std::array<std::string_view, 5> kSmoothingRows{"lambda", "df", "gcv", "rss", "merged"};

constexpr std::string_view heading(Section section, bool derivatives) {
  switch (section) {
    case Section::input:
      return kInputHeading;
    case Section::smoothing:
      return kSmoothingHeading;
    case Section::coefficient:
      return kCoefficientHeading;
    case Section::interpolation:
      return kInterpolationHeading;
    case Section::evaluation:
      return derivatives ? kDerivativesHeading : kEvaluationHeading;
    case Section::integral:
      return kIntegralHeading;
    case Section::solve:
      return kSolveHeading;
    case Section::extrema:
      return kExtremaHeading;
  }
  return "";
}

// The bounds of a block, from the headings: each section's last heading line names its
// columns, and each row has one number (the row's, then the values) per column.
constexpr std::size_t columnsOf(std::string_view text) {
  const std::string_view names = text.substr(text.rfind('\n', text.size() - 2) + 1);
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')) + 1;
}
template <typename Measure>
constexpr std::size_t largestOverSections(Measure measure) {
  std::size_t largest = 0;
  for (int s = 0; s < kSectionCount; ++s) {
    for (const bool derivatives : {false, true}) {
      largest = std::max(largest, measure(heading(static_cast<Section>(s), derivatives)));
    }
  }
  return largest;
}
// The heading with the empty line before it.
constexpr std::size_t kMaxHeadingChars =
    largestOverSections([](std::string_view text) { return text.size() + 1; });
// The marks a row may end with: an evaluation beyond the points, and a root of a constant
// stretch.
constexpr std::string_view kBeyondMark = ",extrapolated";
constexpr std::string_view kConstantMark = ",constant";
// Its numbers, the commas between them, a mark and the newline.
constexpr std::size_t kMaxRowChars = largestOverSections([](std::string_view text) {
  const std::size_t columns = columnsOf(text);
  return columns * spline::platform::kMaxNumberChars + (columns - 1) +
         std::max(kBeyondMark.size(), kConstantMark.size()) + 1;
});
// A row has at most two x (the integral's bounds), each perhaps a date.
constexpr std::size_t kMaxTimeExtra =
    spline::platform::kMaxTimeChars > spline::platform::kMaxNumberChars
        ? spline::platform::kMaxTimeChars - spline::platform::kMaxNumberChars
        : 0;
constexpr std::size_t kMaxRowCharsWithTimes = kMaxRowChars + 2 * kMaxTimeExtra;
constexpr std::size_t kBlockChars = kMaxHeadingChars + kRowsPerBlock * kMaxRowCharsWithTimes;

// A run of rows of one section; the first block of a section carries its heading.
struct Block {
  Section section = Section::input;
  bool first = false;       // the section's first block
  bool afterOther = false;  // another section came before: an empty line first
  std::int64_t row = 0;     // the first row
  std::int64_t count = 0;
  std::optional<spline::SampleWalk> walk;  // interpolation: standing at the first row
};

class ReportBlocks {
 public:
  ReportBlocks(const spline::CubicSpline& curve, std::span<const spline::Point> points,
               const ReportLayout& layout)
      : curve_(curve), points_(points), layout_(layout) {}

  // The next block, in order.
  bool next(Block& block) {
    while (section_ < layout_.sections.size()) {
      const Section section = layout_.sections[section_];
      const std::int64_t rows = rowCount(section);
      // A section's first block carries its heading, even when it has no rows.
      if (!headed_ || row_ < rows) {
        block.section = section;
        block.first = !headed_;
        block.afterOther = section_ > 0;
        block.row = row_;
        block.count = std::min(kRowsPerBlock, rows - row_);
        block.walk.reset();
        if (section == Section::interpolation) {
          if (!walk_.has_value()) {
            walk_.emplace(curve_, points_, layout_.samplesPerSegment);
          }
          block.walk = walk_;
          walk_->skip(block.count);
        }
        row_ += block.count;
        headed_ = true;
        return true;
      }
      ++section_;
      row_ = 0;
      headed_ = false;
    }
    return false;
  }

  char* format(const Block& block, char* out) const {
    if (block.first) {
      if (block.afterOther) {
        *out++ = '\n';
      }
      const std::string_view text = heading(block.section, layout_.derivatives);
      std::memcpy(out, text.data(), text.size());
      out += text.size();
    }
    std::optional<spline::SampleWalk> walk = block.walk;
    spline::platform::IntCounter number(block.row);
    for (std::int64_t r = block.row; r < block.row + block.count; ++r, number.increment()) {
      const auto i = static_cast<std::size_t>(r);
      [[maybe_unused]] const char* const rowStart = out;
      if (block.section != Section::smoothing) {
        out = number.write(out);
      }
      switch (block.section) {
        case Section::input:
          out = xAndNumbers(out, input()[i].x, {input()[i].y});
          break;
        case Section::smoothing:
          out = smoothingRow(out, i);
          break;
        case Section::coefficient:
          out = numbers(out, {curve_.a[i], curve_.b[i], curve_.c[i], curve_.d[i]});
          break;
        case Section::interpolation: {
          const spline::Point sample = walk->current();
          walk->advance();
          out = xAndNumbers(out, sample.x, {sample.y});
          break;
        }
        case Section::evaluation: {
          if (layout_.derivatives) {
            out = xAndNumbers(out, layout_.at[i],
                              {layout_.atY[i], layout_.atDy[i], layout_.atD2y[i]});
          } else {
            out = xAndNumbers(out, layout_.at[i], {layout_.atY[i]});
          }
          if (!layout_.beyond.empty() && layout_.beyond[i] != 0) {
            out = text(out, kBeyondMark);
          }
          break;
        }
        case Section::solve: {
          const SolveRow& root = layout_.solves[i];
          out = numbers(out, {root.y});
          out = xAndNumbers(out, root.x, {});
          if (root.constant) {
            out = text(out, kConstantMark);
          }
          break;
        }
        case Section::extrema: {
          const ExtremumRow& turn = layout_.extrema[i];
          out = xAndNumbers(out, turn.x, {turn.y});
          out = text(out, turn.maximum ? ",max" : ",min");
          break;
        }
        case Section::integral: {
          const IntegralRow& integral = layout_.integrals[i];
          if (layout_.time) {
            out = xAndNumbers(out, integral.a, {});
            out = xAndNumbers(out, integral.b, {integral.area});
          } else {
            out = numbers(out, {integral.a, integral.b, integral.area});
          }
          break;
        }
      }
      *out++ = '\n';
      assert(static_cast<std::size_t>(out - rowStart) <= kMaxRowCharsWithTimes);
    }
    return out;
  }

 private:
  [[nodiscard]] std::int64_t rowCount(Section section) const {
    const auto n = static_cast<std::int64_t>(curve_.pointCount);
    switch (section) {
      case Section::input:
        return static_cast<std::int64_t>(input().size());
      case Section::smoothing:
        return static_cast<std::int64_t>(kSmoothingRows.size());
      case Section::coefficient:
        return n - 1;
      case Section::interpolation:
        return layout_.samplesPerSegment * (n - 1) + 1;
      case Section::evaluation:
        return static_cast<std::int64_t>(layout_.at.size());
      case Section::integral:
        return static_cast<std::int64_t>(layout_.integrals.size());
      case Section::solve:
        return static_cast<std::int64_t>(layout_.solves.size());
      case Section::extrema:
        return static_cast<std::int64_t>(layout_.extrema.size());
    }
    return 0;
  }

  static char* text(char* out, std::string_view words) {
    std::memcpy(out, words.data(), words.size());
    return out + words.size();
  }

  // The points of the input section.
  [[nodiscard]] std::span<const spline::Point> input() const {
    return layout_.input.empty() ? points_ : layout_.input;
  }

  // Row i of the smoothing section, "name,value".
  char* smoothingRow(char* out, std::size_t i) const {
    const std::string_view name = kSmoothingRows[i];
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    const SmoothingRows& rows = layout_.smoothing;
    switch (i) {
      case 0:
        return numbers(out, {rows.lambda});
      case 1:
        return numbers(out, {rows.degreesOfFreedom});
      case 2:
        return numbers(out, {rows.gcv});
      case 3:
        return numbers(out, {rows.rss});
      default:
        *out++ = ',';
        return spline::platform::formatInt(out, rows.merged);
    }
  }

  // ",x,v1,v2,...": x a date with times, else as the values; the values in the report's
  // number form. Without times, the same call as numbers with x first.
  char* xAndNumbers(char* out, double x, std::initializer_list<double> values) const {
    if (!layout_.time) {
      std::array<double, 4> all{x};
      std::copy(values.begin(), values.end(), all.begin() + 1);
      return numbersOf(out, {all.data(), values.size() + 1});
    }
    *out++ = ',';
    out = spline::platform::formatTime(out, x);
    return numbersOf(out, {values.begin(), values.size()});
  }

  char* numbers(char* out, std::initializer_list<double> values) const {
    return numbersOf(out, {values.begin(), values.size()});
  }

  // ",v1,v2,..." in the report's number form.
  char* numbersOf(char* out, std::span<const double> values) const {
    if (!layout_.exact) {
      return spline::platform::formatFieldsG(out, values);
    }
    for (const double value : values) {
      *out++ = ',';
      out = spline::platform::formatExact(out, value);
    }
    return out;
  }

  const spline::CubicSpline& curve_;
  std::span<const spline::Point> points_;
  const ReportLayout& layout_;
  std::size_t section_ = 0;  // the section next() stands in, as an index into the layout
  std::int64_t row_ = 0;     // its next row
  bool headed_ = false;      // its heading has been given out
  std::optional<spline::SampleWalk> walk_;
};

}  // namespace

bool writeReport(const spline::CubicSpline& curve, std::span<const spline::Point> points,
                 const ReportLayout& layout, const std::function<bool(std::string_view)>& write,
                 const spline::platform::Resources& resources) {
  ReportBlocks blocks(curve, points, layout);
  return spline::platform::writeInOrder<Block>(
      resources, kBlockChars, [&](Block& block) { return blocks.next(block); },
      [&](const Block& block, char* text) { return blocks.format(block, text); }, write);
}

}  // namespace app
