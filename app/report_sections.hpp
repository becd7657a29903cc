#pragma once

// The report's sections as records, one per section in the report's order, read by both the
// text writer and the JSON writer: what a section is called, its heading and columns, which
// columns are an x, how its rows are marked, how many rows it has and how a block fills their
// values. A new section is its record here and its two functions in report_sections.cpp.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "report.hpp"

namespace app::detail {

class ReportBlocks;
struct Pass;

// The smoothing section's rows, in their order; the last, cv, only when the leave-one-out
// score chose lambda.
inline constexpr std::array<std::string_view, 6> kSmoothingRows{"lambda", "df",     "gcv",
                                                                "rss",    "merged", "cv"};

// The columns a smoothing fit adds to the input section, and --band to the evaluation and
// interpolation sections.
inline constexpr std::string_view kSmoothingInputNames = ",leverage,residual";
inline constexpr std::string_view kBandNames = ",se,lower,upper,plower,pupper";

struct SectionRecord {
  static constexpr std::size_t kBits = 32;  // of xColumns and countRows

  Section section = Section::input;
  std::string_view name;  // as --sections takes it and the JSON document's member
  // The heading lines: the title, the coefficient section's formula, the column names; with
  // --derivatives the second one, when it is not empty.
  std::string_view heading;
  std::string_view derivativesHeading;
  // The values of a row after its number (or its name), without and with --derivatives.
  std::size_t columns = 0;
  std::size_t derivativesColumns = 0;
  // Bit c is set when value column c is an x: with --time, a date wherever it is written.
  std::uint32_t xColumns = 0;
  // The end of a row by its mark (0 or 1, as the fill gives it), in the text and in JSON;
  // JSON's mark has the column markColumn when the heading names none for it. A section
  // whose JSON marks are empty has no marks.
  std::array<std::string_view, 2> textMarks{};
  std::array<std::string_view, 2> jsonMarks{};
  std::string_view markColumn;
  // Rows named by these words instead of numbered; bit r of countRows is set when named row
  // r holds a count, written as an integer.
  std::span<const std::string_view> rowNames{};
  std::uint32_t countRows = 0;
  // The rows are the samples of the curve, walked from the first (the block's walk stands at
  // its first row).
  bool walksSamples = false;
  // The number of rows.
  std::int64_t (*rows)(const ReportBlocks& blocks) = nullptr;
  // The values of rows [first, first + count), row after row, at values, and each row's mark
  // at marks; pass stands at the first row and is moved past the last.
  void (*fill)(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
               double* values, std::uint8_t* marks) = nullptr;

  // Columns added at the end of the names (and of the values, before the mark) when the
  // layout has a smoothing fit (extra smoothing) or --band (extra band).
  enum class Extra : std::uint8_t { none, smoothing, band };
  Extra extra = Extra::none;
  std::string_view extraNames{};  // ",name,name"
  std::size_t extraColumns = 0;

