#include "input/read_points.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "chunk_reader.hpp"
#include "input/number.hpp"
#include "line_parser.hpp"
#include "platform/file_reading.hpp"
#include "platform/number_format.hpp"
#include "platform/parsing_threads.hpp"
#include "platform/time_format.hpp"
#include "read_head.hpp"

namespace input {
namespace {

using detail::Fault;
using detail::Field;
using detail::LineResult;
using detail::RowFormat;
using detail::Separator;

// Input is read this much at a time for each thread that parses it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
// Below this a chunk is parsed on the calling thread alone.
constexpr std::size_t kMinBytesForThreads = std::size_t{1} << 16;
// Below this many rows, the rows of the pieces are copied into place on the calling thread.
constexpr std::size_t kMinRowsForThreads = std::size_t{1} << 14;
// A regular file at least this large, read on more than one thread, is read in ranges: each
// thread reads and parses its own, kRangeReadBytes at a time. Its first line that is not
// skipped is looked for in its first kPrefixBytes; where it is not found there, the file is
// read as a stream.
constexpr std::uint64_t kMinBytesForRanges = std::uint64_t{1} << 22;
constexpr std::size_t kRangeReadBytes = std::size_t{1} << 18;
constexpr std::size_t kPrefixBytes = std::size_t{1} << 16;
// The room beyond a short input's size that its buffers are given.
constexpr std::size_t kShortInputRoom = 4096;

// Skipped lines: blank, or a comment.
bool isSkipped(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && detail::isBlank(line[first])) {
    ++first;
  }
  return first == line.size() || line[first] == '#';
}

// The next line of text, without its LF or CRLF, taken off text.
std::string_view takeLine(std::string_view& text) {
  const std::size_t newline = text.find('\n');
  std::string_view line = text.substr(0, newline);
  text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// Why an input is refused, as found, before it is put into words.
enum class Kind {
  line,           // the line's fields or numbers: found
  decimalComma,   // a list's value is followed by its fraction, reason, after a comma
  notIncreasing,  // x is not greater than before, the x of otherLine
  duplicate,      // after sorting, x is also the x of otherLine
  reason,         // the caller's own reason for a value
  noSuchColumn,   // the header has no field named name
  columnTwice,    // the header names two fields name
  noHeader,       // a column is named, but the first line is no header
  sameField,      // the third value's field is field, that of the value named reason
  notThird,       // without chosen columns, the third value is field, not the one after y
  headerOrData,   // the first line's chosen fields are numbers, its field field the text reason
};

struct Refusal {
  Kind kind = Kind::line;
  std::int64_t line = 0;    // counted from the start of a piece until the pieces are joined
  std::string_view text{};  // of the line
  LineResult found{};
  double x = 0.0;
  double before = 0.0;
  std::int64_t otherLine = 0;
  std::string reason{};   // the caller's; or a column's name
  std::size_t field = 0;  // counted from 1
};

// Whether the first field of the lines after a header looks like row names, as R and pandas
// write them: the header has one field fewer than the line after it, or its first name is
// empty.
enum class RowNames { none, shortHeader, unnamed };

// What is known of an input once its first line that is not skipped has been read.
struct Layout {
  RowFormat format;
  std::array<std::string_view, detail::kMaxValues> names{"x", "y", "slope"};
  std::optional<Column> third;  // the field of a third value of each point, named names[2]
  bool columnsChosen = false;
  bool sortable = false;            // --sort would take a descending x
  bool skippable = false;           // --skip-missing would leave out a line with a missing value
  bool list = false;                // of x values, the first field of each line
  std::int64_t firstLine = 0;       // the line that fixed the separator
  std::vector<std::string> header;  // its names, without their quotes, when it is the header
  RowNames rowNames = RowNames::none;
  // The separator of the first line as chosen columns fix it, which the line after a header
  // is split at to tell whether the header is one field short (for hints, without them).
  Separator columnsSeparator = Separator::none;
  std::optional<FieldSeparator> given;  // the separator, when given rather than fixed
  // Of a part of a longer input (ReadOptions::part): its lines' numbers there, and its name.
  std::function<std::int64_t(std::int64_t)> lineNumber;
  std::string part;

  // The number a refusal gives a line of the input read (0, the input as a whole, stays 0).
  [[nodiscard]] std::int64_t lineOf(std::int64_t line) const {
    return line > 0 && lineNumber ? lineNumber(line) : line;
  }
};

// The names of the separators that can be given, in FieldSeparator's order.
constexpr std::array<std::string_view, 4> kSeparatorNames{"comma", "semicolon", "tab", "blanks"};

Separator separatorOf(FieldSeparator given) {
  switch (given) {
    case FieldSeparator::comma:
      return Separator::comma;
    case FieldSeparator::semicolon:
      return Separator::semicolon;
    case FieldSeparator::tab:
      return Separator::tabs;
    case FieldSeparator::blanks:
      break;
  }
  return Separator::blanks;
}

// A reason being put into words: texts and the suggestions among them, joined with +.
class Words {
 public:
  Words() = default;
  Words(std::string text) : reason_{{std::move(text), std::nullopt}} {}  // NOLINT: a text is words
  Words(const char* text) : Words(std::string(text)) {}                  // NOLINT: as above
  Words(Suggestion suggestion)  // NOLINT: a suggestion is words
      : reason_{{std::string(), std::move(suggestion)}} {}
  Words(Reason reason) : reason_(std::move(reason)) {}  // NOLINT: a reason is words

  Words& operator+=(const Words& more) {
    reason_.insert(reason_.end(), more.reason_.begin(), more.reason_.end());
    return *this;
  }
  [[nodiscard]] Reason reason() && { return std::move(reason_); }

 private:
  Reason reason_;
};

Words operator+(Words words, const Words& more) { return words += more; }

Suggestion separatorOption(FieldSeparator given) {
  return {Option::separator, {std::string(kSeparatorNames[static_cast<std::size_t>(given)])}};
}

Suggestion option(Option suggested) { return {suggested, {}}; }

std::string fieldsWord(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

// A field of the line that holds a decimal comma, when the line reads with decimal commas
// as the layout's values, and not without.
std::optional<std::string_view> decimalCommaIn(std::string_view line, const Layout& layout) {
  if (layout.format.decimalComma) {
    return std::nullopt;
  }
  RowFormat format = layout.format;
  format.decimalComma = true;
  format.semicolons = detail::separatorOf(line, true) == Separator::semicolon;
  // Tabs stay the separator, as decimal commas leave them as they are, and so does a
  // separator given (commas given are no decimal signs); any other separator is the line's
  // own, as commas would then separate no fields.
  if (layout.given == FieldSeparator::comma) {
    return std::nullopt;
  }
  format.fixedSeparator = layout.given.has_value() || (layout.format.fixedSeparator &&
                                                       layout.format.separator == Separator::tabs);
  detail::Values values{};
  LineResult result;
  detail::parseRow(line, format, values, result);
  if (result.fault != Fault::none) {
    return std::nullopt;
  }
  for (std::size_t v = 0; v < format.valueCount; ++v) {
    if (result.fields[v].text.find(',') != std::string_view::npos) {
      return result.fields[v].text;
    }
  }
  return std::nullopt;
}

// A list's line whose value, read with decimal commas, has digits after its comma, as
// "2500,5": without the option, its value would be 2500, and the 5 a field that is ignored.
// Returns that value's text.
std::optional<std::string_view> fractionAfterComma(std::string_view line, const Layout& layout) {
  if (!layout.list || layout.format.wholeLine || line.find(',') == std::string_view::npos) {
    return std::nullopt;
  }
  const auto decimal = decimalCommaIn(line, layout);
  if (!decimal.has_value()) {
    return std::nullopt;
  }
  const std::size_t comma = decimal->find(',');
  return comma + 1 < decimal->size() && (*decimal)[comma + 1] >= '0' && (*decimal)[comma + 1] <= '9'
             ? decimal
             : std::nullopt;
}

Words decimalCommaWords(std::string_view example) {
  return "the numbers have decimal commas, such as " + quote(example) + "; read them with " +
         option(Option::decimalComma);
}

std::string separatorName(Separator separator) {
  switch (separator) {
    case Separator::comma:
      return "commas";
    case Separator::semicolon:
      return "';'";
    case Separator::tabs:
      return "tabs";
    case Separator::none:
    case Separator::blanks:
      break;
  }
  return "blanks";
}

// Whether a header's name can be given to --columns as it is, in a shell too: letters,
// digits, '_', '.' and '-' (not first), and not digits alone, which name a field by number.
bool isPlainName(std::string_view name) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
  };
  return !name.empty() && name.front() != '-' && std::all_of(name.begin(), name.end(), plain) &&
         !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Field> fieldsOf(std::string_view line, const Layout& layout, bool joinDateAndTime);

// Split at blanks, a date and its time of day after one space are one field: with times, but
// for x joined of two fields.
bool dateAndTimeOneField(const ReadOptions& options) {
  return options.time && !options.xJoined.has_value();
}

// Two fields of the refused line for --columns to choose: the first two after the row names,
// if any, that hold numbers (the first two after them when fewer do). By the header's names
// when there is a header and they can be given so, else by number.
Suggestion columnsExample(const Layout& layout, std::string_view line) {
  const std::size_t start = layout.rowNames == RowNames::none ? 0 : 1;
  const std::vector<Field> fields = fieldsOf(line, layout, false);
  std::vector<std::size_t> chosen;
  for (std::size_t f = start; f < fields.size() && chosen.size() < 2; ++f) {
    if (looksNumeric(fields[f].text)) {
      chosen.push_back(f);
    }
  }
  if (chosen.size() < 2) {
    chosen = {start, start + 1};
  }
  // A header one field short names the fields after the row names.
  const std::size_t shift = layout.rowNames == RowNames::shortHeader ? 1 : 0;
  const auto name = [&](std::size_t f) -> const std::string* {
    const std::size_t h = f - shift;
    return h < layout.header.size() && isPlainName(layout.header[h]) ? &layout.header[h] : nullptr;
  };
  if (const std::string* x = name(chosen[0]), *y = name(chosen[1]); x != nullptr && y != nullptr) {
    return {Option::columns, {*x, *y}};
  }
  return {Option::columns, {std::to_string(chosen[0] + 1), std::to_string(chosen[1] + 1)}};
}

std::string rowNamesWords(const Layout& layout) {
  switch (layout.rowNames) {
    case RowNames::shortHeader:
      return " (the first field looks like row names: the header has one field fewer)";
    case RowNames::unnamed:
      return " (the first field looks like row names: the header's first name is empty)";
    case RowNames::none:
      break;
  }
  return "";
}

// The names of the header, quoted, as many as a line of a message holds well.
std::string headerNamesWords(const Layout& layout) {
  constexpr std::size_t kMaxNames = 10;
  std::string words;
  const std::size_t shown = std::min(layout.header.size(), kMaxNames);
  for (std::size_t f = 0; f < shown; ++f) {
    words += (f == 0 ? "" : ", ") + quote(layout.header[f]);
  }
  if (shown < layout.header.size()) {
    words += " and " + std::to_string(layout.header.size() - shown) + " more";
  }
  return words;
}

Words lineWords(const Refusal& refusal, const Layout& layout) {
  const LineResult& found = refusal.found;
  // A line that --decimal-comma would read is told so, whatever else its fault; but a
  // separator unlike the input's is said as it is, as the option would not mend that.
  if (const auto decimal =
          found.fault == Fault::otherSeparator || found.fault == Fault::tabsAndBlanks
              ? std::nullopt
              : decimalCommaIn(refusal.text, layout)) {
    return decimalCommaWords(*decimal);
  }
  const std::string name(layout.names[found.value]);
  // x joined of two fields is shown as it is read, the two texts joined by a space.
  const bool joined = found.value == 0 && layout.format.joinedField != RowFormat::kNoField;
  const std::string joinedText =
      joined ? detail::joinedText(found.fields[0].text, found.joined.text) : std::string();
  const std::string_view text =
      joined ? std::string_view(joinedText) : found.fields[found.value].text;
  switch (found.fault) {
    case Fault::unclosedQuote:
      return "unclosed quote at column " + std::to_string(found.position + 1);
    case Fault::textAfterQuote: {
      std::string_view rest = refusal.text.substr(found.position);
      while (detail::isBlank(rest.back())) {
        rest.remove_suffix(1);
      }
      return "unexpected text after a closing quote: " + quote(rest);
    }
    case Fault::otherSeparator:
      return "fields separated by " + separatorName(found.separator) + ", but " +
             (layout.given ? Words(separatorOption(*layout.given))
                           : Words("line " + std::to_string(layout.firstLine))) +
             " separates them by " +
             (layout.format.fixedSeparator ? separatorName(layout.format.separator)
              : layout.format.semicolons   ? "';'"
              : layout.format.decimalComma ? "blanks"
                                           : "commas or blanks");
    case Fault::tabsAndBlanks: {
      detail::FieldCursor cursor(refusal.text.substr(found.position), Separator::tabs);
      Field field;
      cursor.next(field);
      return "tabs and blanks separate the fields differently: at tabs, " + quote(field.text) +
             " is one field; choose with " + separatorOption(FieldSeparator::tab) + " or " +
             separatorOption(FieldSeparator::blanks);
    }
    case Fault::missingField:
      if (layout.format.decimalComma &&
          detail::separatorOf(refusal.text, false) == Separator::comma) {
        return "missing " + name + " (with " + option(Option::decimalComma) +
               ", commas separate no fields)";
      }
      if (!layout.columnsChosen) {
        return "missing " + name;
      }
      if (joined) {
        return name + " is fields " + std::to_string(layout.format.fields[0] + 1) + " and " +
               std::to_string(layout.format.joinedField + 1) + ", but the line has " +
               fieldsWord(found.count);
      }
      return name + " is field " + std::to_string(layout.format.fields[found.value] + 1) +
             ", but the line has " + fieldsWord(found.count);
    case Fault::extraFields:
      return fieldsWord(found.count) +
             (layout.format.valueCount == 2
                  ? ", but x and y are 2" + rowNamesWords(layout) + "; choose them with "
                  : ", but x, y and " + std::string(layout.names[2]) + " are 3" +
                        rowNamesWords(layout) + "; choose x and y with ") +
             option(Option::columns) + " (such as " + columnsExample(layout, refusal.text) + ")";
    case Fault::missingValue: {
      // Of x joined of two fields, the one missing.
      const std::string_view missing =
          !joined || detail::isMissing(found.fields[0].text, layout.format.missing)
              ? found.fields[found.value].text
              : found.joined.text;
      const bool given = !missing.empty() && !detail::isMissing(missing);  // by --missing
      Words words = missing.empty() ? "missing " + name
                    : given         ? name + " is missing: " + quote(missing) + " (marked so by " +
                                  option(Option::missing) + ")"
                            : Words(refusalOf(name, missing, readNumber(missing).status));
      if (layout.skippable) {
        words +=
            " (to leave out lines with missing values, use " + option(Option::skipMissing) + ")";
      }
      return words;
    }
    case Fault::badNumber:
      return refusalOf(name, text, found.status);
    case Fault::badTime:
      if (joined && layout.format.timePattern.empty() &&
          found.timeStatus == spline::platform::TimeStatus::notATime) {
        return name + " is not a date or time: " + quote(text) + " (fields " +
               std::to_string(layout.format.fields[0] + 1) + " and " +
               std::to_string(layout.format.joinedField + 1) +
               " joined by a space: " + std::string(spline::platform::kJoinedTimeForms) + ")";
      }
      return layout.format.timePattern.empty()
                 ? describeTimeRefusal(name, text, found.timeStatus)
                 : describePatternRefusal(name, text, layout.format.timePattern);
    case Fault::negative:
      return name + " is negative: " + quote(text);
    case Fault::notAboveZero:
      return name + " is not above 0: " + quote(text) + " (a log axis has no place for it)";
    case Fault::none:
      break;
  }
  return "cannot be read";  // not reached: a refusal of a line has a fault
}

// An x as messages give it: a date with --time, else the number that reads back as itself.
std::string xText(double x, const Layout& layout) {
  return layout.format.timeX ? spline::platform::timeText(x) : spline::platform::exactText(x);
}

// What helps with an x equal to the one before, said after the refusal of it.
Words tiesHint() { return " (to merge points of equal x, use " + option(Option::ties) + ")"; }

// The one place that puts a refusal into words, and throws it.
[[noreturn]] void refuse(const Refusal& found, const Layout& layout) {
  // A part of a longer input names the lines of that input.
  Refusal refusal = found;
  refusal.line = layout.lineOf(found.line);
  refusal.otherLine = layout.lineOf(found.otherLine);
  Words words;
  switch (refusal.kind) {
    case Kind::line:
      words = lineWords(refusal, layout);
      break;
    case Kind::decimalComma:
      words = decimalCommaWords(refusal.reason);
      break;
    case Kind::notIncreasing:
      words = "x = " + xText(refusal.x, layout) +
              " is not greater than x = " + xText(refusal.before, layout) + " on line " +
              std::to_string(refusal.otherLine);
      if (layout.sortable && refusal.x < refusal.before) {
        words += " (to sort the points by x, use " + option(Option::sort) + ")";
      } else if (refusal.x == refusal.before) {
        words += tiesHint();
      }
      break;
    case Kind::duplicate:
      words = "x = " + xText(refusal.x, layout) + " is the x of line " +
              std::to_string(refusal.otherLine) + " too" + tiesHint();
      break;
    case Kind::reason:
      words = refusal.reason;
      break;
    case Kind::noSuchColumn:
      words = "the header has no column " + quote(refusal.reason) + "; its columns are " +
              headerNamesWords(layout);
      break;
    case Kind::columnTwice:
      words = "the header has two columns " + quote(refusal.reason);
      break;
    case Kind::noHeader:
      words = "no header line names the column " + quote(refusal.reason) +
              "; choose the fields by number";
      break;
    case Kind::sameField:
      words = std::string(layout.names[2]) + " and " + refusal.reason + " are both field " +
              std::to_string(refusal.field);
      break;
    case Kind::headerOrData: {
      std::string values = layout.format.rowAsX ? "y" : "x";
      if (!layout.format.rowAsX) {
        values += layout.third.has_value() ? ", y" : " and y";
      }
      if (layout.third.has_value()) {
        values += " and " + std::string(layout.names[2]);
      }
      words =
          "the first line may be a header or data: " + values +
          (layout.format.rowAsX && !layout.third.has_value() ? " is a number" : " are numbers") +
          ", but field " + std::to_string(refusal.field) + " is " +
          (refusal.reason.empty() ? "empty" : "not: " + quote(refusal.reason)) +
          "; say which with " + Suggestion{Option::header, {"yes"}} + " or " +
          Suggestion{Option::header, {"no"}};
      break;
    }
    case Kind::notThird:
      words = std::string(layout.names[2]) + " is field " + std::to_string(refusal.field) +
              ", but without " + option(Option::columns) + " a line holds x, y and " +
              std::string(layout.names[2]) + " as fields 1 to 3; choose x and y with " +
              option(Option::columns) + " (such as " + Suggestion{Option::columns, {"1", "2"}} +
              ")";
      break;
  }
  if (!layout.part.empty()) {
    words = Words(layout.part + ": ") + words;
  }
  throw InputError(refusal.line, std::move(words).reason());
}

// A point and the third value its line gives it (its slope, or its weight).
struct PointAndValue {
  spline::Point point;
  double value = 0.0;
};

// A row and its line, for sorting.
template <typename Row>
struct Numbered {
  Row row;
  std::int64_t line = 0;
};

template <typename Row>
constexpr bool kIsNumbered = false;
template <typename Row>
constexpr bool kIsNumbered<Numbered<Row>> = true;

double xOf(const spline::Point& point) { return point.x; }
double xOf(const PointAndValue& row) { return row.point.x; }
void addToX(spline::Point& point, double shift) { point.x += shift; }
void addToX(PointAndValue& row, double shift) { row.point.x += shift; }
void addToX(double& x, double shift) { x += shift; }
template <typename Row>
void addToX(Numbered<Row>& row, double shift) {
  addToX(row.row, shift);
}
template <typename Row>
double xOf(const Numbered<Row>& row) {
  return xOf(row.row);
}

template <typename Row>
Row makeRow(const detail::Values& values, std::int64_t line) {
  if constexpr (std::is_same_v<Row, double>) {
    return values[0];
  } else if constexpr (std::is_same_v<Row, spline::Point>) {
    return spline::Point{values[0], values[1]};
  } else if constexpr (std::is_same_v<Row, PointAndValue>) {
    return PointAndValue{{values[0], values[1]}, values[2]};
  } else {
    static_assert(kIsNumbered<Row>);
    return Row{makeRow<decltype(Row::row)>(values, line), line};
  }
}

// What one piece of whole lines holds. A piece is used again for the next chunk, keeping
// the room its rows took.
template <typename Row>
struct Piece {
  std::string_view text;
  std::vector<Row> rows;
  std::int64_t lines = 0;        // physical lines
  std::int64_t firstLine = 0;    // of the first row
  std::int64_t lastLine = 0;     // of the last row
  std::int64_t dataLines = 0;    // lines read as points, left out by skipMissing or not
  std::optional<Refusal> error;  // the first; nothing after it is read
};

// Reads a piece's lines, none of which is the header. check.accepts(previous, row) says
// whether row can be taken, with previous the row before it in the piece (null for the
// first), and check.refusal(previous, row) why it cannot.
template <typename Row, typename Check>
void parsePiece(Piece<Row>& piece, const Layout& layout, const Check& check) {
  std::string_view text = piece.text;
  detail::Values values{};
  LineResult found;
  const bool plain = detail::isPlainCommaFormat(layout.format) && !layout.list;
  while (!text.empty()) {
    // The usual line in one scan; any other by the general path.
    std::string_view line = text;
    if (plain && detail::parsePlainLine(text, values, found)) {
      line = line.substr(0, found.fields[1].position + found.fields[1].text.size());
    } else {
      line = takeLine(text);
      if (isSkipped(line)) {
        ++piece.lines;
        continue;
      }
      detail::parseRow(line, layout.format, values, found);
    }
    const std::int64_t lineNumber = ++piece.lines;
    if (found.fault != Fault::none) {
      piece.error = Refusal{.kind = Kind::line, .line = lineNumber, .text = line, .found = found};
      return;
    }
    if (const auto fraction = fractionAfterComma(line, layout)) {
      piece.error = Refusal{.kind = Kind::decimalComma,
                            .line = lineNumber,
                            .text = line,
                            .reason = std::string(*fraction)};
      return;
    }
    // With the row as x, x counts the piece's point lines from 0 until the pieces are joined.
    if (layout.format.rowAsX) {
      values[0] = static_cast<double>(piece.dataLines);
    }
    ++piece.dataLines;
    if (found.skipped) {
      continue;
    }
    const Row row = makeRow<Row>(values, lineNumber);
    const Row* previous = piece.rows.empty() ? nullptr : &piece.rows.back();
    if (!check.accepts(previous, row)) {
      // Made only here: a Refusal is large, and most lines need none.
      piece.error = check.refusal(previous, row);
      piece.error->line = lineNumber;
      piece.error->text = line;
      piece.error->otherLine = piece.lastLine;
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

// Appends the rows of the pieces, in order, to out, once each piece's first row has been
// checked against the row before it and the first piece that holds a refused line has been
// refused; linesBefore counts the lines before the first piece, previousLine is the line of
// the last row merged, dataLinesBefore the lines read as points before the first piece (the
// x of the first such line of a piece, when the row is x), and all three are moved on. The
// rows are copied on the run's threads.
template <typename Row, typename Check>
void mergePieces(std::vector<Piece<Row>>& pieces, const Layout& layout, const Check& check,
                 const spline::platform::Resources& resources, std::int64_t& linesBefore,
                 std::int64_t& previousLine, std::int64_t& dataLinesBefore, std::vector<Row>& out) {
  const std::size_t first = out.size();
  std::vector<std::size_t> starts(pieces.size());       // of each piece's rows in out
  std::vector<std::int64_t> lineStarts(pieces.size());  // the lines before each piece
  if (layout.format.rowAsX) {
    // A piece's rows are numbered from 0: each moves on by the data lines before the piece
    // (whole numbers below 2^53, so that each sum is exact), before any check sees them.
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      for (Row& row : pieces[p].rows) {
        addToX(row, static_cast<double>(dataLinesBefore));
      }
      dataLinesBefore += pieces[p].dataLines;
    }
  }
  const Row* previous = out.empty() ? nullptr : &out.back();
  std::size_t total = first;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    Piece<Row>& piece = pieces[p];
    if (!piece.rows.empty()) {
      if (!check.accepts(previous, piece.rows.front())) {
        Refusal error = check.refusal(previous, piece.rows.front());
        error.line = linesBefore + piece.firstLine;
        error.otherLine = previousLine;
        refuse(error, layout);
      }
      previousLine = linesBefore + piece.lastLine;
      previous = &piece.rows.back();
    }
    if (piece.error.has_value()) {
      piece.error->line += linesBefore;
      piece.error->otherLine += linesBefore;
      refuse(*piece.error, layout);
    }
    starts[p] = total;
    lineStarts[p] = linesBefore;
    total += piece.rows.size();
    linesBefore += piece.lines;
  }
  if (total - first >= kMinRowsForThreads) {
    // The new room's pages mapped on the threads, not one by one as the resize below first
    // writes them.
    out.reserve(total);
    Row* const room = out.data() + first;
    const spline::platform::Split pages(total - first, kMinRowsForThreads, resources);
    spline::platform::parallelFor(
        resources, pages, [&](std::size_t, std::size_t begin, std::size_t end) {
          spline::platform::prefault(room + begin, (end - begin) * sizeof(Row));
        });
  }
  out.resize(total);
  const auto copy = [&](std::size_t p) {
    Row* to = out.data() + starts[p];
    for (const Row& row : pieces[p].rows) {
      *to = row;
      if constexpr (kIsNumbered<Row>) {
        to->line += lineStarts[p];
      }
      ++to;
    }
  };
  if (total - first < kMinRowsForThreads) {
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      copy(p);
    }
    return;
  }
  spline::platform::parallelFor(resources, {pieces.size(), 1, resources},
                                [&](std::size_t, std::size_t begin, std::size_t end) {
                                  for (std::size_t p = begin; p < end; ++p) {
                                    copy(p);
                                  }
                                });
}

// The fields of a line split at the separator that chosen columns fix, the first line's;
// those found before a fault, if it has one.
std::vector<Field> fieldsOf(std::string_view line, const Layout& layout, bool joinDateAndTime) {
  const Separator separator = layout.columnsSeparator;
  std::vector<Field> fields;
  detail::FieldCursor cursor(line, separator, joinDateAndTime);
  for (Field field; cursor.next(field);) {
    fields.push_back(field);
  }
  return fields;
}

// Whether the input's first line that is not skipped is the header, of its fields given:
// as options.header says, when it says; else, when none of its fields looks like a number,
// it is, and when every field does, it is not. A line of both is the header when a column
// is chosen by name. Otherwise it is a line of data when a field it chooses holds a text
// that is neither a number nor missing (and is refused there), when its columns are not
// chosen, or when no other field holds such a text or is the first and empty (as R and
// pandas leave the name of the row names); and it is refused as either otherwise.
bool isHeader(const std::vector<Field>& fields, std::int64_t lineNumber, const ReadOptions& options,
              const Layout& layout) {
  if (options.header.has_value() && !layout.list) {
    return *options.header;
  }
  // In a list of x values, a date of --time-format's form is a value, though it may start with
  // a letter (Feb-1-1995).
  const auto numeric = [&](const Field& field) {
    return looksNumeric(field.text) ||
           (layout.list && !layout.format.timePattern.empty() &&
            spline::platform::parseTimeOfPattern(detail::unquoted(field), layout.format.timePattern)
                    .status != spline::platform::TimeStatus::notATime);
  };
  if (std::none_of(fields.begin(), fields.end(), numeric)) {
    return true;
  }
  if (layout.list || std::all_of(fields.begin(), fields.end(), numeric)) {
    return false;
  }
  const auto text = [&](std::size_t f) {
    return !looksNumeric(fields[f].text) && !detail::isMissing(fields[f].text, options.missing);
  };
  // The fields a line of data would give its values from, counted from 0.
  std::vector<std::size_t> chosen;
  const auto choose = [&](const Column& column) {
    if (column.number > 0) {
      chosen.push_back(static_cast<std::size_t>(column.number - 1));
    }
    return !column.name.empty();  // named: only a header holds it
  };
  bool named = false;
  if (options.columns.has_value()) {
    for (std::size_t v = layout.format.rowAsX ? 1 : 0; v < 2; ++v) {
      named = choose((*options.columns)[v]) || named;
    }
    if (options.xJoined.has_value()) {
      named = choose(*options.xJoined) || named;
    }
  } else {
    chosen = {0, 1};
  }
  if (layout.third.has_value()) {
    named = choose(*layout.third) || named;
  }
  if (named) {
    return true;
  }
  // A line of data then, refused where a value is not a number; without chosen columns, a
  // line holds its values alone, and one with more fields is refused as such.
  if (!layout.columnsChosen || std::any_of(chosen.begin(), chosen.end(), [&](std::size_t f) {
        return f < fields.size() && text(f);
      })) {
    return false;
  }
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (std::find(chosen.begin(), chosen.end(), f) == chosen.end() &&
        (text(f) || (f == 0 && fields[f].text.empty()))) {
      refuse({.kind = Kind::headerOrData,
              .line = lineNumber,
              .reason = detail::unquoted(fields[f]),
              .field = f + 1},
             layout);
    }
  }
  return false;
}

// Chooses the fields of the values, once the first line is known to be the header or not,
// and, after a header, the line after it (none when the input ends first). A header with
// one field fewer than that line, as R's write.table writes it, leaves out the name of the
// row names: its names are those of the fields after the first.
void settleColumns(std::optional<std::string_view> next, const ReadOptions& options,
                   Layout& layout) {
  const bool points = !layout.list;
  const bool fixed = options.columns.has_value() && points;
  const std::int64_t lineNumber = layout.firstLine;
  const bool header = !layout.header.empty();
  layout.rowNames = RowNames::none;
  std::size_t shift = 0;
  // A line that ends with a separator (an empty last field, unquoted) has one field more for
  // it alone, as some exports write every line: that is no row name.
  const std::vector<Field> following = header && next.has_value()
                                           ? fieldsOf(*next, layout, dateAndTimeOneField(options))
                                           : std::vector<Field>{};
  if (following.size() == layout.header.size() + 1 &&
      !(following.back().text.empty() && !following.back().quoted)) {
    layout.rowNames = RowNames::shortHeader;
    shift = 1;
  } else if (header && layout.header.size() > 1 && layout.header.front().empty()) {
    layout.rowNames = RowNames::unnamed;
  }
  // The field a column names, counted from 0.
  const auto fieldOf = [&](const Column& column) {
    if (column.number > 0) {
      return static_cast<std::size_t>(column.number - 1);
    }
    if (!header) {
      refuse({.kind = Kind::noHeader, .line = lineNumber, .reason = column.name}, layout);
    }
    std::optional<std::size_t> found;
    for (std::size_t f = 0; f < layout.header.size(); ++f) {
      if (layout.header[f] == column.name) {
        if (found.has_value()) {
          refuse({.kind = Kind::columnTwice, .line = lineNumber, .reason = column.name}, layout);
        }
        found = f + shift;
      }
    }
    if (!found.has_value()) {
      refuse({.kind = Kind::noSuchColumn, .line = lineNumber, .reason = column.name}, layout);
    }
    return *found;
  };
  if (fixed) {
    for (std::size_t v = layout.format.rowAsX ? 1 : 0; v < 2; ++v) {
      layout.format.fields[v] = fieldOf((*options.columns)[v]);
    }
    if (options.xJoined.has_value() && layout.format.timeX) {
      layout.format.joinedField = fieldOf(*options.xJoined);
    }
  }
  if (points && layout.third.has_value()) {
    const std::size_t third = fieldOf(*layout.third);
    for (std::size_t v = layout.format.rowAsX ? 1 : 0; v < 2; ++v) {
      if (third == layout.format.fields[v]) {
        refuse({.kind = Kind::sameField,
                .line = lineNumber,
                .reason = std::string(layout.names[v]),
                .field = third + 1},
               layout);
      }
    }
    // Without chosen columns a line holds its values alone, the third after x and y.
    if (!fixed && third != 2) {
      refuse({.kind = Kind::notThird, .line = lineNumber, .field = third + 1}, layout);
    }
    layout.format.fields[2] = third;
  }
  // The header's names of x and y, for the caller that asks (a picture's axis titles); of x
  // joined of two fields, their two names joined by +, as --columns joins them.
  if (options.columnNames != nullptr && points) {
    const auto nameOf = [&](std::size_t f) {
      return header && f >= shift && f - shift < layout.header.size() ? layout.header[f - shift]
                                                                      : std::string();
    };
    for (std::size_t v = layout.format.rowAsX ? 1 : 0; v < 2; ++v) {
      (*options.columnNames)[v] = nameOf(layout.format.fields[v]);
    }
    if (layout.format.joinedField != RowFormat::kNoField && !(*options.columnNames)[0].empty()) {
      (*options.columnNames)[0] += '+' + nameOf(layout.format.joinedField);
    }
  }
}

// Settles the layout from the input's first line that is not skipped: its separator, and
// whether it is the header. Returns whether it is; the columns are then chosen by
// settleColumns, once the line after it is known.
bool readFirstLine(std::string_view line, std::int64_t lineNumber, const ReadOptions& options,
                   Layout& layout) {
  layout.firstLine = lineNumber;
  // The fields of chosen columns are split at the separator of this line: at tabs when it
  // has one between two fields and would otherwise be split at blanks.
  const bool points = !layout.list;
  const bool given = layout.given.has_value() && points;
  const bool chosen = options.columns.has_value() && points;
  const bool fixed = chosen || given;
  Separator separator =
      given ? separatorOf(*layout.given) : detail::separatorOf(line, options.decimalComma);
  if (chosen && !given && separator == Separator::blanks) {
    // Blanks inside the fields at tabs, up to the last field chosen (by number; every one
    // when one is chosen by name, as the header is not yet known), choose between the two.
    // Numbers run together make blanks the separator only where the reading at tabs cannot
    // take the fields chosen (one of them is such numbers, or beyond the line's last field):
    // where it can, both readings give values, and not the same.
    std::vector<std::size_t> numbered;  // the fields chosen by number, counted from 0
    bool named = false;
    const auto use = [&](const Column& column) {
      if (column.number > 0) {
        numbered.push_back(static_cast<std::size_t>(column.number - 1));
      }
      named = named || !column.name.empty();
    };
    use((*options.columns)[0]);
    use((*options.columns)[1]);
    if (options.xJoined.has_value()) {
      use(*options.xJoined);
    }
    if (layout.third.has_value()) {
      use(*layout.third);
    }
    const std::size_t fieldCount =
        named || numbered.empty() ? 0 : *std::max_element(numbered.begin(), numbered.end()) + 1;
    const detail::BlanksSeen seen = detail::blanksInTabFields(
        line, fieldCount, options.decimalComma, dateAndTimeOneField(options));
    constexpr std::size_t kNone = detail::BlanksSeen::kNone;
    if (seen.numbers != kNone && (seen.text != kNone || named ||
                                  detail::tabsFindFields(line, numbered, options.decimalComma,
                                                         dateAndTimeOneField(options)))) {
      Refusal refusal{.kind = Kind::line, .line = lineNumber, .text = line};
      refusal.found.fault = Fault::tabsAndBlanks;
      refusal.found.position = seen.numbers;
      refuse(refusal, layout);
    }
    layout.format.tabsOrBlanks = true;
    if (seen.numbers == kNone && detail::hasTabBetweenFields(line)) {
      separator = Separator::tabs;
    }
  }
  layout.format.semicolons = separator == Separator::semicolon;
  std::vector<Field> fields;
  detail::FieldCursor cursor(line, separator, dateAndTimeOneField(options));
  for (Field field; cursor.next(field);) {
    fields.push_back(field);
  }
  if (cursor.fault() != Fault::none) {
    Refusal refusal{.kind = Kind::line, .line = lineNumber, .text = line};
    refusal.found.fault = cursor.fault();
    refusal.found.position = cursor.faultPosition();
    refuse(refusal, layout);
  }
  if (fixed) {
    layout.format.fixedSeparator = true;
    layout.format.separator = separator;
  }
  // Without chosen columns or a separator given, the line after a header is split as chosen
  // columns would split it (for the hints).
  layout.columnsSeparator =
      !fixed && separator == Separator::blanks && detail::hasTabBetweenFields(line)
          ? Separator::tabs
          : separator;
  const bool header = isHeader(fields, lineNumber, options, layout);
  layout.header.clear();
  if (header) {
    for (const Field& field : fields) {
      layout.header.push_back(detail::unquoted(field));
    }
    return true;
  }
  settleColumns(std::nullopt, options, layout);
  return false;
}

// A file's lines from byte begin on, read kRangeReadBytes at a time into an aligned buffer:
// the lines whose first character lies before end, or starts a line at or after begin when
// begin does not start one (the line that begin cuts belongs to the range before).
class RangeReader {
 public:
  RangeReader(std::FILE* stream, std::uint64_t begin, std::uint64_t end, std::uint64_t size,
              bool atLineStart)
      : stream_(stream),
        buffer_(kRangeReadBytes + spline::platform::kReadAlignment),
        next_(atLineStart ? begin : begin - 1),
        end_(end),
        size_(size),
        skipping_(!atLineStart) {}

