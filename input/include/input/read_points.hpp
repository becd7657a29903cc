#pragma once

// The points of a text input, and lists of x values, in one format:
//
// - one record per line, its fields separated by commas, by semicolons or by blanks
//   (spaces, tabs, any number of them), with any blanks around the fields; the first line
//   that is not skipped fixes whether the separator is a semicolon, and a later line that
//   separates its fields otherwise is refused (commas and blanks may be mixed, as they
//   always could). With chosen columns the first line fixes the separator itself, and
//   every line is split at it, so that the fields not chosen may hold the others. Between
//   two separators an empty field is a field ("1,,3" has three);
// - with chosen columns, a first line that would be split at blanks and has a tab between
//   two of its fields (outside quotes, with something other than blanks before and after
//   it) fixes tabs as the separator: every line is then split at each tab, spaces are part
//   of a field's text ("site 1"), spaces around a field are not, two tabs in a row hold an
//   empty field, and a line at the start or end of which is a tab has an empty field there.
//   A first line whose only tabs are at its start or end, and every input read without
//   chosen columns or as a list of x values, is split at blanks as above (tabs and spaces
//   alike);
// - with chosen columns, tabs and blanks are told apart by the blanks inside the fields at
//   tabs (those up to the last field chosen, or every one when a field is chosen by name),
//   and where the two readings give the same fields nothing changes. A field of two words
//   or more, each of a number's form, holds numbers run together ("1.03307     1.0", as
//   gnuplot's files write them); one with text among its words holds text ("site 1");
//   numbers that may be one with its thousands apart ("1 000") are both. On the first line,
//   text keeps tabs, and numbers run together make blanks the separator (as gnuplot and R's
//   read.table read it) where the reading at tabs cannot take the fields chosen: one of them
//   holds such numbers, or lies beyond the line's last field. A first line with both kinds,
//   or with numbers run together that the reading at tabs could pass over, is refused, and
//   so is a later line with the kind against the first line's separator, in its fields up
//   to the last one chosen; the refusal names ReadOptions::separator, which settles it;
// - a separator given in ReadOptions splits every line of the points at it, with or without
//   chosen columns: a comma, a semicolon, each tab (spaces are part of a field's text), or
//   blanks (any run of spaces and tabs). A line too short at it that separates its fields
//   otherwise is refused, naming both;
// - a field may be enclosed in double quotes, a quote inside it doubled ("a ""b"""); a
//   quoted field may hold the separator, and its quotes are not part of its text;
// - a point is fields 1 and 2 of its line, and no more, or the two fields ReadOptions
//   chooses;
// - with slopes, a point's line holds its slope too, in the field ReadOptions names (by
//   number, or by a name of the header as chosen columns are), read as y is read: refused at
//   its line when missing or not a finite number, and with skipMissing a line whose slope is
//   missing is left out. Without chosen columns the line holds x, y and the slope and no
//   more: x and y are fields 1 and 2 and the slope field 3, and a slope named at another
//   field is refused at the first line that is not skipped (x and y are then to be chosen
//   as columns). The slope's field is never that of x or y;
// - with weights, a point's line holds its weight instead, in the field ReadOptions names,
//   read and refused as the slope is, and a weight must also be greater than zero: one that
//   is zero (or -0) or negative is refused at its line, even a line that skipMissing leaves
//   out for another value. Slopes and weights are never read together;
// - x increases strictly from one point to the next; with equalX, a point may also have the
//   x of the point before it (a repeated measurement), and with sort as well, points of
//   equal x keep the order of their lines;
// - a list of x values takes the first field of each line, but without a decimal
//   comma a line whose first field, read with decimal commas, is a number with digits after
//   its comma ("2500,5", not "2500, note" or "2500,abc") is refused, as it may be one;
// - lines end with LF or CRLF, the last one perhaps with neither; or, when the first line
//   ends with a CR that no LF follows, with CR alone, as old files do. A UTF-8 byte-order
//   mark at the very start is skipped; a UTF-16 one (either byte order) makes the input
//   UTF-16, read as its text converted to UTF-8 (its lines and their numbers unchanged). An
//   input that is not UTF-16 and holds a NUL byte in its first 4096 bytes is refused as
//   binary, naming the byte;
// - blank lines, and lines whose first non-blank character is '#', are skipped;
// - the first line that is not skipped, and only that one, may be a header: a line none of
//   whose fields looks like a number (such as x,y or time value or "YEAR","SUNACTIVITY") is
//   one, and a line all of whose fields do is not. A line of both is the header when a
//   column is chosen by name. With columns chosen by number, such a line whose chosen
//   fields (x, y, and the slope's or weight's) are numbers or missing is refused when
//   another field holds a text that is neither, or is its first field and empty
//   ("Country,1960,1961" with columns 2,3, or "","1","2" as R writes a transposed table),
//   as it may be either; it is a line of data otherwise. ReadOptions::header says it
//   instead. A list of x values has a header only when none of its first line's fields
//   looks like a number;
// - a header with one field fewer than the line after it, as R's write.table writes a
//   table with row names, names the fields after the first: its first name is that of the
//   line's second field;
// - every number is of the form input/number.hpp describes, read as the nearest double;
//   with a decimal comma, ',' stands for its point (and is then no separator).
//
// The input is read in chunks, never whole. A refused input throws InputError, at the first
// line that is wrong, before anything else is made of it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/suggestion.hpp"
#include "platform/resources.hpp"
#include "spline/point.hpp"

