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
#include "report.hpp"
#include "spline/interpolate.hpp"

namespace app {
namespace {

// Each block is handed from a worker to the writer once, which costs a wake-up of a waiting
// thread; blocks this large keep that small beside their formatting, and the ring of
// 2 * threads of them still small beside the points.
constexpr std::int64_t kRowsPerBlock = 4096;
// A block is formatted in passes of this many rows, whose values and rounded digits stay
// in the first-level cache between the passes.
constexpr std::int64_t kRowsPerPass = 128;
// The most values a row holds: the coefficient section's four.
constexpr std::size_t kMaxValueColumns = 4;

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
constexpr std::size_t kBlockChars = kMaxHeadingChars + kRowsPerBlock * kMaxRowChars;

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
    if (block.section == Section::smoothing) {
      for (std::int64_t r = block.row; r < block.row + block.count; ++r) {
        out = smoothingRow(out, static_cast<std::size_t>(r));
        *out++ = '\n';
      }
      return out;
    }
    // In passes of a few rows: the values of every row first, straight from the section's
    // arrays, then (unless every number is exact) all of them rounded, then the text of
    // each row placed.
    const std::size_t columns = valueColumns(block.section);
    const bool marked = hasMarks(block.section);
    std::array<double, kRowsPerPass * kMaxValueColumns> values;
    std::array<spline::platform::RoundedG, kRowsPerPass * kMaxValueColumns> rounded;
    std::optional<spline::SampleWalk> walk = block.walk;
    spline::platform::IntCounter number(block.row);
    for (std::int64_t first = block.row; first < block.row + block.count; first += kRowsPerPass) {
      const auto count =
          static_cast<std::size_t>(std::min(kRowsPerPass, block.row + block.count - first));
      const auto begin = static_cast<std::size_t>(first);
      fillValues(block.section, begin, count, walk, values.data());
      if (!layout_.exact) {
        spline::platform::roundFieldsG({values.data(), count * columns}, rounded.data());
      }
      for (std::size_t r = 0; r < count; ++r, number.increment()) {
        [[maybe_unused]] const char* const rowStart = out;
        out = number.write(out);
        if (layout_.exact) {
          for (std::size_t c = 0; c < columns; ++c) {
            *out++ = ',';
            out = spline::platform::formatExact(out, values[r * columns + c]);
          }
        } else {
          out = spline::platform::writeFieldsG(out, {rounded.data() + r * columns, columns});
        }
        if (marked) {
          out = text(out, mark(block.section, begin + r));
        }
        *out++ = '\n';
        assert(static_cast<std::size_t>(out - rowStart) <= kMaxRowChars);
      }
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

  // The numbers of a row of the section (the smoothing section's rows aside).
  [[nodiscard]] std::size_t valueColumns(Section section) const {
    switch (section) {
      case Section::coefficient:
        return 4;
      case Section::evaluation:
        return layout_.derivatives ? 4 : 2;
      case Section::integral:
        return 3;
      case Section::input:
      case Section::smoothing:
      case Section::interpolation:
      case Section::solve:
      case Section::extrema:
        break;
    }
    return 2;
  }

  static constexpr bool hasMarks(Section section) {
    return section == Section::evaluation || section == Section::solve ||
           section == Section::extrema;
  }

  // The mark that row i of the section ends with, if any.
  [[nodiscard]] std::string_view mark(Section section, std::size_t i) const {
    switch (section) {
      case Section::evaluation:
        return !layout_.beyond.empty() && layout_.beyond[i] != 0 ? kBeyondMark : "";
      case Section::solve:
        return layout_.solves[i].constant ? kConstantMark : "";
      case Section::extrema:
        return layout_.extrema[i].maximum ? ",max" : ",min";
      default:
        return "";
    }
  }

  // The values of rows [first, first + count) of the section, row after row, at out; walk
  // stands at the first row of an interpolation section and is moved past the last.
  void fillValues(Section section, std::size_t first, std::size_t count,
                  std::optional<spline::SampleWalk>& walk, double* out) const {
    const std::size_t end = first + count;
    switch (section) {
      case Section::input:
        for (const spline::Point& point : input().subspan(first, count)) {
          *out++ = point.x;
          *out++ = point.y;
        }
        return;
      case Section::coefficient:
        for (std::size_t i = first; i < end; ++i) {
          *out++ = curve_.a[i];
          *out++ = curve_.b[i];
          *out++ = curve_.c[i];
          *out++ = curve_.d[i];
        }
        return;
      case Section::interpolation:
        for (std::size_t i = 0; i < count; ++i, walk->advance()) {
          const spline::Point sample = walk->current();
          *out++ = sample.x;
          *out++ = sample.y;
        }
        return;
      case Section::evaluation:
        for (std::size_t i = first; i < end; ++i) {
          *out++ = layout_.at[i];
          *out++ = layout_.atY[i];
          if (layout_.derivatives) {
            *out++ = layout_.atDy[i];
            *out++ = layout_.atD2y[i];
          }
        }
        return;
      case Section::solve:
        for (const SolveRow& root : layout_.solves.subspan(first, count)) {
          *out++ = root.y;
          *out++ = root.x;
        }
        return;
      case Section::extrema:
        for (const ExtremumRow& turn : layout_.extrema.subspan(first, count)) {
          *out++ = turn.x;
          *out++ = turn.y;
        }
        return;
      case Section::integral:
        for (const IntegralRow& integral : layout_.integrals.subspan(first, count)) {
          *out++ = integral.a;
          *out++ = integral.b;
          *out++ = integral.area;
        }
        return;
      case Section::smoothing:
        return;
    }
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

  // ",v1,v2,..." in the report's number form.
  char* numbers(char* out, std::initializer_list<double> values) const {
    if (!layout_.exact) {
      return spline::platform::formatFieldsG(out, {values.begin(), values.size()});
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