  // The next run of whole lines of the range; false once there is none.
  bool next(std::string_view& text) {
    while (!done_) {
      fill();
      std::string_view read(buffer_.data() + start_, kept_);
      if (skipping_) {  // up to the first line that starts in the range
        const std::size_t newline = read.find('\n');
        if (newline == std::string_view::npos) {
          drop(read.size());
          done_ = done_ || atEnd();
          continue;
        }
        drop(newline + 1);
        read.remove_prefix(newline + 1);
        skipping_ = false;
      }
      if (position_ >= end_) {
        done_ = true;
        break;
      }
      std::size_t whole = read.size();  // at the end of the file the last line may lack its LF
      if (!atEnd()) {
        const std::size_t newline = read.rfind('\n');
        if (newline == std::string_view::npos) {
          continue;  // a line longer than what is read so far: read on
        }
        whole = newline + 1;
      }
      // The lines that start before end_, the last of them ending at its LF.
      if (position_ + whole > end_) {
        const std::size_t newline = read.find('\n', end_ - 1 - position_);
        whole = newline == std::string_view::npos ? whole : std::min(whole, newline + 1);
        done_ = true;
      }
      done_ = done_ || (atEnd() && whole == read.size());
      text = read.substr(0, whole);
      drop(whole);
      return true;
    }
    return false;
  }

