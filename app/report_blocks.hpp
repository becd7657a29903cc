#pragma once

// The report's rows, in blocks: which rows a block holds and what each row says, for the
// writers of its text and of its JSON document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report.hpp"
#include "report_sections.hpp"
#include "report_writer.hpp"
#include "spline/cubic_spline.hpp"
#include "spline/interpolate.hpp"
#include "spline/point.hpp"
#include "spline/run_curve.hpp"
#include "spline/smoothing_statistics.hpp"

namespace app::detail {

// Each block is handed from a worker to the writer once, which costs a wake-up of a waiting
// thread; blocks this large keep that small beside their formatting, and the ring of
// 2 * threads of them still small beside the points.
inline constexpr std::int64_t kRowsPerBlock = 4096;

// A run of rows of one section; the first block of a section carries its heading.
struct Block {
  Section section = Section::input;
  bool first = false;       // the section's first block
  bool afterOther = false;  // another section came before: an empty line first
  bool closing = false;     // after the last section, no rows: the end of a JSON document
  std::int64_t row = 0;     // the first row
  std::int64_t count = 0;
  std::size_t series = 0;   // of a report of many series, the one whose rows these are
  bool rowsBefore = false;  // rows of the section (of series before) came before this block
  std::optional<spline::SampleWalk> walk;  // interpolation: standing at the first row
};

// One row of the evaluation section.
struct EvaluationRow {
  double x = 0.0;
  double y = 0.0;
  double dy = 0.0;   // with derivatives
  double d2y = 0.0;  // with derivatives
  bool beyond = false;
};

class ReportBlocks {
 public:
  ReportBlocks(const spline::Curve& curve, const ReportLayout& layout)
      : curve_(spline::detail::RunCurves::coefficients(curve)),
        points_(curve.points()),
        layout_(layout) {}

  // The next block, in order; with closing, a last block with no rows after the sections.
  bool next(Block& block, bool closing);
  // The next block of the section the blocks stand in, or, once it has none, false, the
  // blocks then standing in the section after it.
  bool nextInSection(Block& block);

  [[nodiscard]] const spline::CubicSpline& curve() const { return curve_; }
  [[nodiscard]] std::span<const spline::Point> points() const { return points_; }
  [[nodiscard]] const ReportLayout& layout() const { return layout_; }
  // The points of the input section.
  [[nodiscard]] std::span<const spline::Point> input() const {
    return layout_.input.empty() ? points_ : layout_.input;
  }

 private:
  const spline::CubicSpline& curve_;
  std::span<const spline::Point> points_;
  const ReportLayout& layout_;
  std::size_t section_ = 0;  // the section next() stands in, as an index into the layout
  std::int64_t row_ = 0;     // its next row
  bool headed_ = false;      // its heading has been given out
  bool closed_ = false;      // the closing block has been given out
  std::optional<spline::SampleWalk> walk_;
};

// Blocks written as one: consecutive blocks of one section, of at most kRowsPerBlock rows in
// all (the blocks of many small series, handed to a thread at once).
struct BlockRun {
  std::vector<Block> parts;
};

// The blocks of a report of many series: each section's blocks of every series in their
// order, the section's heading (with a first column, series) in the first series' first
// block, and each row of a series headed by its name. A report of one series without a name
// is the report of that series alone.
class ManyBlocks {
 public:
  // One series: its blocks and its name as the text and JSON write it (a field of the text,
  // quoted where the reader would need it; a JSON string).
  struct Series {
    ReportBlocks blocks;
    std::string textName;
    std::string jsonName;
  };

  ManyBlocks(std::vector<Series> series, bool named) : series_(std::move(series)), named_(named) {}

  // The next run of blocks, in order; with closing, a last block with no rows after the
  // sections, in a run of its own.
  bool next(BlockRun& run, bool closing);

  [[nodiscard]] const ReportBlocks& series(std::size_t i) const { return series_[i].blocks; }
  [[nodiscard]] const Series& named(std::size_t i) const { return series_[i]; }
  // Whether each row starts with its series' name.
  [[nodiscard]] bool named() const { return named_; }
  [[nodiscard]] const ReportLayout& layout() const { return series_.front().blocks.layout(); }
  // The longest name, in the text and in JSON.
  [[nodiscard]] std::size_t longestName() const;

 private:
  std::vector<Series> series_;
  bool named_ = false;
  std::size_t section_ = 0;  // the section next() stands in
  std::size_t at_ = 0;       // and the series
  bool rows_ = false;        // rows of the section have been given out
  bool closed_ = false;
  std::optional<Block> pending_;  // the block after the last run given out

  bool nextPart(Block& block, bool closing);
};

// The rows of the evaluation section from one row on, in order: the listed x (--at,
// --at-file) with their values, then the even rows, whose values are computed here, each
// as evaluate, evaluateSlope and evaluateSecondDerivative give it, with the segment searched
// forward from the row before.
class EvaluationRows {
 public:
  EvaluationRows(const ReportBlocks& blocks, std::int64_t first);

  // The current row; then moves on to the next.
  EvaluationRow take();

 private:
  const ReportBlocks& blocks_;
  std::int64_t row_;         // the current row, among the listed ones
  std::size_t part_ = 0;     // beyond them: the even rows' part
  std::int64_t index_ = 0;   // and the index in it
  std::size_t segment_ = 0;  // the segment of the part's row before
  bool searched_ = false;    // whether segment_ has been found in this part
};

// Whether a section's extra columns (SectionRecord::extra) are in the layout's rows, and the
// values of its rows with them.
inline bool extraIn(const SectionRecord& record, const ReportLayout& layout) {
  return (record.extra == SectionRecord::Extra::smoothing && layout.smoothing != nullptr) ||
         (record.extra == SectionRecord::Extra::band && layout.band);
}
inline std::size_t columnsIn(const SectionRecord& record, const ReportLayout& layout) {
  return record.columnsWith(layout.derivatives) +
         (extraIn(record, layout) ? record.extraColumns : 0);
}

// What the passes of a block carry from one to the next: the samples' walk, standing at the
// pass's first row, and the evaluation's rows, made at the block's first.
struct Pass {
  std::optional<spline::SampleWalk> walk;
  std::optional<EvaluationRows> evaluation;
  std::optional<spline::detail::BandWalk> band;  // with --band
};

}  // namespace app::detail
