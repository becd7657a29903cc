#pragma once

// Many series from one input: the head of a wide input, whose y columns are chosen from its
// header, and a long input split into groups by the value of one field.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "input/read_points.hpp"
#include "platform/file_reading.hpp"
#include "platform/resources.hpp"
#include "spline/point.hpp"

namespace input {

// The head of a points' input, as readPoints settles it with the same options: the header's
// names, without their quotes (none when the first line that is not skipped is no header);
// the field the first name belongs to, counted from 0 (1 after a header one name short, as R
// writes a table with row names; else 0); and the fields of the first line of points (of the
// header, when no line follows it).
struct InputHead {
  std::vector<std::string> names;
  std::size_t firstNamed = 0;
  std::size_t fields = 0;
};

// Reads the head of stream, leaving the stream past it. Throws InputError as readPoints does
// for those lines (a column options.columns names that the header lacks, say).
InputHead readHead(std::FILE* stream, const ReadOptions& options);

// The points of one series, with the slopes or the weights its lines give.
struct SeriesPoints {
  std::vector<spline::Point> points;
  std::vector<double> slopes;   // with options.slopes
  std::vector<double> weights;  // with options.weights
};

// A long input split by the value of one field (without its quotes): a group of lines for
// each value, in the order in which the values first appear; the lines of a group need not be
// adjacent. Each line is split as readPoints splits the lines of chosen columns; the header,
// if any, is the first line of every group. A line without the field, or whose field is
// missing (as readPoints tells missing values), is refused, or left out with skipMissing.
// The input is held whole, and each group's lines as their places in it.
class GroupedInput {
 public:
  GroupedInput(const GroupedInput&) = delete;
  GroupedInput& operator=(const GroupedInput&) = delete;
  // Reads the whole of stream, its lines split on the threads of resources. Throws InputError
  // for the first line refused, and as readHead does. group is a field's number from 1 or a
  // header's name.
  GroupedInput(std::FILE* stream, const ReadOptions& options, const Column& group,
               const spline::platform::Resources& resources = {});

  [[nodiscard]] std::size_t size() const { return names_.size(); }
  [[nodiscard]] const std::string& name(std::size_t group) const { return names_[group]; }
  // The field of the group's value, counted from 0.
  [[nodiscard]] std::size_t field() const { return field_; }

  // The points of the group, read from its lines as readPoints reads an input of its own with
  // options (as readPointsWithSlopes or readPointsWithWeights, with slopes or weights). A
  // refusal names the line of the whole input and, before its reason, the group:
  // group 'A': ... Throws InputError. Groups may be read on several threads at once.
  [[nodiscard]] SeriesPoints read(std::size_t group, const ReadOptions& options) const;
  // Lets go of the places of the group's lines, once its points are read: the group cannot
  // be read again. Groups may be let go on several threads at once, each group on one.
  void release(std::size_t group);

 private:
  // The lines of one range of the input, split on a thread of their own: the offset of each
  // line of each group found there from the range's start, in the order found, and for each
  // group of the whole, its index among the range's (kNone when it has no line there).
  struct Range {
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::uint64_t start = 0;
    std::vector<std::vector<std::uint32_t>> lines;
    std::vector<std::uint32_t> local;
  };
  // The number of the line at offset in the input.
  [[nodiscard]] std::int64_t lineAt(std::uint64_t offset) const;

  // Reads the whole of stream into whole_ and sets text_, on the threads of resources, when
  // it is a regular file of a few MiB whose text needs no conversion; else returns false,
  // having read nothing.
  bool readWhole(std::FILE* stream, const spline::platform::Resources& resources);

  // The input, as the reader takes it (UTF-8, each line ending with LF): in whole_ or read_.
  std::string_view text_;
  spline::platform::AlignedChars whole_;
  std::string read_;
  std::string header_;
  std::int64_t headerLine_ = 0;
  std::vector<std::string> names_;
  std::vector<Range> ranges_;
  std::size_t field_ = 0;
};

}  // namespace input