 private:
  [[nodiscard]] bool atEnd() const { return next_ >= size_ || ended_; }

  // Takes count characters off the front of the text held.
  void drop(std::size_t count) {
    start_ += count;
    kept_ -= count;
    position_ += count;
  }

  // Reads on after the text held, moving it first so that the read lands on an aligned
  // address, and growing the buffer for a line longer than it.
  void fill() {
    if (atEnd()) {
      return;
    }
    constexpr std::size_t kAlign = spline::platform::kReadAlignment;
    const std::size_t pad = (kAlign - kept_ % kAlign) % kAlign;
    if (pad + kept_ + kAlign > buffer_.size() / 2) {
      spline::platform::AlignedChars larger(std::max(buffer_.size(), 2 * (pad + kept_)) * 2);
      std::memcpy(larger.data() + pad, buffer_.data() + start_, kept_);
      buffer_ = std::move(larger);
    } else if (kept_ > 0) {
      std::memmove(buffer_.data() + pad, buffer_.data() + start_, kept_);
    }
    start_ = pad;
    const std::size_t room = buffer_.size() - pad - kept_;
    const spline::platform::ReadResult got =
        spline::platform::readAt(stream_, next_, buffer_.data() + pad + kept_, room);
    if (got.error != 0) {
      throw InputError(0, std::strerror(got.error));
    }
    next_ += got.bytes;
    kept_ += got.bytes;
    ended_ = got.bytes < room;
  }