namespace input {

// Why an input was refused, and where: a line number counting every physical line from 1,
// or 0 when the reason concerns the input as a whole. what() words the reason's suggestions
// as the program's options; reason() gives them for another face to word.
class InputError : public std::runtime_error {
 public:
  InputError(std::int64_t line, const std::string& reason)
      : std::runtime_error(reason), line_(line), reason_{{reason, std::nullopt}} {}
  InputError(std::int64_t line, Reason reason)
      : std::runtime_error(spelled(reason, optionSpelling)),
        line_(line),
        reason_(std::move(reason)) {}
  [[nodiscard]] std::int64_t line() const { return line_; }
  [[nodiscard]] const Reason& reason() const { return reason_; }

 private:
  std::int64_t line_;
  Reason reason_;
};

// A field of a line chosen as x, y, the slope or the weight: its number counted from 1, or,
// when number is 0, the name a header line gives it (matched exactly, without its quotes).
// As x only, a column of number 0 and no name stands for the line's number among the lines
// read as points, counted from 0 (comments, blank lines and the header not counted; a line
// that skipMissing leaves out counted all the same, so that its gap stays).
struct Column {
  int number = 0;
  std::string name;
  [[nodiscard]] bool isRowNumber() const { return number == 0 && name.empty(); }
};

// What separates the fields of each line, when given rather than settled by the first line.
enum class FieldSeparator { comma, semicolon, tab, blanks };

// The separator of a name: comma, semicolon, tab or blanks. Throws std::invalid_argument for
// another name, saying which names there are.
FieldSeparator fieldSeparatorNamed(std::string_view name);

// How an input is written, beyond what the format above settles by itself.
struct ReadOptions {
  // The fields of x and y; fields 1 and 2, and no others on the line (but the slope's or the
  // weight's, field 3), when not given.
  std::optional<std::array<Column, 2>> columns;
  bool decimalComma = false;  // numbers such as 1,5; commas then separate no fields
  bool sort = false;          // sort the points by x (stably) instead of refusing a descent
  bool skipMissing = false;   // leave out a point whose x, y, slope or weight is empty, NA, ...
  // The field of each point's slope, which every point line then holds too; none when not
  // given.
  std::optional<Column> slopes;
  // The field of each point's weight, read as the slope's is, and never given with it.
  std::optional<Column> weights;
  // Take a point whose x equals the x before it (after sorting, with sort), rather than
  // refusing it; an x smaller than the one before is refused all the same without sort.
  bool equalX = false;
  // x is a date or a time, in a form that spline::platform::parseTime reads, and becomes the
  // seconds since 1970-01-01T00:00:00Z (for a list of x values as well). Split at blanks, a
  // date and a time of day after one space are then one field ("2020-01-15 10:30").
  bool time = false;
  // With time, the form of every x (of the points, and of a list of x values) as
  // spline::platform::parseTimeOfPattern reads it ("%m/%d/%Y"), instead of parseTime's forms,
  // when not empty; checkTimePattern must accept it.
  std::string timeFormat;
  // With time and columns, x is two fields: that of columns[0] and this one, their texts
  // joined by a space and read as one time (spline::platform::parseJoinedTime, or the
  // timeFormat pattern over the joined text). A line missing either field, or whose text in
  // either is missing, is refused (or left out) as a line missing x. A date and a time of
  // day after one space are then two fields, split at blanks.
  std::optional<Column> xJoined;
  // Whether x, and y, must be above 0, as a log axis needs them: a line whose number there
  // is 0, -0 or below is refused, unless skipMissing leaves it out for a missing value.
  // Numbers only: not for x read as a date or a time.
  std::array<bool, 2> aboveZero{};
  // Texts beyond the usual words that mark a missing value (matched exactly, without the
  // quotes and blanks around a field): a line holding one is refused, or left out with
  // skipMissing. Not for a list of x values.
  std::vector<std::string> missing;
  // Whether the first line that is not skipped is the header (true) or a line of points
  // (false), whatever its fields; as the format above settles it when not given. Not for a
  // list of x values.
  std::optional<bool> header;
  // What separates the fields of the points' lines, instead of what the first line settles.
  // Not for a list of x values; a comma does not go with decimalComma.
  std::optional<FieldSeparator> separator;
  // When the input is a part of a longer one (the lines of one group, say): the number a
  // line of it, counted from 1, has there (a refusal names that line, and the lines it speaks
  // of), and the words that name the part, put before a refusal's reason. Empty for an input
  // of its own.
  struct Part {
    std::function<std::int64_t(std::int64_t)> lineNumber;
    std::string name;
  } part;
  // When set, receives the header's names of the fields of x and y (an empty name where
  // there is no header, or for x as the line's number). Not for a list of x values.
  std::array<std::string, 2>* columnNames = nullptr;
};

// Why the options cannot be read together, or an empty text when they can: a separator of
// commas with decimal commas. Each reader throws std::invalid_argument with it.
std::string conflictOf(const ReadOptions& options);

// The points, with x strictly increasing (never decreasing, with options.equalX) and every
// number finite. Throws InputError for a line that breaks the format, for an x not greater
// than the one before (smaller than it, with options.equalX; after sorting, with
// options.sort), and when the stream cannot be read. A large input is parsed on the run's
// threads; the points are the same whatever their number. With options.slopes (or
// options.weights), the lines are read and refused as readPointsWithSlopes (or
// readPointsWithWeights) reads them, and the slopes (or weights) dropped. Throws
// std::invalid_argument when options.slopes and options.weights are both set.
std::vector<spline::Point> readPoints(std::FILE* stream, const ReadOptions& options = {},
                                      const spline::platform::Resources& resources = {});

// The points, as readPoints reads them, and the slope of each, from the field that
// options.slopes names (sorted with its point, with options.sort). Throws
// std::invalid_argument when options.slopes is not set (or options.weights is set too), and
// InputError as readPoints does, and for a slope field that cannot be read.
struct PointsWithSlopes {
  std::vector<spline::Point> points;
  std::vector<double> slopes;  // slopes[i] is the slope at points[i]
};
PointsWithSlopes readPointsWithSlopes(std::FILE* stream, const ReadOptions& options = {},
                                      const spline::platform::Resources& resources = {});

// The points, as readPoints reads them, and the weight of each, from the field that
// options.weights names (sorted with its point, with options.sort): every weight finite and
// at least zero. Throws std::invalid_argument when options.weights is not set (or
// options.slopes is set too), and InputError as readPointsWithSlopes does, and for a weight that is
// negative.
struct PointsWithWeights {
  std::vector<spline::Point> points;
  std::vector<double> weights;  // weights[i] is the weight of points[i]
};
PointsWithWeights readPointsWithWeights(std::FILE* stream, const ReadOptions& options = {},
                                        const spline::platform::Resources& resources = {});

// The x values of a list, the first field of each line, in the order given, every one
// finite; with options.time and a timeFormat that holds blanks, each line whole (without the
// blanks around it) in that pattern. refuse(x) returns why x cannot be taken, or an empty
// text when it can. Of the options, only decimalComma, time and timeFormat apply. Throws InputError
// as above.
std::vector<double> readValues(std::FILE* stream, const std::function<std::string(double)>& refuse,
                               const ReadOptions& options = {},
                               const spline::platform::Resources& resources = {});

}  // namespace input
