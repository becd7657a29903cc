#pragma once

// Text handed to the reader as a stream, for the reader's tests.

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "input/read_points.hpp"
#include "platform/resources.hpp"
#include "spline/point.hpp"

namespace testing_input {

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream holding text, read from its start.
inline File streamOf(std::string_view text) {
  File file(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  return file;
}

// The points of text, read with options on that many threads.
inline std::vector<spline::Point> read(std::string_view text,
                                       const input::ReadOptions& options = {}, int threads = 1) {
  return input::readPoints(streamOf(text).get(), options, spline::platform::Resources(threads));
}

}  // namespace testing_input