  std::FILE* stream_;
  spline::platform::AlignedChars buffer_;
  std::size_t start_ = 0;           // of the text held, in buffer_
  std::size_t kept_ = 0;            // its length
  std::uint64_t next_;              // the offset of the next read
  std::uint64_t position_ = next_;  // the offset of the text held
  std::uint64_t end_;
  std::uint64_t size_;
  bool skipping_;
  bool ended_ = false;
  bool done_ = false;
};

// Reads a regular file of size bytes from offset start on, as readRows does, but on every
// thread at once: the first line that is not skipped from the file's first kPrefixBytes,
// then each thread reads and parses its own range of the rest. Returns false, having
// read nothing into out, when that first line is not within those bytes.
template <typename Row, typename Check>
bool readRowsInRanges(std::FILE* stream, std::uint64_t start, std::uint64_t size,
                      const ReadOptions& options, const spline::platform::Resources& resources,
                      Layout& layout, const Check& check, std::vector<Row>& out) {
  const std::size_t prefixSize =
      static_cast<std::size_t>(std::min<std::uint64_t>(kPrefixBytes, size - start));
  std::string prefix(prefixSize, '\0');
  const spline::platform::ReadResult got =
      spline::platform::readAt(stream, start, prefix.data(), prefix.size());
  if (got.error != 0) {
    throw InputError(0, std::strerror(got.error));
  }
  prefix.resize(got.bytes);
  if (detail::needsChunkReader(prefix)) {
    return false;
  }
  const bool whole = start + got.bytes >= size;
  std::string_view text = prefix;
  if (text.starts_with(detail::kByteOrderMark)) {
    text.remove_prefix(detail::kByteOrderMark.size());
  }
  std::int64_t linesBefore = 0;
  std::optional<std::uint64_t> dataStart;  // of the lines after the header
  while (!text.empty() && (whole || text.find('\n') != std::string_view::npos)) {
    std::string_view rest = text;
    const std::string_view line = takeLine(rest);
    if (!isSkipped(line)) {
      dataStart = start + static_cast<std::uint64_t>(text.data() - prefix.data());
      if (readFirstLine(line, linesBefore + 1, options, layout)) {
        dataStart = start + static_cast<std::uint64_t>(rest.data() - prefix.data());
        ++linesBefore;
        // The line after the header, which must lie in the prefix too.
        std::optional<std::string_view> next;
        while (!rest.empty() && (whole || rest.find('\n') != std::string_view::npos)) {
          const std::string_view after = takeLine(rest);
          if (!isSkipped(after)) {
            next = after;
            break;
          }
        }
        if (!next.has_value() && !whole) {
          return false;
        }
        settleColumns(next, options, layout);
      }
      break;
    }
    text = rest;
    ++linesBefore;
  }
  if (!dataStart.has_value()) {
    return false;
  }

  const auto threads = static_cast<std::size_t>(resources.threads());
  std::vector<Piece<Row>> pieces(threads);
  // Kept until the pieces are merged: a refused line's text lies in its reader's buffer,
  // which is not read into again once a line is refused.
  std::vector<std::optional<RangeReader>> readers(threads);
  const std::uint64_t share = (size - *dataStart + threads - 1) / threads;
  spline::platform::parallelFor(
      resources, {threads, 1, resources}, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
          const std::uint64_t begin = std::min(size, *dataStart + i * share);
          const std::uint64_t end = std::min(size, begin + share);
          Piece<Row>& piece = pieces[i];
          if (begin >= end) {
            continue;
          }
          piece.rows.reserve(static_cast<std::size_t>((end - begin) / 16));
          RangeReader& reader = readers[i].emplace(stream, begin, end, size, i == 0);
          while (!piece.error.has_value() && reader.next(piece.text)) {
            parsePiece(piece, layout, check);
          }
        }
      });
  std::int64_t previousLine = 0;
  std::int64_t dataLinesBefore = 0;
  mergePieces(pieces, layout, check, resources, linesBefore, previousLine, dataLinesBefore, out);
  return true;
}

