/*
 * Cuts a report into blocks of rows, section by section, and formats those blocks as text.
 * ReportBlocks hands out the blocks of one series and keeps its place between calls; ManyBlocks
 * takes the series in turn within each section and gathers their parts into runs; TextBlocks
 * formats each part as its section's record describes. Both writeReport and writeSeriesReport
 * build a ManyBlocks and give it to the writer that the layout's format selects. Cutting moves
 * shared state on and so goes in report order, while formatting works from what a block carries.
 * The buffer bounds are computed from kSections, so they follow its records.
 */
#include "report_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_format.hpp"
#include "platform/ordered_writer.hpp"
#include "platform/time_format.hpp"
#include "report.hpp"
#include "report_blocks.hpp"
#include "report_formats.hpp"
#include "report_sections.hpp"

namespace app {
namespace detail {

// Gives the next block of the current section, or moves to the next section and returns false.
// False therefore means only that this section is done: next() loops on it, and
// ManyBlocks::nextPart uses it to turn to the next series. A section with 0 rows gives one block
// of count 0 for its heading, and false on the call after.
bool ReportBlocks::nextInSection(Block& block) {
  if (section_ < layout_.sections.size()) {
    const Section section = layout_.sections[section_];
    const std::int64_t rows = recordOf(section).rows(*this);
    // A section's first block carries its heading, even when it has no rows.
    if (!headed_ || row_ < rows) {
      block.section = section;
      block.first = !headed_;
      block.afterOther = section_ > 0;
      block.closing = false;
      block.row = row_;
      block.count = std::min(kRowsPerBlock, rows - row_);
      block.walk.reset();
      if (recordOf(section).walksSamples) {
        if (!walk_.has_value()) {
          walk_.emplace(curve_, points_, layout_.samplesPerSegment);
        }
        // The block takes the walk as it stands at its first row, and only then does the shared
        // one skip the block's rows. In the other order each block would start at the samples of
        // the one after it.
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

// A false from nextInSection has already moved section_ on, so the loop goes on to the next
// section and ends when none is left. With closing, one last block without rows follows the
// sections; closed_ keeps it from being given twice.
bool ReportBlocks::next(Block& block, bool closing) {
  while (section_ < layout_.sections.size()) {
    if (nextInSection(block)) {
      return true;
    }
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

// Gathers consecutive parts into one run, so that many short series do not each need a run of
// their own: parts of 10, 20 and 30 rows of one section share a run if a block may hold 60.
// Returns false only when nothing was gathered, which is the end of the report.
bool ManyBlocks::next(BlockRun& run, bool closing) {
  run.parts.clear();
  std::int64_t rows = 0;
  for (;;) {
    if (!pending_.has_value()) {
      Block block;
      if (!nextPart(block, closing)) {
        break;
      }
      pending_ = block;
    }
    // A run is of one section, and of at most a block's rows.
    if (!run.parts.empty() && (pending_->section != run.parts.front().section ||
                               pending_->closing || rows + pending_->count > kRowsPerBlock)) {
      // The part that did not fit stays in pending_ and opens the next run. An empty run takes any
      // part, so each call moves on.
      return true;
    }
    rows += pending_->count;
    run.parts.push_back(*pending_);
    pending_.reset();
    // The closing part is alone in its run: the test above ends a run that already has parts
    // before it, and this one lets nothing follow it.
    if (run.parts.back().closing) {
      break;
    }
  }
  return !run.parts.empty();
}

// Goes through the sections outside and the series inside. Each series' ReportBlocks keeps its own
// section, and they stay in step because each is called until it returns false once per section;
// this needs the same list of sections in every layout.
bool ManyBlocks::nextPart(Block& block, bool closing) {
  const std::size_t sections = layout().sections.size();
  while (section_ < sections) {
    while (at_ < series_.size()) {
      if (series_[at_].blocks.nextInSection(block)) {
        // Every series marks its own first block of a section, but the heading is wanted once, so
        // only the first series keeps the mark, even when it has no rows.
        block.first = block.first && at_ == 0;
        block.series = at_;
        // Set before this block is counted, so it tells whether an earlier block of the section,
        // of any series, had rows.
        block.rowsBefore = rows_;
        rows_ = rows_ || block.count > 0;
        return true;
      }
      ++at_;
    }
    at_ = 0;
    rows_ = false;
    ++section_;
  }
  if (closing && !closed_) {
    closed_ = true;
    block = Block{};
    block.afterOther = true;
    block.closing = true;
    return true;
  }
  return false;
}

std::size_t ManyBlocks::longestName() const {
  std::size_t longest = 0;
  for (const Series& one : series_) {
    // Takes the longer of both forms, so the bound holds whichever of them is written.
    longest = std::max({longest, one.textName.size(), one.jsonName.size()});
  }
  return longest;
}

}  // namespace detail

namespace {

using detail::Block;
using detail::BlockRun;
using detail::kRowsPerBlock;
using detail::kSections;
using detail::ManyBlocks;
using detail::Pass;
using detail::recordOf;
using detail::ReportBlocks;
using detail::SectionRecord;

// The bounds of a block, from the records: each section's last heading line names its
// columns, and each row has one number (the row's, then the values) per column.
constexpr std::size_t columnsOf(std::string_view text) {
  // The search starts before the heading's final newline, so it finds the one that ends the line
  // before. For "t\na,b\n" that is at 1 and the names are "a,b\n", one comma and so two columns;
  // in a heading of one line npos + 1 wraps to 0 and the whole text is taken.
  const std::string_view names = text.substr(text.rfind('\n', text.size() - 2) + 1);
  return static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')) + 1;
}
template <typename Measure>
constexpr std::size_t largestOverSections(Measure measure) {
  std::size_t largest = 0;
  for (const SectionRecord& record : kSections) {
    // Both headings are measured, since the one with derivatives can name more columns.
    for (const bool derivatives : {false, true}) {
      largest = std::max(largest, measure(record.headingWith(derivatives)));
    }
  }
  return largest;
}
// The heading with the empty line before it.
constexpr std::size_t kMaxHeadingChars =
    largestOverSections([](std::string_view text) { return text.size() + 1; }) +
    detail::kMostExtraChars;
// Its numbers, the commas between them, a mark and the newline.
constexpr std::size_t kMaxRowChars = largestOverSections([](std::string_view text) {
  const std::size_t columns = columnsOf(text) + detail::kMostExtraColumns;
  return columns * spline::platform::kMaxNumberChars + (columns - 1) + detail::kMostMarkChars + 1;
});
// Each x of a row perhaps a date.
constexpr std::size_t kMaxTimeExtra =
    spline::platform::kMaxTimeChars > spline::platform::kMaxNumberChars
        ? spline::platform::kMaxTimeChars - spline::platform::kMaxNumberChars
        : 0;
constexpr std::size_t kMaxRowCharsWithTimes = kMaxRowChars + detail::kMostXColumns * kMaxTimeExtra;
// One heading is enough for a whole run: a run is of one section, and only its first part can
// carry the heading.
constexpr std::size_t kBlockChars = kMaxHeadingChars + kRowsPerBlock * kMaxRowCharsWithTimes;

// A block is formatted in passes of this many rows, whose values and rounded digits stay
// in the first-level cache between the passes.
constexpr std::int64_t kRowsPerPass = 128;
// The most values a row holds.
constexpr std::size_t kMaxValueColumns = [] {
  std::size_t most = 0;
  for (const SectionRecord& record : kSections) {
    most = std::max({most, record.columns + record.extraColumns,
                     record.derivativesColumns + record.extraColumns});
  }
  return most;
}();

// A section's heading with a first column, series, before the names of its last line.
char* headingWithSeries(char* out, std::string_view heading) {
  // Finds the start of the last line as columnsOf does, with or without a final newline: "t\na,b"
  // becomes "t\nseries,a,b".
  const std::size_t names = heading.rfind('\n', heading.size() - 2) + 1;
  std::memcpy(out, heading.data(), names);
  out += names;
  constexpr std::string_view kSeries = "series,";
  std::memcpy(out, kSeries.data(), kSeries.size());
  out += kSeries.size();
  std::memcpy(out, heading.data() + names, heading.size() - names);
  return out + (heading.size() - names);
}

// The text of the report's blocks.
class TextBlocks {
 public:
  explicit TextBlocks(const ManyBlocks& many) : many_(many), layout_(many.layout()) {}

  // Writes one block at out and returns the end of what it wrote. It checks no space: the caller's
  // buffer must have room, by the bounds above.
  char* format(const Block& block, char* out) const {
    const SectionRecord& record = recordOf(block.section);
    const ReportBlocks& blocks = many_.series(block.series);
    if (block.first) {
      if (block.afterOther) {
        *out++ = '\n';
      }
      const std::string_view heading = record.headingWith(layout_.derivatives);
      if (detail::extraIn(record, layout_)) {
        // The extra names belong on the heading's last line, so its newline is taken off, the
        // names are added and the newline is put back.
        const std::string_view bare = heading.substr(0, heading.size() - 1);
        out = many_.named() ? headingWithSeries(out, bare) : text(out, bare);
        out = text(out, record.extraNames);
        *out++ = '\n';
      } else {
        out = many_.named() ? headingWithSeries(out, heading) : text(out, heading);
      }
    }
    const std::string_view name =
        many_.named() ? std::string_view(many_.named(block.series).textName) : std::string_view();
    // In passes of a few rows: the values of every row first, as the section's record fills
    // them, then (unless every number is exact) all of them rounded, then the text of each
    // row placed.
    const std::size_t columns = detail::columnsIn(record, layout_);
    const bool marked = record.marked();
    std::array<double, kRowsPerPass * kMaxValueColumns> values;
    std::array<spline::platform::RoundedG, kRowsPerPass * kMaxValueColumns> rounded;
    std::array<std::uint8_t, kRowsPerPass> marks{};
    Pass pass{block.walk, {}, {}};
    if (!record.rowNames.empty()) {
      return namedRows(record, blocks, block, pass, values.data(), name, out);
    }
    // The number starts at the block's row in its own section and series, so numbering runs on
    // across blocks and starts again with each series.
    spline::platform::IntCounter number(block.row);
    for (std::int64_t first = block.row; first < block.row + block.count; first += kRowsPerPass) {
      // The last pass takes what is left: a block of 300 rows goes in passes of 128, 128 and 44.
      const auto count =
          static_cast<std::size_t>(std::min(kRowsPerPass, block.row + block.count - first));
      // Passes must run in row order, as each fill leaves pass at the row after its last, where
      // the next one begins.
      record.fill(blocks, pass, static_cast<std::size_t>(first), count, values.data(),
                  marks.data());
      if (!layout_.exact) {
        // Values lie row after row without gaps, so one call rounds the whole pass. With exact
        // numbers rounded stays unset, and no branch below reads it.
        spline::platform::roundFieldsG({values.data(), count * columns}, rounded.data());
      }
      for (std::size_t r = 0; r < count; ++r, number.increment()) {
        [[maybe_unused]] const char* const rowStart = out;
        if (many_.named()) {
          out = text(out, name);
          *out++ = ',';
        }
        out = number.write(out);
        // Tested before exact, because rowWithTimes deals with both number forms itself.
        if (layout_.time) {
          out = rowWithTimes(record, out, values.data() + r * columns, rounded.data() + r * columns,
                             columns);
        } else if (layout_.exact) {
          for (std::size_t c = 0; c < columns; ++c) {
            *out++ = ',';
            out = spline::platform::formatExact(out, values[r * columns + c]);
          }
        } else {
          out = spline::platform::writeFieldsG(out, {rounded.data() + r * columns, columns});
        }
        if (marked) {
          // The mark picks the ending: an evaluation row with mark 1 ends in ",extrapolated", one
          // with mark 0 adds nothing.
          out = text(out, record.textMarks[marks[r]]);
        }
        *out++ = '\n';
        assert(static_cast<std::size_t>(out - rowStart) <= kMaxRowCharsWithTimes + name.size() + 1);
      }
    }
    return out;
  }

 private:
  // The columns of a row when x is a time: each x an ISO 8601 UTC date-time, the other
  // values in the report's number form.
  char* rowWithTimes(const SectionRecord& record, char* out, const double* values,
                     const spline::platform::RoundedG* rounded, std::size_t columns) const {
    for (std::size_t c = 0; c < columns; ++c) {
      if (record.isX(c)) {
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

  // The rows of a section whose rows are named, "name,value" (a count as an integer); a
  // few, all in one pass.
  char* namedRows(const SectionRecord& record, const ReportBlocks& blocks, const Block& block,
                  Pass& pass, double* values, std::string_view name, char* out) const {
    const auto first = static_cast<std::size_t>(block.row);
    const auto count = static_cast<std::size_t>(block.count);
    // The values array has room for one pass only, and these rows are not split.
    assert(count <= kRowsPerPass);
    record.fill(blocks, pass, first, count, values, nullptr);
    for (std::size_t r = 0; r < count; ++r) {
      if (many_.named()) {
        out = text(out, name);
        *out++ = ',';
      }
      // Names and count bits go by the row in the section, values by the row in the block. In the
      // smoothing section bit 4 of countRows is set, so "merged" is written as an integer.
      out = text(out, record.rowNames[first + r]);
      if (record.isCount(first + r)) {
        *out++ = ',';
        out = spline::platform::formatInt(out, static_cast<std::int64_t>(values[r]));
      } else {
        out = numbersOf(out, {values + r, 1});
      }
      *out++ = '\n';
    }
    return out;
  }

  static char* text(char* out, std::string_view words) {
    std::memcpy(out, words.data(), words.size());
    return out + words.size();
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

  // Both are references, so the ManyBlocks must outlive this object.
  const ManyBlocks& many_;
  const ReportLayout& layout_;
};

}  // namespace

namespace detail {

bool writeText(ManyBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources) {
  const TextBlocks text(blocks);
  // Each row perhaps a series' name and its comma, and the heading its column.
  const std::size_t blockChars =
      blocks.named() ? kBlockChars + kRowsPerBlock * (blocks.longestName() + 1) + 8 : kBlockChars;
  // The first function alone moves the blocks on; the second formats a run into a buffer of
  // blockChars. The false asks for no closing block, as the text has nothing to write after its
  // last section. The 8 above covers the 7 characters of "series,".
  return spline::platform::writeInOrder<BlockRun>(
      resources, blockChars, [&](BlockRun& run) { return blocks.next(run, false); },
      [&](const BlockRun& run, char* out) {
        for (const Block& block : run.parts) {
          out = text.format(block, out);
        }
        return out;
      },
      write);
}

}  // namespace detail

bool writeReport(const spline::Curve& curve, const ReportLayout& layout,
                 const std::function<bool(std::string_view)>& write,
                 const spline::platform::Resources& resources) {
  // A single report is one series with empty names, so it takes the same path as a report of many.
  std::vector<ManyBlocks::Series> one;
  one.push_back({ReportBlocks(curve, layout), {}, {}});
  ManyBlocks blocks(std::move(one), false);
  return detail::formatOf(layout.format).write(blocks, write, resources);
}

// A quote inside a quoted field is doubled, so a"b becomes "a""b"; an empty name becomes a pair of
// quotes.
std::string textField(std::string_view name) {
  const bool plain = !name.empty() && name.front() != '#' &&
                     name.find_first_of(",;\" \t") == std::string_view::npos;
  if (plain) {
    return std::string(name);
  }
  std::string field = "\"";
  for (const char c : name) {
    field += c;
    if (c == '"') {
      field += '"';
    }
  }
  return field + '"';
}

std::string jsonString(std::string_view name) {
  std::string out = "\"";
  for (const char c : name) {
    // Plain char may be signed, and a byte above 0x7f would then be negative and pass for a
    // control character. As unsigned, the bytes of UTF-8 text are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4U];
      out += kHex[byte & 15U];
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Needs at least one series, as the format is taken from the first, and a curve that is not null
// in each. Names are quoted once here in both forms, not again for each row.
bool writeSeriesReport(std::span<const SeriesReport> series,
                       const std::function<bool(std::string_view)>& write,
                       const spline::platform::Resources& resources) {
  std::vector<ManyBlocks::Series> all;
  all.reserve(series.size());
  for (const SeriesReport& one : series) {
    all.push_back(
        {ReportBlocks(*one.curve, one.layout), textField(one.name), jsonString(one.name)});
  }
  ManyBlocks blocks(std::move(all), true);
  return detail::formatOf(series.front().layout.format).write(blocks, write, resources);
}

}  // namespace app
