#pragma once

// The report as one JSON document (RFC 8259), written as it is made: an object with a member
// per section, in the report's order, each an object of the section's column names and its
// rows, every row an array with a value per column.

#include <functional>
#include <string_view>

#include "platform/resources.hpp"
#include "report_blocks.hpp"

namespace app::detail {

// Passes the document of blocks' report to write, piece by piece and in order, formatted on
// the run's threads, as writeReport does for the text.
bool writeJson(ReportBlocks& blocks, const std::function<bool(std::string_view)>& write,
               const spline::platform::Resources& resources);

}  // namespace app::detail