// Appends every row of the stream to out, parsing the pieces of each chunk on the given
// number of threads. check is as parsePiece takes it, and may run on several threads at
// once; a piece's first row is checked against the row before it when the pieces are
// joined. The first line that is not skipped is read first, alone: it settles the layout,
// and it is the only line that can be a header.
// The bytes from the stream's position to its end, when it can tell; else 0.
std::size_t bytesLeft(std::FILE* stream);

template <typename Row, typename Check>
void readRows(std::FILE* stream, const ReadOptions& options,
              const spline::platform::Resources& resources, Layout& layout, const Check& check,
              std::vector<Row>& out) {
  const auto threads = static_cast<std::size_t>(resources.threads());
  // Standard input keeps one reader, whatever it is fed from.
  if (threads > 1 && stream != stdin) {
    const long start = std::ftell(stream);
    const std::optional<std::uint64_t> size = spline::platform::regularFileSize(stream);
    if (start >= 0 && size.has_value() &&
        *size >= kMinBytesForRanges + static_cast<std::uint64_t>(start)) {
      // The ranges' rows, held apart until they are merged, take as much room again as the
      // points: where memory runs out for them, the one stream below reads the file (the
      // ranges read it with pread, so the stream is where it was), with the same points.
      const Layout before = layout;
      const std::size_t kept = out.size();
      try {
        if (readRowsInRanges(stream, static_cast<std::uint64_t>(start), *size, options, resources,
                             layout, check, out)) {
          return;
        }
      } catch (const std::bad_alloc&) {
        layout = before;
        out.resize(kept);
      }
    }
  }
  // A short input (a group of a long one, say) read in buffers little larger than itself.
  const std::size_t left = bytesLeft(stream);
  const std::size_t chunk =
      left > 0 ? std::min(kPieceBytes * threads, left + kShortInputRoom) : kPieceBytes * threads;
  detail::ChunkReader reader(stream, chunk);
  std::int64_t linesBefore = 0;      // in the text already read
  std::int64_t previousLine = 0;     // of the last row merged
  std::int64_t dataLinesBefore = 0;  // lines read as points, in the pieces merged
  std::string_view text;

  bool more = reader.next(text);
  bool header = false;
  for (bool found = false; more && !found;) {
    while (!text.empty()) {
      std::string_view rest = text;
      const std::string_view line = takeLine(rest);
      if (!isSkipped(line)) {
        found = true;
        if (readFirstLine(line, linesBefore + 1, options, layout)) {
          header = true;
          text = rest;
          ++linesBefore;
        }
        break;
      }
      text = rest;
      ++linesBefore;
    }
    if (!found) {
      more = reader.next(text);
    }
  }
  // After a header, the line after it settles the columns; the lines skipped before it are
  // taken here.
  if (header) {
    std::optional<std::string_view> next;
    while (more && !next.has_value()) {
      while (!text.empty()) {
        std::string_view rest = text;
        const std::string_view line = takeLine(rest);
        if (!isSkipped(line)) {
          next = line;
          break;
        }
        text = rest;
        ++linesBefore;
      }
      if (!next.has_value()) {
        more = reader.next(text);
      }
    }
    settleColumns(next, options, layout);
  }

  std::vector<Piece<Row>> pieces;
  const auto parse = [&](std::size_t i) {
    if (i < pieces.size()) {
      parsePiece(pieces[i], layout, check);
    }
  };
  std::optional<spline::platform::ParsingThreads>
      parsers;  // started for the first chunk large enough
  while (more) {
    splitPieces(text, text.size() < kMinBytesForThreads ? 1 : threads, pieces);
    if (pieces.size() <= 1) {
      parse(0);
      more = reader.next(text);
    } else {
      if (!parsers.has_value()) {
        parsers.emplace(resources, threads, parse);
      }
      // The next chunk is read while this one is parsed; the pieces point into this one,
      // which stays valid until the chunk after next is read.
      parsers->start();
      std::string_view following;
      more = reader.next(following);
      parsers->finish();
      text = following;
    }

    mergePieces(pieces, layout, check, resources, linesBefore, previousLine, dataLinesBefore, out);
  }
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

// The checks of a row against the one before it (null for the first), as readRows takes
// them: whether it is taken, and why not.
template <bool kEqualTaken>
struct IncreasingX {  // x must exceed the x of the row before it, or equal it if so taken
  template <typename Row>
  [[nodiscard]] bool accepts(const Row* previous, const Row& row) const {
    if constexpr (kEqualTaken) {
      return previous == nullptr || xOf(row) >= xOf(*previous);
    } else {
      return previous == nullptr || xOf(row) > xOf(*previous);
    }
  }
  template <typename Row>
  [[nodiscard]] Refusal refusal(const Row* previous, const Row& row) const {
    return {.kind = Kind::notIncreasing, .x = xOf(row), .before = xOf(*previous)};
  }
};

struct AnyOrder {  // the points are sorted afterwards
  template <typename Row>
  [[nodiscard]] bool accepts(const Row*, const Row&) const {
    return true;
  }
  template <typename Row>
  [[nodiscard]] Refusal refusal(const Row*, const Row&) const {
    return {};
  }
};

struct CallersValues {  // a value is taken when refuse(x) gives no reason
  const std::function<std::string(double)>& refuse;
  [[nodiscard]] bool accepts(const double*, double x) const { return refuse(x).empty(); }
  [[nodiscard]] Refusal refusal(const double*, double x) const {
    return {.kind = Kind::reason, .reason = refuse(x)};
  }
};

// Points sorted by x (stably, so that equal x keep the order of their lines). Unless equal
// x are taken, x then strictly increasing: the first point, in line order, whose x equals
// the one before it is refused, naming both lines.
template <typename Row>
std::vector<Row> sortedRows(std::vector<Numbered<Row>>& rows, bool equalTaken,
                            const Layout& layout) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Numbered<Row>& a, const Numbered<Row>& b) { return xOf(a) < xOf(b); });
  std::optional<std::size_t> twice;
  for (std::size_t i = 1; i < rows.size() && !equalTaken; ++i) {
    if (xOf(rows[i]) == xOf(rows[i - 1]) && (!twice || rows[i].line < rows[*twice].line)) {
      twice = i;
    }
  }
  if (twice.has_value()) {
    refuse({.kind = Kind::duplicate,
            .line = rows[*twice].line,
            .x = xOf(rows[*twice]),
            .otherLine = rows[*twice - 1].line},
           layout);
  }
  std::vector<Row> sorted(rows.size());
  std::transform(rows.begin(), rows.end(), sorted.begin(),
                 [](const Numbered<Row>& row) { return row.row; });
  return sorted;
}