  [[nodiscard]] constexpr std::string_view headingWith(bool derivatives) const {
    return derivatives && !derivativesHeading.empty() ? derivativesHeading : heading;
  }
  [[nodiscard]] constexpr std::size_t columnsWith(bool derivatives) const {
    return derivatives ? derivativesColumns : columns;
  }
  [[nodiscard]] constexpr bool isX(std::size_t c) const {
    return c < kBits && ((xColumns >> c) & 1U) != 0;
  }
  [[nodiscard]] constexpr bool isCount(std::size_t row) const {
    return row < kBits && ((countRows >> row) & 1U) != 0;
  }
  [[nodiscard]] constexpr bool marked() const { return !jsonMarks[0].empty(); }
};

// Each section's two functions: its number of rows and how a block fills their values.
std::int64_t inputRows(const ReportBlocks& blocks);
void fillInput(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
               double* values, std::uint8_t* marks);
std::int64_t smoothingRows(const ReportBlocks& blocks);
void fillSmoothing(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                   double* values, std::uint8_t* marks);
std::int64_t coefficientRows(const ReportBlocks& blocks);
void fillCoefficients(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                      double* values, std::uint8_t* marks);
std::int64_t interpolationRows(const ReportBlocks& blocks);
void fillInterpolation(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                       double* values, std::uint8_t* marks);
std::int64_t evaluationRows(const ReportBlocks& blocks);
void fillEvaluation(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                    double* values, std::uint8_t* marks);
std::int64_t integralRows(const ReportBlocks& blocks);
void fillIntegrals(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                   double* values, std::uint8_t* marks);
std::int64_t solveRows(const ReportBlocks& blocks);
void fillSolves(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                double* values, std::uint8_t* marks);
std::int64_t extremaRows(const ReportBlocks& blocks);
void fillExtrema(const ReportBlocks& blocks, Pass& pass, std::size_t first, std::size_t count,
                 double* values, std::uint8_t* marks);

inline constexpr std::array<SectionRecord, kSectionCount> kSections{{
    {.section = Section::input,
     .name = "input",
     .heading = kInputHeading,
     .derivativesHeading = "",
     .columns = 2,
     .derivativesColumns = 2,
     .xColumns = 0b1,
     .textMarks = {"", ""},
     .jsonMarks = {"", ""},
     .markColumn = "",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = inputRows,
     .fill = fillInput,
     .extra = SectionRecord::Extra::smoothing,
     .extraNames = kSmoothingInputNames,
     .extraColumns = 2},
    {.section = Section::smoothing,
     .name = "smoothing",
     .heading = kSmoothingHeading,
     .derivativesHeading = "",
     .columns = 1,
     .derivativesColumns = 1,
     .xColumns = 0,
     .textMarks = {"", ""},
     .jsonMarks = {"", ""},
     .markColumn = "",
     .rowNames = kSmoothingRows,
     .countRows = 0b10000,
     .walksSamples = false,
     .rows = smoothingRows,
     .fill = fillSmoothing},
    {.section = Section::coefficient,
     .name = "coefficient",
     .heading = kCoefficientHeading,
     .derivativesHeading = "",
     .columns = 4,
     .derivativesColumns = 4,
     .xColumns = 0,
     .textMarks = {"", ""},
     .jsonMarks = {"", ""},
     .markColumn = "",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = coefficientRows,
     .fill = fillCoefficients},
    {.section = Section::interpolation,
     .name = "interpolation",
     .heading = kInterpolationHeading,
     .derivativesHeading = "",
     .columns = 2,
     .derivativesColumns = 2,
     .xColumns = 0b1,
     .textMarks = {"", ""},
     .jsonMarks = {"", ""},
     .markColumn = "",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = true,
     .rows = interpolationRows,
     .fill = fillInterpolation,
     .extra = SectionRecord::Extra::band,
     .extraNames = kBandNames,
     .extraColumns = 5},
    {.section = Section::evaluation,
     .name = "evaluation",
     .heading = kEvaluationHeading,
     .derivativesHeading = kDerivativesHeading,
     .columns = 2,
     .derivativesColumns = 4,
     .xColumns = 0b1,
     .textMarks = {"", ",extrapolated"},
     .jsonMarks = {",false", ",true"},
     .markColumn = "extrapolated",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = evaluationRows,
     .fill = fillEvaluation,
     .extra = SectionRecord::Extra::band,
     .extraNames = kBandNames,
     .extraColumns = 5},
    {.section = Section::integral,
     .name = "integral",
     .heading = kIntegralHeading,
     .derivativesHeading = "",
     .columns = 3,
     .derivativesColumns = 3,
     .xColumns = 0b11,
     .textMarks = {"", ""},
     .jsonMarks = {"", ""},
     .markColumn = "",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = integralRows,
     .fill = fillIntegrals},
    {.section = Section::solve,
     .name = "solve",
     .heading = kSolveHeading,
     .derivativesHeading = "",
     .columns = 2,
     .derivativesColumns = 2,
     .xColumns = 0b10,
     .textMarks = {"", ",constant"},
     .jsonMarks = {",false", ",true"},
     .markColumn = "constant",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = solveRows,
     .fill = fillSolves},
    {.section = Section::extrema,
     .name = "extrema",
     .heading = kExtremaHeading,
     .derivativesHeading = "",
     .columns = 2,
     .derivativesColumns = 2,
     .xColumns = 0b1,
     .textMarks = {",min", ",max"},
     .jsonMarks = {",\"min\"", ",\"max\""},
     .markColumn = "",
     .rowNames = {},
     .countRows = 0,
     .walksSamples = false,
     .rows = extremaRows,
     .fill = fillExtrema},
}};

// The records stand in the order of Section, so that a section's record is at its index.
static_assert([] {
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    if (kSections[i].section != static_cast<Section>(i)) {
      return false;
    }
  }
  return true;
}());

constexpr const SectionRecord& recordOf(Section section) {
  return kSections[static_cast<std::size_t>(section)];
}

// The most characters and columns a record's extra columns add.
inline constexpr std::size_t kMostExtraChars = [] {
  std::size_t most = 0;
  for (const SectionRecord& record : kSections) {
    most = std::max(most, record.extraNames.size());
  }
  return most;
}();
inline constexpr std::size_t kMostExtraColumns = [] {
  std::size_t most = 0;
  for (const SectionRecord& record : kSections) {
    most = std::max(most, record.extraColumns);
  }
  return most;
}();

// The most x a row holds.
inline constexpr std::size_t kMostXColumns = [] {
  std::size_t most = 0;
  for (const SectionRecord& record : kSections) {
    most = std::max<std::size_t>(most, static_cast<std::size_t>(std::popcount(record.xColumns)));
  }
  return most;
}();

// The longest end of a row's text, its mark.
inline constexpr std::size_t kMostMarkChars = [] {
  std::size_t most = 0;
  for (const SectionRecord& record : kSections) {
    most = std::max({most, record.textMarks[0].size(), record.textMarks[1].size()});
  }
  return most;
}();

}  // namespace app::detail
