// The report as one JSON document (RFC 8259), written as it is made: an object with a member
// per section, in the report's order, each an object of the section's column names and its
// rows, every row an array with a value per column.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/number_format.hpp"
#include "platform/ordered_writer.hpp"
#include "platform/time_format.hpp"
#include "report.hpp"
#include "report_blocks.hpp"
#include "report_formats.hpp"
#include "report_sections.hpp"

namespace app::detail {
namespace {

// The members of a section's object: "columns", the names of its heading's last line and a
// column for the mark a row of the text may end with; "rows". A heading with a line between
// its title and its names (the coefficient section's formula) also gives it as "formula".

// The bounds of a block. A section's opening is at most its heading's characters three
// times over (each name quoted and separated) and the words around them; a row is at most
// its numbers, each with a separator, the mark ("false"), the brackets and the line end.
constexpr std::size_t kMostColumns = 6 + kMostExtraColumns;
constexpr std::size_t kMaxOpeningChars = [] {
  std::size_t largest = 0;
  for (const SectionRecord& record : kSections) {
    for (const bool derivatives : {false, true}) {
      largest = std::max(largest, record.headingWith(derivatives).size());
    }
  }
  return 3 * (largest + kMostExtraChars) + 96;
}();
// Each x of a row perhaps a quoted date.
constexpr std::size_t kMaxRowChars = kMostColumns * (spline::platform::kMaxNumberChars + 3) +
                                     kMostXColumns * (spline::platform::kMaxTimeChars + 3) + 8;
// A block is formatted in passes of this many rows, as the text is.
constexpr std::int64_t kRowsPerPass = 128;
constexpr std::size_t kMostValues = kMostColumns - 1;
constexpr std::size_t kBlockChars = kMaxOpeningChars + kRowsPerBlock * kMaxRowChars;

char* text(char* out, std::string_view words) {
  std::memcpy(out, words.data(), words.size());
  return out + words.size();
}

// A string of the report's own words (names of sections, columns and quantities, the
// formula): none holds a character JSON must escape.
char* quoted(char* out, std::string_view words) {
  assert(std::none_of(words.begin(), words.end(),
                      [](char c) { return c == '"' || c == '\\' || c < ' '; }));
  *out++ = '"';
  out = text(out, words);
  *out++ = '"';
  return out;
}

class JsonBlocks {
 public:
  explicit JsonBlocks(const ManyBlocks& many) : many_(many), layout_(many.layout()) {}

  char* format(const Block& block, char* out) const {
    if (block.closing) {
      return text(out, "\n]}\n}\n");
    }
    const SectionRecord& record = recordOf(block.section);
    const ReportBlocks& blocks = many_.series(block.series);
    if (block.first) {
      out = opening(record, block.afterOther, out);
    }
    // In passes of a few rows, as the text: the values as the section's record fills them,
    // rounded, then each row placed.
    const std::size_t columns = columnsIn(record, layout_);
    std::array<double, kRowsPerPass * kMostValues> values;
    std::array<spline::platform::RoundedG, kRowsPerPass * kMostValues> rounded;
    std::array<std::uint8_t, kRowsPerPass> marks{};
    Pass pass{block.walk, {}, {}};
    spline::platform::IntCounter number(block.row);
    for (std::int64_t first = block.row; first < block.row + block.count; first += kRowsPerPass) {
      const auto count =
          static_cast<std::size_t>(std::min(kRowsPerPass, block.row + block.count - first));
      const auto begin = static_cast<std::size_t>(first);
      record.fill(blocks, pass, begin, count, values.data(), marks.data());
      if (!layout_.exact) {
        spline::platform::roundFieldsG({values.data(), count * columns}, rounded.data());
      }
      for (std::size_t r = 0; r < count; ++r, number.increment()) {
        [[maybe_unused]] const char* const rowStart = out;
        const std::size_t row = begin + r;
        out = text(out, row == 0 && !block.rowsBefore ? "\n[" : ",\n[");
        if (many_.named()) {
          out = text(out, many_.named(block.series).jsonName);
          *out++ = ',';
        }
        if (record.rowNames.empty()) {
          out = number.write(out);
        } else {
          out = quoted(out, record.rowNames[row]);
        }
        if (record.isCount(row)) {
          *out++ = ',';
          out = spline::platform::formatInt(out, static_cast<std::int64_t>(values[r * columns]));
        } else {
          for (std::size_t c = 0; c < columns; ++c) {
            out = value(record, c, out, values[r * columns + c], rounded[r * columns + c]);
          }
        }
        if (record.marked()) {
          out = text(out, record.jsonMarks[marks[r]]);
        }
        *out++ = ']';
        assert(static_cast<std::size_t>(out - rowStart) <=
               kMaxRowChars + many_.named(block.series).jsonName.size() + 1);
      }
    }
    return out;
  }