// The points of a stream (each with its third value, for PointAndValue), x strictly
// increasing, or never decreasing with options.equalX.
// The layout of the points' input before its first line is read, as the options make it.
Layout layoutOf(const ReadOptions& options) {
  if (options.slopes.has_value() && options.weights.has_value()) {
    throw std::invalid_argument("the points are read with slopes or with weights, not both");
  }
  if (const std::string conflict = conflictOf(options); !conflict.empty()) {
    throw std::invalid_argument(conflict);
  }
  Layout layout;
  layout.given = options.separator;
  layout.lineNumber = options.part.lineNumber;
  layout.part = options.part.name;
  layout.format.decimalComma = options.decimalComma;
  layout.format.skipMissing = options.skipMissing;
  layout.format.exact = !options.columns.has_value();
  if (options.slopes.has_value()) {
    layout.third = options.slopes;
  } else if (options.weights.has_value()) {
    layout.third = options.weights;
    layout.names[2] = "weight";
    layout.format.notNegative[2] = true;
  }
  layout.format.valueCount = layout.third.has_value() ? 3 : 2;
  layout.format.aboveZero[0] = options.aboveZero[0];
  layout.format.aboveZero[1] = options.aboveZero[1];
  layout.format.timeX = options.time;
  layout.format.timePattern = options.time ? std::string_view(options.timeFormat) : "";
  layout.format.rowAsX = options.columns.has_value() && (*options.columns)[0].isRowNumber();
  layout.format.missing = options.missing;
  if (layout.format.rowAsX && (options.sort || options.time)) {
    throw std::invalid_argument("the row as x is read with neither sorting nor times");
  }
  layout.columnsChosen = options.columns.has_value();
  layout.sortable = true;
  layout.skippable = true;
  return layout;
}

