#include "input/read_points.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "chunk_reader.hpp"
#include "input/number.hpp"
#include "platform/number_format.hpp"
#include "platform/parallel.hpp"
#include "platform/parsing_threads.hpp"

namespace input {
namespace {

// Input is read this much at a time for each thread that parses it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
// Below this a chunk is parsed on the calling thread alone.
constexpr std::size_t kMinBytesForThreads = std::size_t{1} << 16;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t skipBlanks(std::string_view line, std::size_t i) {
  while (i < line.size() && isBlank(line[i])) {
    ++i;
  }
  return i;
}

// The field starting at i: up to the next blank, comma or the end of the line.
std::string_view fieldAt(std::string_view line, std::size_t i) {
  std::size_t end = i;
  while (end < line.size() && !isBlank(line[end]) && line[end] != ',') {
    ++end;
  }
  return line.substr(i, end - i);
}

// Skipped lines: blank, or a comment.
bool isSkipped(std::string_view line) {
  const std::size_t first = skipBlanks(line, 0);
  return first == line.size() || line[first] == '#';
}

// A header: no field, split at commas and blanks, looks like a number.
bool isHeader(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i]) || line[i] == ',') {
      ++i;
      continue;
    }
    const std::string_view field = fieldAt(line, i);
    if (looksNumeric(field)) {
      return false;
    }
    i += field.size();
  }
  return true;
}

// A refusal found inside a piece, at a line counted from the piece's start, and the line
// of the row before it when the reason names that row; the lines become the input's own
// once the pieces' positions are known.
struct PieceError {
  std::int64_t line = 0;
  std::string reason;
  std::optional<std::int64_t> previousLine;
};

// Reads the fields of one line that is not skipped into values, named names in messages.
// Returns the reason it is refused, or an empty text.
template <std::size_t N>
std::string parseLine(std::string_view line, const std::array<std::string_view, N>& names,
                      std::array<double, N>& values) {
  std::size_t i = skipBlanks(line, 0);
  for (std::size_t f = 0; f < N; ++f) {
    if (f > 0) {
      // A separator: a comma with any blanks around it, or blanks alone.
      i = skipBlanks(line, i);
      if (i < line.size() && line[i] == ',') {
        i = skipBlanks(line, i + 1);
      }
    }
    const std::string_view field = fieldAt(line, i);
    if (field.empty()) {
      return "missing " + std::string(names[f]);
    }
    const Number number = readNumber(field);
    if (number.status != NumberStatus::ok) {
      return describeRefusal(names[f], field, number.status);
    }
    values[f] = number.value;
    i += field.size();
  }
  i = skipBlanks(line, i);
  if (i < line.size()) {
    std::string_view rest = line.substr(i);
    while (isBlank(rest.back())) {
      rest.remove_suffix(1);
    }
    return "unexpected text after " + std::string(names[N - 1]) + ": " + quote(rest);
  }
  return {};
}

// A row of N numbers as the caller keeps it: a Point, or a double.
template <typename Row, std::size_t N>
Row toRow(const std::array<double, N>& values) {
  if constexpr (N == 1) {
    return values[0];
  } else {
    return Row{values[0], values[1]};
  }
}

// What one piece of whole lines holds. A piece is used again for the next chunk, keeping
// the room its rows took.
template <typename Row>
struct Piece {
  std::string_view text;
  std::vector<Row> rows;
  std::int64_t lines = 0;      // physical lines
  std::int64_t firstLine = 0;  // of the first row
  std::int64_t lastLine = 0;   // of the last row
  // The first line that is not skipped, when it looks like a header and was therefore not
  // read: a header only if no earlier piece holds a row.
  std::optional<std::string_view> header;
  std::int64_t headerLine = 0;
  std::optional<PieceError> error;  // the first refusal; nothing after it is read
};

// Reads a piece's lines. check(previous, row, namesPrevious) returns why row cannot be
// taken, or "", with previous the row before it in the piece (null for the first) and
// namesPrevious set when the reason is about that row.
template <typename Row, std::size_t N, typename Check>
void parsePiece(Piece<Row>& piece, const std::array<std::string_view, N>& names,
                const Check& check) {
  std::string_view text = piece.text;
  bool first = true;
  std::array<double, N> values{};
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    const std::int64_t lineNumber = ++piece.lines;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (isSkipped(line)) {
      continue;
    }
    if (first) {
      first = false;
      if (isHeader(line)) {
        piece.header = line;
        piece.headerLine = lineNumber;
        continue;
      }
    }
    std::string reason = parseLine(line, names, values);
    bool namesPrevious = false;
    const Row row = toRow<Row>(values);
    if (reason.empty()) {
      reason = check(piece.rows.empty() ? nullptr : &piece.rows.back(), row, namesPrevious);
    }
    if (!reason.empty()) {
      piece.error = PieceError{lineNumber, std::move(reason),
                               namesPrevious ? std::optional(piece.lastLine) : std::nullopt};
      return;
    }
    if (piece.rows.empty()) {
      piece.firstLine = lineNumber;
    }
    piece.rows.push_back(row);
    piece.lastLine = lineNumber;
  }
}