 private:
  // The end of the section before, the section's name, its columns and the start of its
  // rows: "name":{"columns":["n","xn","yn"],"rows":[
  char* opening(const SectionRecord& record, bool afterOther, char* out) const {
    out = text(out, afterOther ? "\n]},\n" : "{\n");
    out = quoted(out, record.name);
    out = text(out, ":{");
    const std::string_view lines = record.headingWith(layout_.derivatives);
    // The heading: a title, perhaps a formula, then the names.
    const std::size_t namesStart = lines.rfind('\n', lines.size() - 2) + 1;
    if (const std::size_t formulaStart = lines.find('\n') + 1; formulaStart < namesStart) {
      out = text(out, "\"formula\":");
      out = quoted(out, lines.substr(formulaStart, namesStart - 1 - formulaStart));
      *out++ = ',';
    }
    out = text(out, many_.named() ? "\"columns\":[\"series\"," : "\"columns\":[");
    std::string_view names = lines.substr(namesStart, lines.size() - 1 - namesStart);
    for (bool firstName = true;; firstName = false) {
      const std::size_t comma = names.find(',');
      if (!firstName) {
        *out++ = ',';
      }
      out = quoted(out, names.substr(0, comma));
      if (comma == std::string_view::npos) {
        break;
      }
      names.remove_prefix(comma + 1);
    }
    if (extraIn(record, layout_)) {
      // ",name,name": each after its comma.
      for (std::string_view extra = record.extraNames.substr(1);;) {
        const std::size_t comma = extra.find(',');
        *out++ = ',';
        out = quoted(out, extra.substr(0, comma));
        if (comma == std::string_view::npos) {
          break;
        }
        extra.remove_prefix(comma + 1);
      }
    }
    if (!record.markColumn.empty()) {
      *out++ = ',';
      out = quoted(out, record.markColumn);
    }
    return text(out, "],\"rows\":[");
  }

  // ",v" for value column c of a row, with the digits of the text report; the text's "%g"
  // form is a JSON number ("1e-007" among them). With times, an x is the text report's date
  // as a JSON string (the date's characters need no escape). A value that is not finite,
  // which JSON cannot hold, is null (the smoothing section's gcv of a fit through every
  // point, 0 / 0, is one).
  [[nodiscard]] char* value(const SectionRecord& record, std::size_t c, char* out, double v,
                            const spline::platform::RoundedG& digits) const {
    if (layout_.time && record.isX(c)) {
      *out++ = ',';
      *out++ = '"';
      out = spline::platform::formatTime(out, v);
      *out++ = '"';
      return out;
    }
    if (!std::isfinite(v)) {
      return text(out, ",null");
    }
    if (layout_.exact) {
      *out++ = ',';
      return spline::platform::formatExact(out, v);
    }
    return spline::platform::writeFieldsG(out, {&digits, 1});
  }

  const ManyBlocks& many_;
  const ReportLayout& layout_;
};

}  // namespace

bool writeJson(ManyBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources) {
  const JsonBlocks json(blocks);
  // Each row perhaps a series' name and its comma, and the columns its name.
  const std::size_t blockChars =
      blocks.named() ? kBlockChars + kRowsPerBlock * (blocks.longestName() + 1) + 16 : kBlockChars;
  return spline::platform::writeInOrder<BlockRun>(
      resources, blockChars, [&](BlockRun& run) { return blocks.next(run, true); },
      [&](const BlockRun& run, char* out) {
        for (const Block& block : run.parts) {
          out = json.format(block, out);
        }
        return out;
      },
      write);
}

}  // namespace app::detail