template <typename Row>
std::vector<Row> readPointRows(std::FILE* stream, const ReadOptions& options,
                               const spline::platform::Resources& resources) {
  Layout layout = layoutOf(options);
  // Room for as many points as the file could hold at 16 bytes a line (up to a bound), so
  // that the points are not moved as they arrive; room never filled is never touched, so it
  // costs no memory.
  constexpr std::size_t kMaxReserved = std::size_t{1} << 27;
  const std::size_t room = std::min(bytesLeft(stream) / 16, kMaxReserved);
  if (options.sort) {
    std::vector<Numbered<Row>> rows;
    rows.reserve(room);
    readRows(stream, options, resources, layout, AnyOrder{}, rows);
    return sortedRows(rows, options.equalX, layout);
  }
  std::vector<Row> rows;
  rows.reserve(room);
  if (options.equalX) {
    readRows(stream, options, resources, layout, IncreasingX<true>{}, rows);
  } else {
    readRows(stream, options, resources, layout, IncreasingX<false>{}, rows);
  }
  return rows;
}

// The points of a stream and the third value of each, which options names.
std::pair<std::vector<spline::Point>, std::vector<double>> readPointsAndValues(
    std::FILE* stream, const ReadOptions& options, const spline::platform::Resources& resources) {
  const std::vector<PointAndValue> rows = readPointRows<PointAndValue>(stream, options, resources);
  std::pair<std::vector<spline::Point>, std::vector<double>> read;
  read.first.resize(rows.size());
  read.second.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    read.first[i] = rows[i].point;
    read.second[i] = rows[i].value;
  }
  return read;
}

}  // namespace

