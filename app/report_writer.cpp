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
    std::optional<spline::SampleWalk> walk = block.walk;
    std::optional<EvaluationRows> evaluation;
    if (block.section == Section::evaluation) {
      evaluation.emplace(blocks_, block.row);
    }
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
          const EvaluationRow row = evaluation->take();
          if (layout_.derivatives) {
            out = xAndNumbers(out, row.x, {row.y, row.dy, row.d2y});
          } else {
            out = xAndNumbers(out, row.x, {row.y});
          }
          if (row.beyond) {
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

  const ReportBlocks& blocks_;
  const spline::CubicSpline& curve_;
  const ReportLayout& layout_;
};

}  // namespace

bool writeReport(const spline::CubicSpline& curve, std::span<const spline::Point> points,
                 const ReportLayout& layout, const std::function<bool(std::string_view)>& write,
                 const spline::platform::Resources& resources) {
  ReportBlocks blocks(curve, points, layout);
  if (layout.format == ReportFormat::json) {
    return detail::writeJson(blocks, write, resources);
  }
  const TextBlocks text(blocks);
  return spline::platform::writeInOrder<Block>(
      resources, kBlockChars, [&](Block& block) { return blocks.next(block, false); },
      [&](const Block& block, char* out) { return text.format(block, out); }, write);
}

}  // namespace app
