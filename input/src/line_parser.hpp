#pragma once

// The grammar of one line of input: its separator, its fields (quoted or not) and the numbers
// in the fields chosen. It says what it found and where; the words of a refusal are the
// reader's.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "input/number.hpp"

namespace input::detail {

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Tabs are a separator only where the input's first line fixes it, or the caller gives it
// (see RowFormat): each tab then ends a field, and spaces are part of the fields' text.
enum class Separator { none, comma, semicolon, blanks, tabs };

// The separator of a line, seen outside quotes: a semicolon if it has one; else a comma,
// unless commas are decimal signs; else blanks between two fields; else none (one field).
// It is never tabs.
Separator separatorOf(std::string_view line, bool decimalComma);

// Whether a line has a tab between two of its fields: a tab, outside quotes, with something
// other than blanks before it and after it on the line.
bool hasTabBetweenFields(std::string_view line);

// What blanks inside a line's fields at tabs say of its separator: a field that is not quoted
// and holds two words or more between blanks (read as blanks read them, a date and its time
// of day one word with joinDateAndTime) holds numbers run together when each word has the
// form of a number, whatever its range (so that blanks separate fields, as in "1.03307     1.0"),
// and text otherwise (spaces are part of it, as in "site 1"); numbers that may be one number with
// its thousands apart ("1 000", "-12 345,5" with decimal commas: one to three digits, then groups
// of three) are both.
struct BlanksSeen {
  static constexpr std::size_t kNone = std::string_view::npos;
  std::size_t text = kNone;     // the position of the first field of text with blanks in it
  std::size_t numbers = kNone;  // ... of numbers run together
};
// Of the first fieldCount fields of a line split at tabs (every one, for 0): where the
// reading at tabs and the reading at blanks give the same fields, neither is seen.
BlanksSeen blanksInTabFields(std::string_view line, std::size_t fieldCount, bool decimalComma,
                             bool joinDateAndTime);

// Whether the reading at tabs finds each of the given fields (counted from 0) of a line, and
// none of them holds numbers run together (as blanksInTabFields tells them).
bool tabsFindFields(std::string_view line, std::span<const std::size_t> fields, bool decimalComma,
                    bool joinDateAndTime);

struct Field {
  std::string_view text;     // without the blanks around it, and inside its quotes if quoted
  std::size_t position = 0;  // of its first character in the line (the opening quote)
  bool quoted = false;       // then a quote inside text is still doubled
};

// A field's text as it stands for itself: a quoted field's doubled quotes made single, in one
// pass.
std::string unquoted(const Field& field);

// What is wrong with a line, when something is.
enum class Fault {
  none,
  unclosedQuote,   // position: the opening quote
  textAfterQuote,  // position: the first character after the closing quote
  otherSeparator,  // separator: the line's own, not the input's
  tabsAndBlanks,   // position: a field at tabs that blanks would split, against the input's
  missingField,    // value: the one whose field the line lacks; count: the fields it has
  extraFields,     // count: the fields of a line that must hold only its values
  missingValue,    // value, field: empty, or a word that stands for no value (such as NA)
  badNumber,       // value, field, status
  badTime,         // value, field, timeStatus: the first value, read as a date or a time
  negative,        // value, field: a number, but below zero where it must not be
  notAboveZero,    // value, field: a number, but not above zero where it must be
};

// The fields of a line one by one, split at separator (blanks for none). Blanks around a
// field are not part of it; at tabs, only spaces are blanks there.
class FieldCursor {
 public:
  // With joinDateAndTime, split at blanks, a date (YYYY-MM-DD) and a time of day after one
  // space (HH:MM...) are one field, "2020-01-15 10:30", as a file of dates writes them.
  FieldCursor(std::string_view line, Separator separator, bool joinDateAndTime = false);
  // Reads the next field into field; returns false when there is none, or on a fault.
  bool next(Field& field);
  [[nodiscard]] Fault fault() const { return fault_; }
  [[nodiscard]] std::size_t faultPosition() const { return faultPosition_; }

 private:
  // A blank around a field: a space, or a tab where tabs are no separator.
  [[nodiscard]] bool isPad(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }

  std::string_view line_;
  char separator_;  // '\0' for blanks, '\t' for tabs
  bool joinDateAndTime_;
  std::size_t position_ = 0;
  bool done_ = false;
  Fault fault_ = Fault::none;
  std::size_t faultPosition_ = 0;
};

// The most values a row holds: x, y and a third (a slope, or a weight).
constexpr std::size_t kMaxValues = 3;
using Values = std::array<double, kMaxValues>;

// How the rows of an input are written: which fields hold the values, and in what form.
struct RowFormat {
  bool decimalComma = false;
  bool semicolons = false;  // the input separates its fields by ';'
  // With chosen columns, every line is split at the separator of the input's first line,
  // so that the fields not chosen may hold anything else; without, a line without ';' is
  // split at its commas or, having none, at its blanks, as the format always allowed. A
  // first line split at blanks with a tab between two fields fixes tabs.
  bool fixedSeparator = false;
  Separator separator = Separator::none;  // the first line's, or the one given
  // The first line chose the separator (tabs or blanks) between the two: a line whose fields
  // up to the last one used the other would split otherwise (blanksInTabFields) is refused.
  bool tabsOrBlanks = false;
  std::size_t valueCount = 2;                           // at most kMaxValues
  std::array<std::size_t, kMaxValues> fields{0, 1, 2};  // of each value, counted from 0
  bool exact = true;                                    // the line holds those fields and no others
  bool skipMissing = false;                             // a missing value skips its line
  std::array<bool, kMaxValues> notNegative{};           // the values that must not be below 0
  std::array<bool, kMaxValues> aboveZero{};             // the values that must be above 0
  bool timeX = false;  // the first value is a date or a time (spline::platform::parseTime)
  // With timeX, the pattern the first value is written in (parseTimeOfPattern), when not
  // empty, instead of parseTime's forms.
  std::string_view timePattern{};
  // With timeX, the field (counted from 0) whose text is joined after the first value's by a
  // space to read it (spline::platform::parseJoinedTime); kNoField when x is one field.
  static constexpr std::size_t kNoField = std::string_view::npos;
  std::size_t joinedField = kNoField;
  // Split at blanks, a date and its time of day after one space are one field: with timeX,
  // unless x is joined of two fields.
  [[nodiscard]] bool dateAndTimeOneField() const { return timeX && joinedField == kNoField; }
  // The line, without the blanks around it, is the one value's field: a list of x whose
  // time pattern holds blanks, so that the line is read in the pattern whole.
  bool wholeLine = false;
  bool rowAsX = false;  // the first value is read from no field: the reader numbers the line
  std::span<const std::string> missing{};  // more texts that stand for no value
};

// What parseRow found.
struct LineResult {
  Fault fault = Fault::none;
  bool skipped = false;  // a value is missing and the format leaves such lines out
  std::size_t value = 0;
  std::size_t count = 0;
  std::size_t position = 0;
  Separator separator = Separator::none;
  NumberStatus status = NumberStatus::ok;
  spline::platform::TimeStatus timeStatus = spline::platform::TimeStatus::ok;
  std::array<Field, kMaxValues> fields{};  // of the values, as far as found
  Field joined{};                          // the field joined to x's, when the format joins one
};

// Reads the values of a line that is not skipped into values, and what it found into result
// (which is not cleared beyond its fault and skipped: a reader keeps one for every line, and
// reads only what the fault names).
void parseRow(std::string_view line, const RowFormat& format, Values& values, LineResult& result);

// x of two fields' texts: the pattern's time of the two joined by a space, or, for no
// pattern, spline::platform::parseJoinedTime's.
spline::platform::Time joinedTime(std::string_view first, std::string_view second,
                                  std::string_view pattern);
// The two texts joined by a space, as joinedTime reads them with a pattern.
std::string joinedText(std::string_view first, std::string_view second);

// Whether the format takes every line as parseRow's usual line: two numbers around a comma,
// and nothing else.
bool isPlainCommaFormat(const RowFormat& format);

// The usual line at the start of text, "x,y" then LF, CRLF or the end of text, read in one
// scan (each number up to where std::from_chars stops): when it is one, and each number is
// one that readNumber reads the same, sets values and result as parseRow would, takes the
// line and its end off text, and returns true. Otherwise returns false and leaves them, so
// that the line goes to the general path. Only for a format isPlainCommaFormat accepts.
bool parsePlainLine(std::string_view& text, Values& values, LineResult& result);

// Whether a field's text stands for no value: empty, or NA, N/A, NaN or null in any case, or
// one of the more texts given, exactly.
bool isMissing(std::string_view text, std::span<const std::string> more = {});

}  // namespace input::detail