namespace detail {

Head readHeadOf(std::FILE* stream, const ReadOptions& options) {
  Layout layout = layoutOf(options);
  ChunkReader reader(stream, kPieceBytes);
  std::int64_t lineNumber = 0;
  // The lines that are not skipped, one after another, copied out of the reader's text.
  std::string_view text;
  bool more = reader.next(text);
  const auto nextLine = [&]() -> std::optional<std::string> {
    while (more) {
      while (!text.empty()) {
        const std::string_view line = takeLine(text);
        ++lineNumber;
        if (!isSkipped(line)) {
          return std::string(line);
        }
      }
      more = reader.next(text);
    }
    return std::nullopt;
  };
  Head head;
  const std::optional<std::string> first = nextLine();
  if (!first.has_value()) {
    return head;
  }
  std::optional<std::string> data = first;
  if (readFirstLine(*first, lineNumber, options, layout)) {
    head.headerLine = lineNumber;
    data = nextLine();
    settleColumns(data.has_value() ? std::optional<std::string_view>(*data) : std::nullopt, options,
                  layout);
    head.names = layout.header;
    head.firstNamed = layout.rowNames == RowNames::shortHeader ? 1 : 0;
  }
  head.separator = layout.format.fixedSeparator ? layout.format.separator : layout.columnsSeparator;
  head.fields = data.has_value() ? fieldsOf(*data, layout, dateAndTimeOneField(options)).size()
                                 : head.names.size() + head.firstNamed;
  return head;
}

}  // namespace detail

FieldSeparator fieldSeparatorNamed(std::string_view name) {
  const auto* found = std::find(kSeparatorNames.begin(), kSeparatorNames.end(), name);
  if (found == kSeparatorNames.end()) {
    throw std::invalid_argument("unknown separator " + quote(name) +
                                " (the separators are comma, semicolon, tab and blanks)");
  }
  return static_cast<FieldSeparator>(found - kSeparatorNames.begin());
}

std::string conflictOf(const ReadOptions& options) {
  if (options.separator == FieldSeparator::comma && options.decimalComma) {
    return "commas do not separate the fields when they are decimal commas";
  }
  return {};
}

std::vector<spline::Point> readPoints(std::FILE* stream, const ReadOptions& options,
                                      const spline::platform::Resources& resources) {
  return readPointRows<spline::Point>(stream, options, resources);
}

PointsWithSlopes readPointsWithSlopes(std::FILE* stream, const ReadOptions& options,
                                      const spline::platform::Resources& resources) {
  if (!options.slopes.has_value()) {
    throw std::invalid_argument("readPointsWithSlopes: options.slopes names no field");
  }
  auto [points, slopes] = readPointsAndValues(stream, options, resources);
  return {std::move(points), std::move(slopes)};
}

PointsWithWeights readPointsWithWeights(std::FILE* stream, const ReadOptions& options,
                                        const spline::platform::Resources& resources) {
  if (!options.weights.has_value()) {
    throw std::invalid_argument("readPointsWithWeights: options.weights names no field");
  }
  auto [points, weights] = readPointsAndValues(stream, options, resources);
  return {std::move(points), std::move(weights)};
}

std::vector<double> readValues(std::FILE* stream, const std::function<std::string(double)>& refuse,
                               const ReadOptions& options,
                               const spline::platform::Resources& resources) {
  Layout layout;
  layout.format.decimalComma = options.decimalComma;
  layout.format.valueCount = 1;
  layout.format.exact = false;
  layout.format.timeX = options.time;
  layout.format.timePattern = options.time ? std::string_view(options.timeFormat) : "";
  layout.format.wholeLine =
      options.time && options.timeFormat.find_first_of(" \t") != std::string::npos;
  layout.list = true;
  std::vector<double> values;
  readRows(stream, options, resources, layout, CallersValues{refuse}, values);
  return values;
}

}  // namespace input