// Splits text, a run of whole lines, into at most count pieces of whole lines, reusing
// the pieces given.
template <typename Row>
void splitPieces(std::string_view text, std::size_t count, std::vector<Piece<Row>>& pieces) {
  std::size_t used = 0;
  while (!text.empty()) {
    const std::size_t size = (text.size() + count - 1) / count;
    std::size_t end = text.size();
    if (count > 1 && size < text.size()) {
      const std::size_t newline = text.find('\n', size - 1);
      end = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    if (used == pieces.size()) {
      pieces.emplace_back();
    }
    Piece<Row>& piece = pieces[used++];
    std::vector<Row> rows = std::move(piece.rows);
    rows.clear();
    piece = Piece<Row>{};
    piece.rows = std::move(rows);
    piece.text = text.substr(0, end);
    text.remove_prefix(end);
    count = count > 1 ? count - 1 : 1;
  }
  pieces.resize(used);
}

// Appends every row of the stream to out, parsing the pieces of each chunk on several
// threads. check is as parsePiece takes it, and may run on several threads at once; a
// piece's first row is checked against the row before it when the pieces are joined.
template <typename Row, std::size_t N, typename Check>
void readRows(std::FILE* stream, const std::array<std::string_view, N>& names, const Check& check,
              std::vector<Row>& out) {
  const auto threads = static_cast<std::size_t>(platform::availableThreads());
  detail::ChunkReader reader(stream, kPieceBytes * threads);
  std::int64_t linesBefore = 0;   // in the pieces already merged
  std::int64_t previousLine = 0;  // of the last row merged
  std::vector<Piece<Row>> pieces;
  std::string_view text;

  const auto parse = [&](std::size_t i) {
    if (i < pieces.size()) {
      parsePiece(pieces[i], names, check);
    }
  };
  std::optional<platform::ParsingThreads> parsers;  // started for the first chunk large enough
  bool more = reader.next(text);
  while (more) {
    splitPieces(text, text.size() < kMinBytesForThreads ? 1 : threads, pieces);
    if (pieces.size() == 1) {
      parse(0);
      more = reader.next(text);
    } else {
      if (!parsers.has_value()) {
        parsers.emplace(threads, parse);
      }
      // The next chunk is read while this one is parsed; the pieces point into this one,
      // which stays valid until the chunk after next is read.
      parsers->start();
      std::string_view following;
      more = reader.next(following);
      parsers->finish();
      text = following;
    }

    for (Piece<Row>& piece : pieces) {
      const auto refuse = [&](std::int64_t line, const std::string& reason) {
        throw InputError(linesBefore + line, reason);
      };
      if (piece.header.has_value() && !out.empty()) {
        // Not the input's first line after all, so not a header: read it as a row.
        std::array<double, N> values{};
        refuse(piece.headerLine, parseLine(*piece.header, names, values));
      }
      if (!piece.rows.empty()) {
        bool namesPrevious = false;
        if (std::string reason =
                check(out.empty() ? nullptr : &out.back(), piece.rows.front(), namesPrevious);
            !reason.empty()) {
          refuse(piece.firstLine,
                 namesPrevious ? reason + " on line " + std::to_string(previousLine) : reason);
        }
        previousLine = linesBefore + piece.lastLine;
      }
      if (piece.error.has_value()) {
        std::string reason = piece.error->reason;
        if (piece.error->previousLine.has_value()) {
          reason += " on line " + std::to_string(linesBefore + *piece.error->previousLine);
        }
        refuse(piece.error->line, reason);
      }
      out.insert(out.end(), piece.rows.begin(), piece.rows.end());
      linesBefore += piece.lines;
    }
  }
}

std::string notIncreasing(double x, double before) {
  return "x = " + platform::exactText(x) +
         " is not greater than x = " + platform::exactText(before);
}

// The bytes left in the stream when it is a file that can tell, else 0.
std::size_t bytesLeft(std::FILE* stream) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) {
    return 0;
  }
  const long end = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) {
    throw InputError(0, "cannot go back to the start of the input");
  }
  return end > here ? static_cast<std::size_t>(end - here) : 0;
}

}  // namespace

std::vector<spline::Point> readPoints(std::FILE* stream, int minPoints) {
  std::vector<spline::Point> points;
  // Room for as many points as the file could hold at 16 bytes a line (up to a bound), so
  // that the points are not moved as they arrive; room never filled is never touched, so it
  // costs no memory.
  constexpr std::size_t kMaxReserved = std::size_t{1} << 27;
  points.reserve(std::min(bytesLeft(stream) / 16, kMaxReserved));
  // x must exceed the x of the row before it.
  const auto check = [](const spline::Point* previous, const spline::Point& point,
                        bool& namesPrevious) -> std::string {
    if (previous == nullptr || point.x > previous->x) {
      return {};
    }
    namesPrevious = true;
    return notIncreasing(point.x, previous->x);
  };
  readRows(stream, std::array<std::string_view, 2>{"x", "y"}, check, points);
  if (points.size() < static_cast<std::size_t>(minPoints)) {
    throw InputError(0, "needs at least " + std::to_string(minPoints) + " points, found " +
                            std::to_string(points.size()));
  }
  return points;
}

std::vector<double> readValues(std::FILE* stream,
                               const std::function<std::string(double)>& refuse) {
  std::vector<double> values;
  const auto check = [&refuse](const double*, double x, bool&) { return refuse(x); };
  readRows(stream, std::array<std::string_view, 1>{"x"}, check, values);
  return values;
}

}  // namespace input
