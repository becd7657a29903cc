#include "report_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "json_writer.hpp"
#include "platform/number_format.hpp"
#include "platform/ordered_writer.hpp"
#include "platform/time_format.hpp"
#include "report.hpp"
#include "report_blocks.hpp"
#include "spline/interpolate.hpp"

namespace app {
namespace detail {

bool ReportBlocks::next(Block& block, bool closing) {
  while (section_ < layout_.sections.size()) {
    const Section section = layout_.sections[section_];
    const std::int64_t rows = rowCount(section);
    // A section's first block carries its heading, even when it has no rows.
    if (!headed_ || row_ < rows) {
      block.section = section;
      block.first = !headed_;
      block.afterOther = section_ > 0;
      block.closing = false;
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
  if (closing && !closed_) {
    closed_ = true;
    block.first = false;
    block.afterOther = true;
    block.closing = true;
    block.row = 0;
    block.count = 0;
    block.walk.reset();
    return true;
  }
  return false;
}

std::int64_t ReportBlocks::rowCount(Section section) const {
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
    case Section::evaluation: {
      auto rows = static_cast<std::int64_t>(layout_.at.size());
      for (const EvenRows& even : layout_.even) {
        rows += even.count;
      }
      return rows;
    }
    case Section::integral:
      return static_cast<std::int64_t>(layout_.integrals.size());
    case Section::solve:
      return static_cast<std::int64_t>(layout_.solves.size());
    case Section::extrema:
      return static_cast<std::int64_t>(layout_.extrema.size());
  }
  return 0;
}

EvaluationRows::EvaluationRows(const ReportBlocks& blocks, std::int64_t first)
    : blocks_(blocks), row_(first) {
  // Beyond the listed rows: the part and the index of the first row.
  std::int64_t rest = row_ - static_cast<std::int64_t>(blocks_.layout().at.size());
  const std::span<const EvenRows> even = blocks_.layout().even;
  while (rest > 0 && part_ < even.size() && rest >= even[part_].count) {
    rest -= even[part_].count;
    ++part_;
  }
  index_ = std::max<std::int64_t>(rest, 0);
}

EvaluationRow EvaluationRows::take() {
  const ReportLayout& layout = blocks_.layout();
  EvaluationRow row;
  if (row_ < static_cast<std::int64_t>(layout.at.size())) {
    const auto i = static_cast<std::size_t>(row_++);
    row.x = layout.at[i];
    row.y = layout.atY[i];
    if (layout.derivatives) {
      row.dy = layout.atDy[i];
      row.d2y = layout.atD2y[i];
    }
    row.beyond = !layout.beyond.empty() && layout.beyond[i] != 0;
    return row;
  }
  while (index_ == layout.even[part_].count) {  // the part is done: the next one's first row
    ++part_;
    index_ = 0;
    searched_ = false;
  }
  const spline::CubicSpline& curve = blocks_.curve();
  const std::span<const spline::Point> points = blocks_.points();
  row.x = layout.even[part_].x(index_++);
  segment_ = searched_ ? spline::segmentFrom(curve, points, row.x, segment_)
                       : spline::segmentOf(curve, points, row.x);
  searched_ = true;
  const spline::SegmentAt segment(curve, points, segment_);
  row.y = segment.value(row.x);
  if (layout.derivatives) {
    row.dy = segment.slope(row.x);
    row.d2y = segment.secondDerivative(row.x);
  }
  return row;
}

}  // namespace detail

namespace {

using detail::Block;
using detail::EvaluationRow;
using detail::EvaluationRows;
using detail::heading;
using detail::kRowsPerBlock;
using detail::kSmoothingRows;
using detail::ReportBlocks;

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

// A block is formatted in passes of this many rows, whose values and rounded digits stay
// in the first-level cache between the passes.
constexpr std::int64_t kRowsPerPass = 128;
// The most values a row holds: the coefficient section's four.
constexpr std::size_t kMaxValueColumns = 4;

// The text of the report's blocks.
class TextBlocks {
 public:
  explicit TextBlocks(const ReportBlocks& blocks)
      : blocks_(blocks), curve_(blocks.curve()), layout_(blocks.layout()) {}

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
    std::array<bool, kRowsPerPass> beyond{};  // the evaluation's rows beyond the points
    Pass pass{block.walk, {}};
    if (block.section == Section::evaluation) {
      pass.evaluation.emplace(blocks_, block.row);
    }
    spline::platform::IntCounter number(block.row);
    for (std::int64_t first = block.row; first < block.row + block.count; first += kRowsPerPass) {
      const auto count =
          static_cast<std::size_t>(std::min(kRowsPerPass, block.row + block.count - first));
      const auto begin = static_cast<std::size_t>(first);
      fillValues(block.section, begin, count, pass, values.data(), beyond.data());
      if (!layout_.exact) {
        spline::platform::roundFieldsG({values.data(), count * columns}, rounded.data());
      }
      for (std::size_t r = 0; r < count; ++r, number.increment()) {
        [[maybe_unused]] const char* const rowStart = out;
        out = number.write(out);
        if (layout_.time) {
          out = rowWithTimes(block.section, out, values.data() + r * columns,
                             rounded.data() + r * columns, columns);
        } else if (layout_.exact) {
          for (std::size_t c = 0; c < columns; ++c) {
            *out++ = ',';
            out = spline::platform::formatExact(out, values[r * columns + c]);
          }
        } else {
          out = spline::platform::writeFieldsG(out, {rounded.data() + r * columns, columns});
        }
        if (marked) {
          out = text(out, mark(block.section, begin + r, beyond[r]));
        }
        *out++ = '\n';
        assert(static_cast<std::size_t>(out - rowStart) <= kMaxRowCharsWithTimes);
      }
    }
    return out;
  }

