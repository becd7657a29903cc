#pragma once

// The run's last stage: the picture of --plot, whole, then the report, both written from
// the run's answers.

#include "answers.hpp"
#include "options.hpp"
#include "platform/resources.hpp"

namespace app {

// Writes the picture (with --plot) and then the report to standard output; returns false
// when the report could not be written (standard output says why). Throws Refusal when the
// picture cannot be made or written, before the report's first byte.
bool writeRunOutput(const Options& options, const RunSeries& run,
                    const spline::platform::Resources& resources);

}  // namespace app
