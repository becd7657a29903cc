#include "json_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/number_format.hpp"
#include "platform/ordered_writer.hpp"
#include "platform/time_format.hpp"
#include "report.hpp"

namespace app::detail {
namespace {

// The members of a section's object: "columns", the names of its heading's last line and a
// column for the mark a row of the text may end with; "rows". The coefficient section also
// gives its "formula", the heading's line above the names.
constexpr std::string_view kBeyondColumn = "extrapolated";  // true or false
constexpr std::string_view kConstantColumn = "constant";    // true or false

constexpr std::string_view extraColumn(Section section) {
  switch (section) {
    case Section::evaluation:
      return kBeyondColumn;
    case Section::solve:
      return kConstantColumn;
    default:
      return "";
  }
}

// The bounds of a block. A section's opening is at most its heading's characters three
// times over (each name quoted and separated) and the words around them; a row is at most
// its numbers, each with a separator, the mark ("false"), the brackets and the line end.
constexpr std::size_t kMostColumns = 6;
constexpr std::size_t kMaxOpeningChars = [] {
  std::size_t largest = 0;
  for (int s = 0; s < kSectionCount; ++s) {
    for (const bool derivatives : {false, true}) {
      largest = std::max(largest, heading(static_cast<Section>(s), derivatives).size());
    }
  }
  return 3 * largest + 96;
}();
// A row has at most two x (the integral's bounds), each perhaps a quoted date.
constexpr std::size_t kMaxRowChars = kMostColumns * (spline::platform::kMaxNumberChars + 3) +
                                     2 * (spline::platform::kMaxTimeChars + 3) + 8;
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
  explicit JsonBlocks(const ReportBlocks& blocks)
      : blocks_(blocks), curve_(blocks.curve()), layout_(blocks.layout()) {}

  char* format(const Block& block, char* out) const {
    if (block.closing) {
      return text(out, "\n]}\n}\n");
    }
    if (block.first) {
      out = opening(block.section, block.afterOther, out);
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
      out = text(out, r == 0 ? "\n[" : ",\n[");
      if (block.section == Section::smoothing) {
        out = smoothingRow(out, i);
      } else {
        out = number.write(out);
      }
      switch (block.section) {
        case Section::smoothing:
          break;
        case Section::input:
          out = x(out, blocks_.input()[i].x);
          out = numbers(out, {blocks_.input()[i].y});
          break;
        case Section::coefficient:
          out = numbers(out, {curve_.a[i], curve_.b[i], curve_.c[i], curve_.d[i]});
          break;
        case Section::interpolation: {
          const spline::Point sample = walk->current();
          walk->advance();
          out = x(out, sample.x);
          out = numbers(out, {sample.y});
          break;
        }
        case Section::evaluation: {
          const EvaluationRow row = evaluation->take();
          out = x(out, row.x);
          if (layout_.derivatives) {
            out = numbers(out, {row.y, row.dy, row.d2y});
          } else {
            out = numbers(out, {row.y});
          }
          out = text(out, row.beyond ? ",true" : ",false");
          break;
        }
        case Section::integral: {
          const IntegralRow& integral = layout_.integrals[i];
          out = x(out, integral.a);
          out = x(out, integral.b);
          out = numbers(out, {integral.area});
          break;
        }
        case Section::solve: {
          const SolveRow& root = layout_.solves[i];
          out = numbers(out, {root.y});
          out = x(out, root.x);
          out = text(out, root.constant ? ",true" : ",false");
          break;
        }
        case Section::extrema: {
          const ExtremumRow& turn = layout_.extrema[i];
          out = x(out, turn.x);
          out = numbers(out, {turn.y});
          out = text(out, turn.maximum ? ",\"max\"" : ",\"min\"");
          break;
        }
      }
      *out++ = ']';
      assert(static_cast<std::size_t>(out - rowStart) <= kMaxRowChars);
    }
    return out;
  }

 private:
  // The end of the section before, the section's name, its columns and the start of its
  // rows: "name":{"columns":["n","xn","yn"],"rows":[
  char* opening(Section section, bool afterOther, char* out) const {
    out = text(out, afterOther ? "\n]},\n" : "{\n");
    out = quoted(out, kSectionNames[static_cast<std::size_t>(section)]);
    out = text(out, ":{");
    const std::string_view lines = heading(section, layout_.derivatives);
    // The heading: a title, for the coefficient section the formula, then the names.
    const std::size_t namesStart = lines.rfind('\n', lines.size() - 2) + 1;
    if (section == Section::coefficient) {
      const std::size_t formulaStart = lines.find('\n') + 1;
      out = text(out, "\"formula\":");
      out = quoted(out, lines.substr(formulaStart, namesStart - 1 - formulaStart));
      *out++ = ',';
    }
    out = text(out, "\"columns\":[");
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
    if (const std::string_view extra = extraColumn(section); !extra.empty()) {
      *out++ = ',';
      out = quoted(out, extra);
    }
    return text(out, "],\"rows\":[");
  }

  // Row i of the smoothing section: "name",value.
  char* smoothingRow(char* out, std::size_t i) const {
    out = quoted(out, kSmoothingRows[i]);
    return detail::smoothingValue(out, *layout_.smoothing, i,
                                  [this](char* to, double value) { return numbers(to, {value}); });
  }

  // ",x" for a value of x: every x of the document goes through here. With times, x is the
  // text report's date as a JSON string (the date's characters need no escape).
  [[nodiscard]] char* x(char* out, double value) const {
    if (!layout_.time) {
      return numbers(out, {value});
    }
    *out++ = ',';
    *out++ = '"';
    out = spline::platform::formatTime(out, value);
    *out++ = '"';
    return out;
  }

  // ",v1,v2,..." with the digits of the text report; the text's "%g" form is a JSON number
  // ("1e-007" among them). A value that is not finite, which JSON cannot hold, is null (the
  // smoothing section's gcv of a fit through every point, 0 / 0, is one).
  [[nodiscard]] char* numbers(char* out, std::initializer_list<double> values) const {
    const bool finite =
        std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    if (finite && !layout_.exact) {
      return spline::platform::formatFieldsG(out, {values.begin(), values.size()});
    }
    for (const double value : values) {
      *out++ = ',';
      if (!std::isfinite(value)) {
        out = text(out, "null");
      } else if (layout_.exact) {
        out = spline::platform::formatExact(out, value);
      } else {
        out = spline::platform::formatG(out, value);
      }
    }
    return out;
  }

  const ReportBlocks& blocks_;
  const spline::CubicSpline& curve_;
  const ReportLayout& layout_;
};

}  // namespace

bool writeJson(ReportBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources) {
  const JsonBlocks json(blocks);
  return spline::platform::writeInOrder<Block>(
      resources, kBlockChars, [&](Block& block) { return blocks.next(block, true); },
      [&](const Block& block, char* out) { return json.format(block, out); }, write);
}

}  // namespace app::detail