 private:
  // What a block's passes carry from one to the next: the interpolation's walk, standing at
  // the pass's first row, and the evaluation's rows.
  struct Pass {
    std::optional<spline::SampleWalk> walk;
    std::optional<EvaluationRows> evaluation;
  };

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

  // Whether column c of the section's rows is an x: the first, but for the solve section's
  // rows (y, x) and the coefficients (none), and the integral's first two (its bounds).
  static constexpr bool isX(Section section, std::size_t c) {
    switch (section) {
      case Section::coefficient:
      case Section::smoothing:
        return false;
      case Section::solve:
        return c == 1;
      case Section::integral:
        return c < 2;
      case Section::input:
      case Section::interpolation:
      case Section::evaluation:
      case Section::extrema:
        break;
    }
    return c == 0;
  }

  // The columns of a row when x is a time: each x an ISO 8601 UTC date-time, the other
  // values in the report's number form.
  char* rowWithTimes(Section section, char* out, const double* values,
                     const spline::platform::RoundedG* rounded, std::size_t columns) const {
    for (std::size_t c = 0; c < columns; ++c) {
      if (isX(section, c)) {
        *out++ = ',';
        out = spline::platform::formatTime(out, values[c]);
      } else if (layout_.exact) {
        *out++ = ',';
        out = spline::platform::formatExact(out, values[c]);
      } else {
        out = spline::platform::writeFieldsG(out, {rounded + c, 1});
      }
    }
    return out;
  }

  static constexpr bool hasMarks(Section section) {
    return section == Section::evaluation || section == Section::solve ||
           section == Section::extrema;
  }

  // The mark that row i of the section ends with, if any (beyond: an evaluation's row lies
  // beyond the points).
  [[nodiscard]] std::string_view mark(Section section, std::size_t i, bool beyond) const {
    switch (section) {
      case Section::evaluation:
        return beyond ? kBeyondMark : "";
      case Section::solve:
        return layout_.solves[i].constant ? kConstantMark : "";
      case Section::extrema:
        return layout_.extrema[i].maximum ? ",max" : ",min";
      default:
        return "";
    }
  }

  // The values of rows [first, first + count) of the section, row after row, at out, and
  // for an evaluation whether each row is beyond the points; the pass's walk and
  // evaluation rows stand at the first row and are moved past the last.
  void fillValues(Section section, std::size_t first, std::size_t count, Pass& pass, double* out,
                  bool* beyond) const {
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
        for (std::size_t i = 0; i < count; ++i, pass.walk->advance()) {
          const spline::Point sample = pass.walk->current();
          *out++ = sample.x;
          *out++ = sample.y;
        }
        return;
      case Section::evaluation:
        for (std::size_t i = 0; i < count; ++i) {
          const EvaluationRow row = pass.evaluation->take();
          *out++ = row.x;
          *out++ = row.y;
          if (layout_.derivatives) {
            *out++ = row.dy;
            *out++ = row.d2y;
          }
          beyond[i] = row.beyond;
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

  [[nodiscard]] std::span<const spline::Point> input() const { return blocks_.input(); }

  // Row i of the smoothing section, "name,value".
  char* smoothingRow(char* out, std::size_t i) const {
    const std::string_view name = kSmoothingRows[i];
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    return detail::smoothingValue(out, *layout_.smoothing, i,
                                  [this](char* to, double value) { return numbers(to, {value}); });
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

  const ReportBlocks& blocks_;
  const spline::CubicSpline& curve_;
  const ReportLayout& layout_;
};

}  // namespace

bool writeReport(const spline::Curve& curve, const ReportLayout& layout,
                 const std::function<bool(std::string_view)>& write,
                 const spline::platform::Resources& resources) {
  ReportBlocks blocks(curve, layout);
  if (layout.format == ReportFormat::json) {
    return detail::writeJson(blocks, write, resources);
  }
  const TextBlocks text(blocks);
  return spline::platform::writeInOrder<Block>(
      resources, kBlockChars, [&](Block& block) { return blocks.next(block, false); },
      [&](const Block& block, char* out) { return text.format(block, out); }, write);
}

}  // namespace app
