#pragma once

// The report's formats (--format) as records: a format's name and the function that writes
// the report's blocks in it. A new format is its record here and its writer.

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/resources.hpp"
#include "report.hpp"

namespace app::detail {

class ManyBlocks;

// Passes the report of blocks to write, piece by piece and in order, formatted on the run's
// threads; stops at the first write that returns false, and then returns false.
using FormatWriter = bool (*)(ManyBlocks& blocks,
                              const std::function<bool(std::string_view)>& write,
                              const spline::platform::Resources& resources);

// The text of the sections (report_writer.cpp) and one JSON document (json_writer.cpp).
bool writeText(ManyBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources);
bool writeJson(ManyBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources);

struct FormatRecord {
  ReportFormat format = ReportFormat::text;
  std::string_view name;  // as --format takes it
  FormatWriter write = nullptr;
};

inline constexpr std::array<FormatRecord, 2> kFormats{{
    {ReportFormat::text, "text", writeText},
    {ReportFormat::json, "json", writeJson},
}};

// The records stand in the order of ReportFormat, so that a format's record is at its index.
static_assert([] {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    if (kFormats[i].format != static_cast<ReportFormat>(i)) {
      return false;
    }
  }
  return true;
}());

constexpr const FormatRecord& formatOf(ReportFormat format) {
  return kFormats[static_cast<std::size_t>(format)];
}

}  // namespace app::detail
