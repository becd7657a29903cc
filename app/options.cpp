/*
 * Turns the command line into an Options value, or throws UsageError with the message for the
 * first thing found wrong. The table kOptionSpecs ties each option's name to its help and to a
 * small function that sets fields of Options, mostly through the parsers above it, one for each
 * form of value. parseOptions walks the arguments, finds each option in the table and keeps it
 * with its value; it applies them after the walk, because what some values mean depends on whether
 * --time was given. Then it checks which options go together, on the finished Options. usageText
 * prints its list of options from the same table, so an entry added there is both read and shown.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "input/number.hpp"
#include "platform/time_format.hpp"
#include "report_formats.hpp"
#include "report_sections.hpp"
#include "spline/kinds.hpp"
#include "spline/methods.hpp"
#include "spline/names.hpp"

namespace app {
namespace {

// The result is a view into the caller's characters, so it is good for as long as they are. Blanks
// are spaces and tabs; a text of nothing else comes back empty.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // The test for empty comes first, since front() of an empty view is undefined.
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The items of a comma-separated list, empty ones included, each without the blanks around
// it.
std::vector<std::string_view> splitList(std::string_view list) {
  // "1, 2,,3" gives "1", "2", "" and "3", and an empty list gives one empty item. So the result
  // holds at least one item, which parseValueColumns counts on when it reads items[0]. The items
  // are views into list.
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma left, comma is npos and substr takes the whole rest, so the last item is
    // stored before the loop returns.
    items.push_back(trimmed(list.substr(0, comma)));
    if (comma == std::string_view::npos) {
      return items;
    }
    list.remove_prefix(comma + 1);
  }
}

// "a, b and c"
std::string listedWithAnd(const std::vector<std::string>& words) {
  // The test for the first word comes before the test for the last, so that a single word gets
  // nothing before it. Three words a, b, c are joined by "" before a, ", " before b and " and "
  // before c.
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += i == 0 ? "" : i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// The values of a comma-separated list; with time, x values, each a date or a time.
std::vector<double> parseValues(std::string_view option, std::string_view list,
                                std::string_view name, bool time = false) {
  // Stops at the first item refused, so its message speaks of one item, by the name the caller
  // gives. A list that is returned has at least one value, as splitList gives at least one item;
  // how many are wanted is for the caller to check.
  std::vector<double> values;
  for (const std::string_view item : splitList(list)) {
    if (time) {
      const spline::platform::Time read = spline::platform::parseTime(item);
      if (read.status != spline::platform::TimeStatus::ok) {
        throw UsageError(std::string(option) + ": " +
                         input::describeTimeRefusal(name, item, read.status));
      }
      values.push_back(read.seconds);
      continue;
    }
    const input::Number number = input::readNumber(item);
    if (number.status != input::NumberStatus::ok) {
      throw UsageError(std::string(option) + ": " +
                       input::describeRefusal(name, item, number.status));
    }
    values.push_back(number.value);
  }
  return values;
}

// A whole number from 1 to max, the value of option.
int parseCount(std::string_view option, std::string_view text, int max) {
  // from_chars takes neither blanks nor a plus sign before the digits, and a number too large for
  // int sets ec. The test of ptr refuses what follows the digits: "12x" stops at the x. The text
  // is not trimmed here, so "12 " is refused too.
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1 ||
      value > max) {
    throw UsageError(std::string(option) + ": " + input::quote(text) +
                     " is not a whole number from 1 to " + std::to_string(max));
  }
  return value;
}

// A file's name, "-" for standard input.
std::string parseFileName(std::string_view option, std::string_view text) {
  // "-" passes through unchanged; that it means standard input is for whoever opens the file.
  if (text.empty()) {
    throw UsageError(std::string(option) + ": the file name is empty");
  }
  return std::string(text);
}

// The picture's file: any name but "-", since standard output holds the report.
std::string parsePlotFile(std::string_view text) {
  // Tested before parseFileName, which lets "-" through.
  if (text == "-") {
    throw UsageError("--plot: the picture cannot go to standard output, which holds the report");
  }
  return parseFileName("--plot", text);
}

// A field of a line: its number from 1, or a name from the header; for option, naming the
// value what.
input::Column parseColumn(std::string_view option, std::string_view item, std::string_view what) {
  // This must come before the test for digits, because all_of is true of an empty text.
  if (item.empty()) {
    throw UsageError(std::string(option) + ": no field given for " + std::string(what));
  }
  input::Column column;
  // A text of digits alone is a field number, so a header name such as "2020" cannot be chosen by
  // that name here: it means field 2020. One other character makes it a name, a sign included:
  // "-1" is looked up as a name.
  if (std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int number = 0;
    const auto result = std::from_chars(item.data(), item.data() + item.size(), number);
    // As the text is all digits, from_chars can fail only for a number too large for int, and
    // there is no rest to test for. 0 is refused as well; the 0 that X may be is taken by
    // parseColumns before it gets here.
    if (result.ec != std::errc() || number < 1) {
      throw UsageError(std::string(option) + ": " + input::quote(item) +
                       " is not a field number (they count from 1)");
    }
    column.number = number;
  } else {
    column.name = std::string(item);
  }
  return column;
}

// A y column of a list: "*" (the rest), a range of field numbers "A-B", or a field.
Options::YColumns parseYColumn(std::string_view item) {
  // The three values are the column, the last number of a range and whether this is the rest. A
  // last of 0 marks a single field, which parseColumns relies on.
  if (item == "*") {
    return {{}, 0, true};
  }
  // A dash makes a range when there are digits and nothing else on both sides of the first one:
  // "2-9" is fields 2 to 9. "sun-activity", "2020-01" followed by "-15", and "2 - 9" with its
  // blanks all fail that test and are taken as names from the header.
  const std::size_t dash = item.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dash != std::string_view::npos && digits(item.substr(0, dash)) &&
      digits(item.substr(dash + 1))) {
    const input::Column first = parseColumn("--columns", item.substr(0, dash), "y");
    const input::Column last = parseColumn("--columns", item.substr(dash + 1), "y");
    // Equal ends pass: "3-3" is a range of one field. Its last is 3 and not 0, so parseColumns
    // still treats it as the form for many series.
    if (last.number < first.number) {
      throw UsageError("--columns: the range " + input::quote(item) + " ends before it starts");
    }
    return {first, last.number, false};
  }
  return {parseColumn("--columns", item, "y"), 0, false};
}

// "X,Y": each a field number from 1, or a name from the header; X may be 0, the row. With
// more than one y, a range A-B or the rest (*), the y columns of many series.
void parseColumns(Options& options, std::string_view list) {
  // Fills reading.columns on both ways out, which the --columns entry of the table needs, as it
  // reads them straight afterwards. yColumns is filled only for the form with many series, and
  // being empty is how the rest of the code tells the two apart.
  const std::vector<std::string_view> items = splitList(list);
  if (items.size() < 2) {
    throw UsageError("--columns: " + input::quote(list) +
                     " is not two fields X,Y (numbers from 1, or names from the header)");
  }
  // find_first_not_of finds nothing in an empty text as well as in "0" or "00", hence the second
  // test: an empty X goes on to parseColumn, which refuses it. A Column left as it is made stands
  // for the row, which isRowNumber asks about in parseOptions.
  const bool row = items[0].find_first_not_of('0') == std::string_view::npos && !items[0].empty();
  const input::Column x = row ? input::Column{} : parseColumn("--columns", items[0], "x");
  std::vector<Options::YColumns> ys;
  for (std::size_t i = 1; i < items.size(); ++i) {
    ys.push_back(parseYColumn(items[i]));
  }
  // One plain field is the ordinary case of one series: "1,3" sets the columns to 1 and 3 and
  // leaves yColumns empty. "1,*" and "1,2-9" have a single item too, but go on to the form for
  // many series.
  if (ys.size() == 1 && ys[0].last == 0 && !ys[0].rest) {
    options.reading.columns = {x, ys[0].column};
    return;
  }
  // Each series reads its own y; the first column stands until the series are known.
  options.reading.columns = {x, input::Column{1, {}}};
  // The list keeps the order of the command line, and its items stay as written: ranges and the
  // rest are not expanded here.
  options.yColumns = std::move(ys);
}

// COLUMN, or COLUMN1,COLUMN2,... one for each series: the first is the one field of every
// series, the list each series' own.
void parseValueColumns(std::string_view option, std::string_view list, std::string_view what,
                       std::optional<input::Column>& one, std::vector<input::Column>& each) {
  // items[0] exists even for an empty list, and parseColumn then refuses the empty text.
  const std::vector<std::string_view> items = splitList(list);
  // Set for a list too, so that one having a value tells that the option was given, whichever form
  // it took.
  one = parseColumn(option, items[0], what);
  each.clear();
  // With one field each stays empty, so it holds either nothing or two fields and more.
  // parseOptions uses that to tell which of --slopes and --weights was given a list.
  if (items.size() > 1) {
    for (const std::string_view item : items) {
      each.push_back(parseColumn(option, item, what));
    }
  }
}

// With --time, X of --columns may join two fields, A+B (date+time, year+quarter): x's
// column becomes A, and B is returned. Without --time, a + is part of a name, as it was.
std::optional<input::Column> joinedX(std::array<input::Column, 2>& columns, bool time) {
  // A copy, not a reference: the views below point into it, and columns[0] is replaced before the
  // last line reads the second half from text.
  const std::string whole = columns[0].name;
  const std::size_t plus = whole.find('+');
  // A column chosen by number has an empty name, so no plus is found in it and it is left alone.
  if (!time || plus == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view text(whole);
  // Refuses "+time", "date+" and "a+b+c": each side needs a name, and there may be one plus.
  if (plus == 0 || plus + 1 == text.size() || text.find('+', plus + 1) != std::string::npos) {
    throw UsageError("--columns: " + input::quote(text) +
                     " is not two fields joined as A+B (such as date+time or year+quarter)");
  }
  const std::string_view first = text.substr(0, plus);
  // first has at least one character here, so finding nothing but zeros does mean 0 or 00. Without
  // this test parseColumn would refuse it as a field number, a message that says nothing of the
  // join.
  if (first.find_first_not_of('0') == std::string_view::npos) {
    throw UsageError("--columns: " + input::quote(text) +
                     ": x of two fields joined does not go with 0, the row as x");
  }
  // "1+2" reached parseColumns as a name, because of its plus; split here, each half is read
  // afresh, and they become fields 1 and 2. A number and a name may be mixed.
  columns[0] = parseColumn("--columns", first, "x");
  return parseColumn("--columns", text.substr(plus + 1), "x");
}

// --time-format FORMAT, as spline::platform::checkTimePattern accepts it.
std::string parseTimeFormat(std::string_view text) {
  // The answer is the reason for a refusal, and an empty one means the pattern is accepted.
  const std::string why = spline::platform::checkTimePattern(text);
  if (!why.empty()) {
    throw UsageError("--time-format: " + input::quote(text) + ": " + why);
  }
  return std::string(text);
}

// comma, semicolon, tab or blanks.
input::FieldSeparator parseSeparator(std::string_view text) {
  // The reader's library names do not know the option they came from, so the exception is turned
  // into a UsageError that starts with it.
  try {
    return input::fieldSeparatorNamed(trimmed(text));
  } catch (const std::invalid_argument& error) {
    throw UsageError(std::string("--separator: ") + error.what());
  }
}

// A text that marks a missing value, without the quotes and blanks around it.
std::string parseMissing(std::string_view text) {
  // Trimmed twice, outside the quotes and within them: a text of a quote, blank, NA, blank, quote
  // becomes NA.
  std::string_view token = trimmed(text);
  // The size must be at least 2, or a lone quote would count as both the opening and the closing
  // one and the length below would wrap round.
  if (token.size() >= 2 && token.front() == '"' && token.back() == '"') {
    token = trimmed(token.substr(1, token.size() - 2));
  }
  if (token.empty()) {
    throw UsageError("--missing: the text is empty (an empty field is missing already)");
  }
  return std::string(token);
}

// A kind's name as --ends takes it, with its parameters: "clamped:S0,SN".
std::string kindUsage(const spline::detail::EndsKind& kind) {
  // Used for the messages of parseEnds and for --help, so both show a kind in the form that
  // parseEnds reads.
  std::string usage(kind.name);
  if (!kind.parameters.empty()) {
    usage += ':';
    usage += kind.parameters;
  }
  return usage;
}

// A kind's name, and for a kind with parameters ":" and their values.
spline::Ends parseEnds(std::string_view text) {
  // Two passes over the table. The first takes a kind whose name fits and whose need for
  // parameters agrees with there being a colon. The second explains a known kind that was given
  // without the parameters it needs. What is left, such as a kind without parameters written with
  // a colon, is reported as unknown, with the list of kinds.
  const std::size_t colon = text.find(':');
  const std::string_view name = trimmed(text.substr(0, colon));
  for (const spline::detail::EndsKind* kind : spline::detail::endsKinds()) {
    if (name != kind->name || (colon != std::string_view::npos) != (kind->parameterCount > 0)) {
      continue;
    }
    std::vector<double> values;
    if (kind->parameterCount > 0) {
      for (const std::string_view item : splitList(text.substr(colon + 1))) {
        const input::Number number = input::readNumber(item);
        values.push_back(number.value);
        if (number.status != input::NumberStatus::ok) {
          // One refused number empties the list, so the count below cannot fit and a single
          // message covers both faults. For a kind of two parameters, "1,x" leaves 0 values and
          // "1" leaves 1; both are answered with the form that is needed.
          values.clear();
          break;
        }
      }
      if (values.size() != static_cast<std::size_t>(kind->parameterCount)) {
        throw UsageError("--ends: " + std::string(kind->name) + " needs " +
                         std::string(kind->parameterWords) + ", as " + kindUsage(*kind) + ", got " +
                         input::quote(text));
      }
    }
    // values is empty for a kind without parameters, and otherwise holds exactly parameterCount
    // numbers.
    return kind->make(values);
  }
  // A kind with parameters, named without them.
  for (const spline::detail::EndsKind* kind : spline::detail::endsKinds()) {
    // Reached only when the first pass found nothing, so a name that fits here was written without
    // its colon.
    if (name == kind->name && kind->parameterCount > 0) {
      throw UsageError("--ends: " + std::string(kind->name) + " needs " +
                       std::string(kind->parameterWords) + ", as " + kindUsage(*kind) + ", got " +
                       input::quote(text));
    }
  }
  std::vector<std::string> kinds;
  for (const spline::detail::EndsKind* kind : spline::detail::endsKinds()) {
    kinds.push_back(kindUsage(*kind));
  }
  throw UsageError("--ends: unknown kind " + input::quote(text) + " (the kinds are " +
                   listedWithAnd(kinds) + ")");
}

// Declared ahead for parseMethods, which calls it for each item of its list.
spline::Method::Kind parseMethod(std::string_view text);

// --method KIND or a list of them, A,B,...: the first the report's, the others drawn too.
void parseMethods(Options& options, std::string_view text) {
  // Walks the text by position instead of splitting it. For a list of 3 and 5 characters with a
  // comma between, the first item is 0 to 3 and the second starts at 4; find then gives npos, min
  // makes that the size, 9, and the loop ends after storing the item.
  std::vector<spline::Method::Kind> kinds;
  for (std::size_t at = 0;;) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const spline::Method::Kind kind = parseMethod(text.substr(at, comma - at));
    // Compared by kind after parsing, so the same method with different blanks around it is still
    // found to be a repeat. parseSections, by contrast, drops a repeated name without a word.
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
      throw UsageError("--method: " + input::quote(trimmed(text.substr(at, comma - at))) +
                       " is in the list twice");
    }
    kinds.push_back(kind);
    if (comma == text.size()) {
      break;
    }
    at = comma + 1;
  }
  // kinds has at least one entry, since the loop stores before it can end. With a single method
  // alsoDrawn becomes empty, and parseOptions takes a non-empty one as the sign of a list.
  options.method = kinds.front();
  options.alsoDrawn.assign(kinds.begin() + 1, kinds.end());
}

// Matches the trimmed name, but the message quotes the text as it was given. The names in the
// message come from the table, so a method added there appears in it.
spline::Method::Kind parseMethod(std::string_view text) {
  const std::string_view name = trimmed(text);
  for (const spline::detail::MethodKind* kind : spline::detail::methodKinds()) {
    if (name == kind->name) {
      return kind->kind;
    }
  }
  std::vector<std::string> names;
  for (const spline::detail::MethodKind* kind : spline::detail::methodKinds()) {
    names.emplace_back(kind->name);
  }
  throw UsageError("--method: unknown method " + input::quote(text) + " (the methods are " +
                   listedWithAnd(names) + ")");
}

// "gcv", "cv", "lambda=L" (finite, at least 0) or "df=D" (finite, above 2).
spline::Smoothing parseSmoothing(std::string_view text) {
  const std::string_view entry = trimmed(text);
  if (entry == "gcv") {
    return spline::Smoothing::gcv();
  }
  if (entry == "cv") {
    return spline::Smoothing::cv();
  }
  // Without an equals sign name is the whole entry, and the test for npos below keeps a bare
  // "lambda" or "df" from being read as if it had a value. "gcv=1" is not one of the two names
  // either, so it ends at the message for an unknown rule.
  const std::size_t equals = entry.find('=');
  const std::string_view name = trimmed(entry.substr(0, equals));
  if (equals != std::string_view::npos && (name == "lambda" || name == "df")) {
    const std::string_view item = trimmed(entry.substr(equals + 1));
    const input::Number number = input::readNumber(item);
    if (number.status != input::NumberStatus::ok) {
      throw UsageError("--smooth: " + input::describeRefusal(name, item, number.status));
    }
    if (name == "lambda") {
      // Written as a negation so that a NaN, for which each comparison is false, would be refused
      // too. 0 itself is allowed.
      if (!(number.value >= 0.0)) {
        throw UsageError("--smooth: lambda = " + input::quote(item) + " is below 0");
      }
      return spline::Smoothing::lambda(number.value);
    }
    // 2 itself is refused, and 2.5 is taken: a smoothing spline comes down to the straight line of
    // 2 degrees of freedom as lambda grows without bound, and no finite lambda reaches it.
    if (!(number.value > 2.0)) {
      throw UsageError("--smooth: df = " + input::quote(item) +
                       " is not above 2, the degrees of freedom of the least-squares line");
    }
    return spline::Smoothing::degreesOfFreedom(number.value);
  }
  throw UsageError("--smooth: unknown smoothing " + input::quote(text) +
                   " (it is gcv, cv, lambda=L or df=D)");
}

// A level strictly between 0 and 1.
double parseBandLevel(std::string_view text) {
  // Also reads the table's own "0.95", the value of --band when none is given. The level is a
  // fraction, so 95 is refused, and so are both ends, 0 and 1.
  const std::string_view item = trimmed(text);
  const input::Number number = input::readNumber(item);
  if (number.status != input::NumberStatus::ok) {
    throw UsageError("--band: " + input::describeRefusal("the level", item, number.status));
  }
  if (!(number.value > 0.0 && number.value < 1.0)) {
    throw UsageError("--band: the level " + input::quote(item) + " is not between 0 and 1");
  }
  return number.value;
}

// "Y" or "Y@A,B".
Options::Level parseLevel(std::string_view text, bool time) {
  // Without an @ the first substr takes the whole text. "5@0,10" gives y 5 and the range 0 to 10.
  const std::size_t at = text.find('@');
  // Read without time, even when x are dates: Y is a value of the curve, and the bounds after the
  // @ are x.
  const std::vector<double> y = parseValues("--solve", text.substr(0, at), "y");
  if (y.size() != 1) {
    throw UsageError("--solve: needs one value Y, or Y@A,B, got " + input::quote(text));
  }
  Options::Level level{y[0], std::nullopt};
  if (at != std::string_view::npos) {
    const std::vector<double> bounds = parseValues("--solve", text.substr(at + 1), "a bound", time);
    // The range must have a length: A equal to B is refused as well as A above B. parseInterval
    // asks for no such order.
    if (bounds.size() != 2 || !(bounds[0] < bounds[1])) {
      throw UsageError("--solve: the range after '@' needs two values A,B with A < B, got " +
                       input::quote(text));
    }
    level.within = Options::Interval{bounds[0], bounds[1]};
  }
  return level;
}

// A rule for ties' name, from the library's table (spline/names.hpp).
spline::Ties parseTies(std::string_view text) {
  // The names tried and the names listed in the message both come from the library, so this code
  // need not change when a rule is added there.
  if (const auto ties = spline::tiesNamed(trimmed(text))) {
    return *ties;
  }
  std::vector<std::string> names;
  for (const std::string_view name : spline::tiesNames()) {
    names.emplace_back(name);
  }
  throw UsageError("--ties: unknown rule " + input::quote(text) + " (the rules are " +
                   listedWithAnd(names) + ")");
}

// A rule's name, from the library's table (spline/rules.hpp).
spline::Extrapolate parseExtrapolate(std::string_view text) {
  // Only the name is checked here. Whether periodic fits the curve depends on other options, and
  // parseOptions checks it after all are applied.
  if (const auto rule = spline::extrapolateNamed(trimmed(text))) {
    return *rule;
  }
  std::vector<std::string> names;
  for (const std::string_view name : spline::extrapolateNames()) {
    names.emplace_back(name);
  }
  throw UsageError("--extrapolate: unknown policy " + input::quote(text) + " (the policies are " +
                   listedWithAnd(names) + ")");
}

// The bounds are kept in the order given: "3,1" comes back as 3 then 1, and no order is asked of
// them here. With time each bound is a date or a time, turned into seconds.
Options::Interval parseInterval(std::string_view text, bool time) {
  const std::vector<double> values = parseValues("--integral", text, "a bound", time);
  if (values.size() != 2) {
    throw UsageError("--integral: needs two values A,B, got " + input::quote(text));
  }
  return {values[0], values[1]};
}

// --grid N: a whole number from 2 to kMaxEvenValues.
std::int64_t parseGridCount(std::string_view text) {
  // Reads as parseCount does, whole text and no blanks, but into 64 bits and from 2 up, since the
  // grid has both the first and the last point's x. A number too large for the type sets ec and is
  // refused like one above the limit.
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 2 ||
      value > kMaxEvenValues) {
    throw UsageError("--grid: " + input::quote(text) + " is not a whole number from 2 to " +
                     std::to_string(kMaxEvenValues));
  }
  return value;
}

// --every STEP: the one place where a step is read, once every option is known, as a finite
// number above 0 in the units of x; for x that are times, also a duration with its unit
// ("15min"), in seconds, or a step by the calendar ("1mo"), in months.
struct Step {
  // parseStep sets exactly one of the two. This is the step in the units of x, which are seconds
  // when x are times.
  std::optional<double> length;
  // Kept apart from length because months differ in days, so a step by the calendar has no one
  // length in seconds.
  std::optional<std::int64_t> months;
};
// The forms are tried from the most special to the plainest: a calendar step, then with time a
// duration, then a bare number. With time "1mo" gives 1 month, "15min" gives 900 seconds and "90"
// gives 90 seconds; without time "0.25" is a quarter of x's unit.
Step parseStep(std::string_view text, bool time) {
  const std::string_view item = trimmed(text);
  const std::optional<std::int64_t> months = spline::platform::parseCalendarStep(item);
  // Tried without time as well, so that "1mo" is answered with its need of --time and not as a
  // number that cannot be read.
  if (months.has_value()) {
    if (!time) {
      throw UsageError("--every: the step " + input::quote(item) +
                       " is a step by the calendar, which needs --time");
    }
    return {std::nullopt, months};
  }
  if (time) {
    if (const std::optional<double> seconds = spline::platform::parseDuration(item)) {
      return {seconds, std::nullopt};
    }
  }
  const input::Number number = input::readNumber(item);
  // With time a text that fits none of the three forms gets a message listing them all, instead of
  // the reader's reason why it is no number.
  if (time && number.status != input::NumberStatus::ok) {
    throw UsageError("--every: the step " + input::quote(item) +
                     " is neither a number of seconds, nor a duration (90s, 15min, 1.5h, 7d, "
                     "2w), nor a step by the calendar (1mo, 3mo, 1q, 1y)");
  }
  if (number.status != input::NumberStatus::ok) {
    throw UsageError("--every: " + input::describeRefusal("the step", item, number.status));
  }
  if (!(number.value > 0.0)) {
    throw UsageError("--every: the step " + input::quote(item) + " is not above 0");
  }
  return {number.value, std::nullopt};
}

// A format's name, as its record gives it.
ReportFormat parseFormat(std::string_view text) {
  // The names are gathered while searching. When the message is reached each record has been
  // passed over, so the list in it is complete.
  const std::string_view name = trimmed(text);
  std::vector<std::string> names;
  for (const detail::FormatRecord& format : detail::kFormats) {
    if (name == format.name) {
      return format.format;
    }
    names.emplace_back(format.name);
  }
  throw UsageError("--format: unknown format " + input::quote(text) + " (the formats are " +
                   listedWithAnd(names) + ")");
}

std::vector<Section> parseSections(std::string_view list) {
  // splitList has already trimmed the items, so they are compared as they are.
  std::vector<Section> sections;
  for (const std::string_view name : splitList(list)) {
    const auto* found =
        std::find_if(detail::kSections.begin(), detail::kSections.end(),
                     [&](const detail::SectionRecord& record) { return record.name == name; });
    if (found == detail::kSections.end()) {
      std::vector<std::string> names;
      names.reserve(detail::kSections.size());
      for (const detail::SectionRecord& record : detail::kSections) {
        names.emplace_back(record.name);
      }
      throw UsageError("--sections: unknown section " + input::quote(name) + " (the sections are " +
                       listedWithAnd(names) + ")");
    }
    // A section named twice is printed once.
    if (std::find(sections.begin(), sections.end(), found->section) == sections.end()) {
      sections.push_back(found->section);
    }
  }
  // Puts the sections in the order of the enumerators, so the order of the list on the command
  // line has no effect on the report.
  std::sort(sections.begin(), sections.end());
  return sections;
}

// One option of the command line: its name, the name of its value (empty for an option
// that takes none), whether it may be given more than once, its lines in --help, and what
// it sets.
struct OptionSpec {
  // With its dashes, as it is typed; findOption compares the whole of it, so a shortened name is
  // not recognised.
  std::string_view name;
  // Printed after the name in --help. Being empty also decides how parseOptions reads the option:
  // no argument is taken for it, and "--name=..." is refused.
  std::string_view value;
  // Matters only for options that take a value, because parseOptions lets the others be repeated
  // whatever this says.
  bool repeatable;
  std::string_view help;  // lines after the first start at the help column
  // Called after the whole command line has been read, with reading.time already set; value is
  // empty for an option that takes none. Null for "--", which parseOptions handles itself and
  // findOption does not return.
  void (*apply)(Options& options, std::string_view value);
  std::string (*moreHelp)() = nullptr;  // lines of its own after the help
  // The value of an option whose value may be left out, taken when the next argument does
  // not look like a number (looksLikeNumber); empty for the others.
  std::string_view valueWhenNone{};
};

// Whether an argument is written as a number starts: a digit or a point, after a sign or not.
// Such an argument after an option whose value may be left out is its value.
bool looksLikeNumber(std::string_view arg) {
  // "-.5", "+3" and "0.9" are taken as numbers; "-" alone and "--plot" are not, because one sign
  // is removed and a digit or a point must follow. The rest is not looked at, so "2020.csv" counts
  // as a number as well.
  if (!arg.empty() && (arg.front() == '+' || arg.front() == '-')) {
    arg.remove_prefix(1);
  }
  return !arg.empty() && ((arg.front() >= '0' && arg.front() <= '9') || arg.front() == '.');
}

// Where the descriptions start in --help. The help texts of the table are broken into lines by
// hand to fit after this many blanks, so a wider column makes the printed lines longer.
constexpr std::size_t kHelpColumn = 20;

// The kinds of ends and the methods, one line each, under --ends and --method in --help:
// indented two more than the help column.
std::string kindLines();
// Both are declared here because the table below holds their addresses, while their definitions
// come after it.
std::string methodLines();

// --help shows them in this order.
const auto kOptionSpecs = std::to_array<OptionSpec>({
    {"--columns", "X,Y", false,
     "take x and y from these fields: numbers from 1, or names from the\n"
     "header line (--columns 1,3  or  --columns YEAR,SUNACTIVITY); with\n"
     "X 0, x is the number of the point's line, from 0 (--columns 0,1);\n"
     "with --time, X may join two fields by a space (date+time,\n"
     "year+quarter); with more y, one series each: X,Y1,Y2,..., a range\n"
     "of numbers (--columns 1,2-9) or * for every other field\n"
     "(--columns date,*)",
     [](Options& o, std::string_view v) {
       // This order is needed: joinedX reads the X that parseColumns has just stored, and replaces
       // it with the first of the two fields when they are joined.
       parseColumns(o, v);
       o.reading.xJoined = joinedX(*o.reading.columns, o.reading.time);
     }},
    {"--group", "COLUMN", false,
     "one series for each value of this field (a number from 1, or a\n"
     "name from the header line), in the order the values first appear",
     [](Options& o, std::string_view v) {
       // Trimmed here because parseColumn takes its text as it stands; the items of --columns get
       // this from splitList.
       o.group = parseColumn("--group", trimmed(v), "the groups");
     }},
    {"--header", "", false, "the first line is a header of column names, whatever it holds",
     [](Options& o, std::string_view) { o.reading.header = true; }},
    {"--no-header", "", false, "the first line is a line of points, whatever it holds",
     [](Options& o, std::string_view) { o.reading.header = false; }},
    {"--decimal-comma", "", false,
     "numbers have a decimal comma (1,5); fields are separated by ';' or\n"
     "blanks (a spreadsheet's export in a German or French locale)",
     [](Options& o, std::string_view) { o.reading.decimalComma = true; }},
    {"--separator", "NAME", false,
     "what separates the fields, instead of what the first line shows:\n"
     "comma, semicolon, tab (each tab; spaces are part of a field) or\n"
     "blanks (any run of spaces and tabs)",
     [](Options& o, std::string_view v) { o.reading.separator = parseSeparator(v); }},
    {"--sort", "", false, "sort the points by x instead of refusing an x that goes down",
     [](Options& o, std::string_view) { o.reading.sort = true; }},
    {"--ties", "RULE", false,
     "points of equal x: refuse them (the default), or merge each run of\n"
     "them into one point, its y the mean of theirs in file order, the\n"
     "first's or the last's: refuse, mean, first or last (not with\n"
     "--smooth, which merges them by their weighted mean)",
     [](Options& o, std::string_view v) { o.ties = parseTies(v); }},
    {"--skip-missing", "", false, "leave out a line whose x or y is empty, NA, N/A, NaN or null",
     [](Options& o, std::string_view) { o.reading.skipMissing = true; }},
    {"--missing", "TEXT", true,
     "TEXT marks a missing value too, for --skip-missing (may be\n"
     "repeated: --missing - --missing -999)",
     [](Options& o, std::string_view v) { o.reading.missing.push_back(parseMissing(v)); }},
    {"--time", "", false,
     "x is a date or a time (2020-01-15, 2020-01-15T10:30:00Z, 2019-07,\n"
     "1974Q1; UTC when no zone is given), made seconds since 1970 and\n"
     "printed back as dates; so are the x of --at, --at-file, --integral\n"
     "and the range of --solve",
     [](Options& o, std::string_view) { o.reading.time = true; }},
    {"--time-format", "FORMAT", false,
     "with --time, the x of FILE and --at-file are written in FORMAT, by\n"
     "strptime's fields %Y %y %m %b %d %j %H %M %S and other characters\n"
     "as they stand: %Y%m%d (19580329), %m/%d/%y (01/06/93), %b-%d-%Y",
     [](Options& o, std::string_view v) { o.reading.timeFormat = parseTimeFormat(v); }},
    {"--at", "LIST", true, "also evaluate the curve at the x values of LIST (comma-separated)",
     [](Options& o, std::string_view v) {
       // Appended, not assigned, so that several --at add up in the order given. Whether the list
       // holds dates is known here even when --time comes later on the command line.
       const std::vector<double> values = parseValues("--at", v, "x", o.reading.time);
       o.at.insert(o.at.end(), values.begin(), values.end());
     }},
    {"--at-file", "FILE", false,
     "... and at the x values of FILE, one per line (- for standard input)",
     [](Options& o, std::string_view v) { o.atFile = parseFileName("--at-file", v); }},
    {"--grid", "N", false,
     "... and at N evenly spaced x from the first point's x to the last's\n"
     "(2 to 1000000000), the last exactly the last point's x",
     [](Options& o, std::string_view v) { o.grid = parseGridCount(v); }},
    {"--every", "STEP", false,
     "... and at the first point's x and every STEP after it, up to the\n"
     "last point's x (for x in hours, every 15 minutes is --every 0.25;\n"
     "with --time, STEP may carry a unit: 90s, 15min, 1.5h, 7d, 2w, or a\n"
     "step by the calendar: 1mo, 3mo, 1q, 1y, to the month's last day at\n"
     "most, 2020-01-31 then 2020-02-29, 2020-03-31)",
     [](Options& o, std::string_view v) { o.everyText = std::string(v); }},
    {"--samples", "N", false, "sample each segment N times instead of 4 (1 to 1000000)",
     [](Options& o, std::string_view v) {
       // The help text writes the limit out as a number, as those of --grid and --threads do, so a
       // change of one of these constants needs its text changed too.
       o.samplesPerSegment = parseCount("--samples", v, kMaxSamplesPerSegment);
     }},
    {"--exact", "", false, "print every number with the digits that read back as its exact value",
     [](Options& o, std::string_view) { o.exact = true; }},
    {"--format", "FORMAT", false,
     "text (the default) or json: the whole report as one JSON document,\n"
     "each section an object of its column names and rows",
     [](Options& o, std::string_view v) { o.format = parseFormat(v); }},
    {"--sections", "LIST", false,
     "print only these sections: input, smoothing, coefficient,\n"
     "interpolation, evaluation, integral, solve, extrema (comma-separated)",
     [](Options& o, std::string_view v) { o.sections = parseSections(v); }},
    {"--method", "KIND", false,
     "how the curve takes its shape (the first is the default; a list with --plot):",
     [](Options& o, std::string_view v) { parseMethods(o, v); }, methodLines},
    {"--slopes", "COLUMN", false,
     "with --method hermite, the field of each point's slope: a number\n"
     "from 1, or a name from the header line; with several series, one\n"
     "field for all or a list of one for each (COLUMN1,COLUMN2,...)",
     [](Options& o, std::string_view v) {
       // The first field goes to the reading options and the list, if there is one, to slopesList.
       // What a list goes with is checked at the end of parseOptions.
       parseValueColumns("--slopes", v, "the slopes", o.reading.slopes, o.slopesList);
     }},
    {"--smooth", "RULE", false,
     "fit a smoothing spline instead of one through every point: RULE is\n"
     "gcv (lambda by generalised cross-validation), cv (by leave-one-out\n"
     "cross-validation), lambda=L or df=D",
     [](Options& o, std::string_view v) { o.smooth = parseSmoothing(v); }},
    {"--band", "[LEVEL]", false,
     "with --smooth, give the standard error se and the confidence and\n"
     "prediction bands of LEVEL (0.95 when the next argument is not a\n"
     "number) beside each evaluated and interpolated y",
     [](Options& o, std::string_view v) { o.band = parseBandLevel(v); }, nullptr, "0.95"},
    {"--weights", "COLUMN", false,
     "with --smooth, the field of each point's weight: a number from 1,\n"
     "or a name from the header line; with several series, one field\n"
     "for all or a list of one for each (COLUMN1,COLUMN2,...)",
     [](Options& o, std::string_view v) {
       // Stored as --slopes is, in reading.weights and weightsList, with the same checks to
       // follow.
       parseValueColumns("--weights", v, "the weights", o.reading.weights, o.weightsList);
     }},
    {"--ends", "KIND", false,
     "the conditions at the ends of --method spline (the first is the default):",
     [](Options& o, std::string_view v) { o.ends = parseEnds(v); }, kindLines},
    {"--derivatives", "", false,
     "give the slope dy and the second derivative d2y beside each\n"
     "evaluated y (needs --at, --at-file, --grid or --every)",
     [](Options& o, std::string_view) { o.derivatives = true; }},
    {"--integral", "A,B", true, "also give the area under the curve from A to B (may be repeated)",
     [](Options& o, std::string_view v) {
       // Each use adds one interval, in the order of the command line.
       o.integrals.push_back(parseInterval(v, o.reading.time));
     }},
    {"--solve", "Y", true,
     "also give every x where the curve equals Y (may be repeated); Y@A,B\n"
     "searches [A, B], beyond the points with --extrapolate",
     [](Options& o, std::string_view v) { o.solves.push_back(parseLevel(v, o.reading.time)); }},
    {"--extrema", "", false, "also give every place where the curve turns, a min or a max",
     [](Options& o, std::string_view) { o.extrema = true; }},
    {"--extrapolate", "POLICY", false,
     "beyond the points, for --at, --at-file, --integral and --solve:\n"
     "refuse (the default), cubic, linear, constant, or periodic (for\n"
     "--ends periodic)",
     [](Options& o, std::string_view v) { o.extrapolate = parseExtrapolate(v); }},
    {"--plot", "FILE", false,
     "also draw the curve as an SVG picture in FILE (not -: standard\n"
     "output holds the report)",
     [](Options& o, std::string_view v) { o.plot = parsePlotFile(v); }},
    {"--title", "TEXT", false, "with --plot, the picture's title (the input's name when not given)",
     [](Options& o, std::string_view v) { o.title = std::string(v); }},
    {"--x-label", "TEXT", false, "with --plot, the x axis's title (the header's name of x, or x)",
     [](Options& o, std::string_view v) { o.xTitle = std::string(v); }},
    {"--y-label", "TEXT", false, "with --plot, the y axis's title (the header's name of y, or y)",
     [](Options& o, std::string_view v) { o.yTitle = std::string(v); }},
    {"--log-x", "", false,
     "with --plot, a log x axis, with ticks at powers of ten (every x\n"
     "drawn above 0)",
     [](Options& o, std::string_view) { o.logX = true; }},
    {"--log-y", "", false,
     "with --plot, a log y axis, with ticks at powers of ten (every\n"
     "value drawn above 0)",
     [](Options& o, std::string_view) { o.logY = true; }},
    {"--residuals", "", false,
     "with --plot and --smooth, a panel below the curve of each point's\n"
     "residual, its y less the fit's value at its x",
     [](Options& o, std::string_view) { o.residuals = true; }},
    {"--threads", "N", false,
     "read, solve and write on N threads (1 to 64) instead of one per\n"
     "processor this process may run on (at most 16); the report is\n"
     "the same",
     [](Options& o, std::string_view v) { o.threads = parseCount("--threads", v, kMaxThreads); }},
    {"--help", "", false, "print this help and exit",
     [](Options& o, std::string_view) { o.help = true; }},
    {"--version", "", false, "print the version and exit",
     [](Options& o, std::string_view) { o.version = true; }},
    {"--", "", false, "end of options: a FILE that starts with '-' follows", nullptr},
});

// Lines of names and descriptions, the descriptions in one column.
std::string choiceLines(const std::vector<std::pair<std::string, std::string_view>>& choices) {
  // Two passes: the longest name has to be known before the first line can be padded.
  std::size_t width = 0;
  for (const auto& [name, description] : choices) {
    width = std::max(width, name.size());
  }
  std::string lines;
  for (const auto& [name, description] : choices) {
    // With a longest name of 8 characters, a name of 4 gets 22 blanks before it and 6 after, so
    // the descriptions start after 32 characters on each line. width is at least the size of each
    // name, so the subtraction cannot wrap round.
    lines += std::string(kHelpColumn + 2, ' ') + name + std::string(width + 2 - name.size(), ' ') +
             std::string(description) + '\n';
  }
  return lines;
}

// The pairs own their names, because kindUsage makes a new string for each; the descriptions are
// views of the library's table.
std::string kindLines() {
  std::vector<std::pair<std::string, std::string_view>> choices;
  for (const spline::detail::EndsKind* kind : spline::detail::endsKinds()) {
    choices.emplace_back(kindUsage(*kind), kind->description);
  }
  return choiceLines(choices);
}

// Keeps the order of the library's table, on which the help's words "the first is the default"
// depend.
std::string methodLines() {
  std::vector<std::pair<std::string, std::string_view>> choices;
  for (const spline::detail::MethodKind* kind : spline::detail::methodKinds()) {
    choices.emplace_back(kind->name, kind->description);
  }
  return choiceLines(choices);
}

// Null both for a name not in the table and for an entry without a function, so "--=x", whose name
// is "--", is reported as unknown. The pointer is into the table itself, which lets parseOptions
// tell by address that an option was given twice.
const OptionSpec* findOption(std::string_view name) {
  const auto* found = std::find_if(kOptionSpecs.begin(), kOptionSpecs.end(),
                                   [&](const OptionSpec& entry) { return entry.name == name; });
  return found == kOptionSpecs.end() || found->apply == nullptr ? nullptr : found;
}

}  // namespace

// The method of the report's own curve. The other overload takes the kind, for the further methods
// that --plot draws.
spline::Method Options::curveMethod(std::span<const double> slopes) const {
  return curveMethod(method, slopes);
}

spline::Method Options::curveMethod(spline::Method::Kind kind,
                                    std::span<const double> slopes) const {
  // The enumerator is used as the index, so the library's table must stand in the order of
  // Method::Kind. Ends and slopes are both passed whatever the kind.
  return spline::detail::methodKinds()[static_cast<std::size_t>(kind)]->make(ends, slopes);
}

// A list from --sections is returned as parseSections sorted it, and parseOptions has refused one
// that names a section whose option is missing. Otherwise the list is built from the options:
// input, coefficient and interpolation are in it each time, the others when asked for. --smooth
// with --extrema gives input, smoothing, coefficient, interpolation, extrema; the pushes stand in
// that order on purpose, as nothing sorts them afterwards.
std::vector<Section> Options::printedSections() const {
  if (sections.has_value()) {
    return *sections;
  }
  std::vector<Section> all{Section::input};
  if (smooth.has_value()) {
    all.push_back(Section::smoothing);
  }
  all.insert(all.end(), {Section::coefficient, Section::interpolation});
  if (hasEvaluation()) {
    all.push_back(Section::evaluation);
  }
  if (!integrals.empty()) {
    all.push_back(Section::integral);
  }
  if (!solves.empty()) {
    all.push_back(Section::solve);
  }
  if (extrema) {
    all.push_back(Section::extrema);
  }
  return all;
}

// args starts after the program's name. The work goes in three steps that must keep their order:
// gather the options with their values, apply them, then check them against one another. Because
// the checks come last, a value that cannot be read is reported before options that do not go
// together.
Options parseOptions(std::span<const char* const> args) {
  Options options;
  bool optionsEnded = false;
  // Grows together with values, one entry in each for each option, so that the same index in both
  // belongs to one option. The entries point into the table, and the values are views of the
  // arguments or of the table's own default.
  std::vector<const OptionSpec*> given;
  std::vector<std::string_view> values;  // of each option given
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // "-" alone is a file, standard input, and so is anything after "--". An empty argument does
    // not start with a dash either, so it lands here and gets its own message below.
    if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
      if (options.file.has_value()) {
        throw UsageError("extra operand " + input::quote(arg) + ": only one input file is read");
      }
      if (arg.empty()) {
        throw UsageError("the input file's name is empty");
      }
      options.file = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // An option, as "--name value" or "--name=value".
    const std::size_t equals = arg.find('=');
    // Cut at the first equals sign, so "--smooth=lambda=5" is the option --smooth with the value
    // "lambda=5". Without one, equals is npos and name is the whole argument.
    const std::string_view name = arg.substr(0, equals);
    const OptionSpec* entry = findOption(name);
    if (entry == nullptr) {
      throw UsageError("unknown option " + input::quote(arg));
    }
    std::string_view value;
    if (entry->value.empty()) {
      // Asks whether there is an equals sign, not whether text follows it, so "--sort=" is refused
      // too.
      if (equals != std::string_view::npos) {
        throw UsageError("option '" + std::string(name) + "' takes no value");
      }
    } else if (equals != std::string_view::npos) {
      // May be empty, as in "--title="; whether that is allowed is up to the option's own parser.
      value = arg.substr(equals + 1);
    } else if (!entry->valueWhenNone.empty() &&
               (i + 1 == args.size() || !looksLikeNumber(args[i + 1]))) {
      // The next argument is left for the next turn of the loop: "--band points.csv" means the
      // level 0.95 and the file points.csv, while "--band 0.9 points.csv" takes 0.9 as its level.
      value = entry->valueWhenNone;
    } else if (i + 1 == args.size()) {
      throw UsageError("option '" + std::string(name) + "' needs a value");
    } else {
      // Takes the next argument whatever it looks like, so "--at -1,2" works without an equals
      // sign. Moving i on keeps the value from being read again as an option or a file.
      value = args[++i];
    }
    // An option without a value says one thing however often it is given; one with a
    // value that does not add up would lose all but the last.
    if (!entry->repeatable && !entry->value.empty() &&
        std::find(given.begin(), given.end(), entry) != given.end()) {
      throw UsageError("option '" + std::string(name) + "' given twice");
    }
    given.push_back(entry);
    values.push_back(value);
  }
  // Asks what was typed, which the fields of Options cannot always tell: "--ties refuse" leaves
  // ties at the same value as no --ties at all.
  const auto wasGiven = [&](std::string_view name) {
    return std::any_of(given.begin(), given.end(),
                       [&](const OptionSpec* entry) { return entry->name == name; });
  };
  // Applied once all are known, so that --time reads the x of the options before it too.
  options.reading.time = wasGiven("--time");
  // In the order of the command line, which is the order in which repeated options such as --at
  // and --solve add their values.
  for (std::size_t i = 0; i < given.size(); ++i) {
    given[i]->apply(options, values[i]);
  }
  if (options.everyText.has_value()) {
    // At most one of every and everyMonths has a value after this, since parseStep fills one of
    // its two.
    const Step step = parseStep(*options.everyText, options.reading.time);
    options.every = step.length;
    options.everyMonths = step.months;
  }
  if (options.reading.columns.has_value() && (*options.reading.columns)[0].isRowNumber() &&
      (options.reading.sort || options.reading.time)) {
    // When both were given, the message names --sort.
    throw UsageError(std::string("--columns 0,Y (the row as x) does not go with ") +
                     (options.reading.sort ? "--sort" : "--time"));
  }
  if (wasGiven("--time-format") && !options.reading.time) {
    throw UsageError("option '--time-format' is for --time");
  }
  // yColumns is empty for one plain y, so --columns 1,3 goes with --group, while 1,2-9 and 1,* do
  // not.
  if (options.group.has_value() && !options.yColumns.empty()) {
    throw UsageError("option '--group' takes one y column (--columns X,Y)");
  }
  if (options.group.has_value() &&
      (options.slopesList.size() > 1 || options.weightsList.size() > 1)) {
    // One of the two lists has several fields here. slopesList is empty unless --slopes was given
    // a list, so when it is empty the list at fault is that of --weights.
    throw UsageError(std::string("option '") +
                     (options.slopesList.empty() ? "--weights" : "--slopes") +
                     "' with --group takes one field, that of every group's lines");
  }
  // The length of a list is not compared with the number of series here: with * that number
  // depends on the fields of the file.
  if (!options.manySeries() && (options.slopesList.size() > 1 || options.weightsList.size() > 1)) {
    throw UsageError(std::string("option '") +
                     (options.slopesList.empty() ? "--weights" : "--slopes") +
                     "' takes one field for one series; a list is for several y columns");
  }
  if (wasGiven("--header") && wasGiven("--no-header")) {
    throw UsageError("option '--header' does not go with --no-header");
  }
  // Asks what was typed, so "--method spline" is refused with --smooth although it names the
  // default. When both options were given, the message names --ends.
  if (options.smooth.has_value() && (wasGiven("--ends") || wasGiven("--method"))) {
    throw UsageError(std::string("option '") + (wasGiven("--ends") ? "--ends" : "--method") +
                     "' does not go with --smooth, whose curve has natural ends");
  }
  // --ends shapes the spline wherever it stands in a list of --plot.
  if (wasGiven("--ends") && options.method != spline::Method::Kind::spline &&
      std::find(options.alsoDrawn.begin(), options.alsoDrawn.end(), spline::Method::Kind::spline) ==
          options.alsoDrawn.end()) {
    // Names the report's own method, the first of a list, found by its enumerator as curveMethod
    // finds it.
    throw UsageError(
        "option '--ends' is for --method spline, not " +
        std::string(spline::detail::methodKinds()[static_cast<std::size_t>(options.method)]->name));
  }
  // The picture's options, each for --plot.
  for (const char* option :
       {"--title", "--x-label", "--y-label", "--log-x", "--log-y", "--residuals"}) {
    // The options are tried in the order of this list, so with several of them the message names
    // the first here, not the first typed.
    if (wasGiven(option) && !options.plot.has_value()) {
      throw UsageError("option '" + std::string(option) + "' is for --plot");
    }
  }
  if (options.logX && options.reading.time) {
    throw UsageError("option '--log-x' does not go with --time: a date or a time has no log axis");
  }
  // A log axis has no place for a point at or below 0: the reader refuses it at its line.
  options.reading.aboveZero = {options.logX, options.logY};
  if (!options.alsoDrawn.empty() && !options.plot.has_value()) {
    throw UsageError(
        "--method: a list of methods is for --plot, which draws each; the report is "
        "of one curve");
  }
  // Without --plot, --residuals was refused above, so past this point it has both the picture and
  // the fit it needs.
  if (options.residuals && !options.smooth.has_value()) {
    throw UsageError("option '--residuals' is for --smooth");
  }
  // hermite counts wherever it stands in the list, because a curve that is only drawn needs the
  // slopes just as much as the report's.
  const bool hermite = options.method == spline::Method::Kind::hermite ||
                       std::find(options.alsoDrawn.begin(), options.alsoDrawn.end(),
                                 spline::Method::Kind::hermite) != options.alsoDrawn.end();
  // One comparison for both faults: slopes given that no method would use, and a hermite curve
  // without them. The message is then chosen by which of the two it is.
  if (options.reading.slopes.has_value() != hermite) {
    throw UsageError(options.reading.slopes.has_value()
                         ? "option '--slopes' is for --method hermite"
                         : "--method hermite needs --slopes COLUMN, the field of the slopes");
  }
  if (options.reading.weights.has_value() && !options.smooth.has_value()) {
    throw UsageError("option '--weights' is for --smooth");
  }
  // Asks what was typed, so that "--ties refuse" is refused here too, though it sets what is the
  // default.
  if (wasGiven("--ties") && options.smooth.has_value()) {
    throw UsageError(
        "option '--ties' does not go with --smooth, which merges equal x by their weighted mean");
  }
  // With --smooth, equal x are repeated measurements, merged by the fit; with --ties, merged
  // before the curve is made.
  options.reading.equalX = options.smooth.has_value() || options.ties != spline::Ties::refuse;
  // Looks at the reading options as a whole, so it stands after they have all been applied. An
  // empty text means there is no conflict.
  if (const std::string conflict = input::conflictOf(options.reading); !conflict.empty()) {
    throw UsageError("--separator comma: " + conflict);
  }
  // An optional without a value is not equal to any text, so this holds only when both were given
  // as "-". --at-file - alone goes with the built-in points.
  if (options.atFile == "-" && options.file == "-") {
    throw UsageError("standard input cannot hold both the points and the --at-file values");
  }
  if (!options.file.has_value()) {
    // The built-in points are read from no file; --decimal-comma and --time-format may be
    // for --at-file.
    const input::ReadOptions& reading = options.reading;
    // The first option in this order that has no use without a file, or null when there is none.
    // --header and --no-header share one field: the first is tried with its value true, so the
    // line after it is reached only with false.
    const char* unused = reading.columns.has_value()                           ? "--columns"
                         : options.group.has_value()                           ? "--group"
                         : reading.slopes.has_value()                          ? "--slopes"
                         : reading.weights.has_value()                         ? "--weights"
                         : reading.sort                                        ? "--sort"
                         : wasGiven("--ties")                                  ? "--ties"
                         : reading.skipMissing                                 ? "--skip-missing"
                         : !reading.missing.empty()                            ? "--missing"
                         : reading.header.has_value() && *reading.header       ? "--header"
                         : reading.header.has_value()                          ? "--no-header"
                         : reading.separator.has_value()                       ? "--separator"
                         : reading.decimalComma && !options.atFile.has_value() ? "--decimal-comma"
                         : wasGiven("--time-format") && !options.atFile.has_value()
                             ? "--time-format"
                             : nullptr;
    if (unused != nullptr) {
      // Compared as string_view, since == on two char pointers would compare addresses and not the
      // letters.
      const std::string_view what = std::string_view(unused) == "--decimal-comma" ||
                                            std::string_view(unused) == "--time-format"
                                        ? "the points of a FILE or the --at-file values"
                                        : "the points of a FILE";
      throw UsageError("option '" + std::string(unused) + "' is for " + std::string(what));
    }
  }
  // False when --sections was not given. The checks below are thus about sections asked for by
  // name; without a list printedSections leaves out those whose option is missing.
  const auto printsSection = [&](Section section) {
    return options.sections.has_value() &&
           std::find(options.sections->begin(), options.sections->end(), section) !=
               options.sections->end();
  };
  if (options.sections.has_value() && options.sections->empty()) {
    throw UsageError("--sections: no section named");
  }
  // One direction only: --grid without evaluation among the sections is accepted, and that section
  // is then not printed.
  if (printsSection(Section::evaluation) && !options.hasEvaluation()) {
    throw UsageError("--sections: evaluation needs --at, --at-file, --grid or --every");
  }
  if (printsSection(Section::smoothing) && !options.smooth.has_value()) {
    throw UsageError("--sections: smoothing needs --smooth");
  }
  if (printsSection(Section::solve) && options.solves.empty()) {
    throw UsageError("--sections: solve needs --solve");
  }
  if (printsSection(Section::extrema) && !options.extrema) {
    throw UsageError("--sections: extrema needs --extrema");
  }
  // periodic needs all three: no --smooth, the method spline, and periodic ends. Testing the ends
  // alone would not do, as --ends may be given for a spline that stands later in a list of --plot.
  if (options.extrapolate.kind() == spline::Extrapolate::Kind::periodic &&
      (options.smooth.has_value() || options.method != spline::Method::Kind::spline ||
       options.ends.kind() != spline::Ends::Kind::periodic)) {
    throw UsageError("--extrapolate: periodic is for --ends periodic");
  }
  if (printsSection(Section::integral) && options.integrals.empty()) {
    throw UsageError("--sections: integral needs --integral");
  }
  if (options.band.has_value() && !options.smooth.has_value()) {
    throw UsageError("--band needs --smooth");
  }
  // Asks for a source of x values, not for the evaluation section to be among those printed.
  if (options.derivatives && !options.hasEvaluation()) {
    throw UsageError("--derivatives needs --at, --at-file, --grid or --every");
  }
  return options;
}

// Fixed words before and after, and between them the options from the table. kinds of ends and
// methods come from the library's tables by way of moreHelp.
std::string usageText() {
  std::string text = R"(Usage: spline-report [OPTION]... [FILE]
Print the cubic spline through the points of FILE as a report: the points, each
segment's coefficients, and samples of the curve. With no FILE, the built-in points;
with FILE -, standard input.

Input: one point per line, x and y separated by a comma, a semicolon or blanks, x
increasing; fields may be quoted ("x"); blank lines and lines starting with '#' are
skipped. The first other line is a header of column names when none of its fields is a
number, or some is not and a column is chosen by name; with --columns by number, a first
line whose chosen fields are numbers and another field a text is refused, as it could be
either (say which with --header or --no-header). A header with one name fewer than the
line after it (R's write.table) names the fields after the first, the row names. With
--columns, the first line's separator splits every line: tabs, if it has them, unless a
field between tabs holds numbers apart by spaces (1.03307     1.0): blanks then; a line
that the two would read otherwise is refused, and --separator says which.

Options:
)";
  // Includes "--", which is in the table for the sake of this list.
  for (const OptionSpec& entry : kOptionSpecs) {
    std::string first = "  " + std::string(entry.name);
    if (!entry.value.empty()) {
      first += ' ';
      first += entry.value;
    }
    // Pads to the help column, but keeps at least one blank after a long name. "  --at LIST" has
    // 11 characters and is filled to 20; "  --time-format FORMAT" has 22, so its help starts after
    // 23, with the lines below it still at 20.
    first.resize(std::max(first.size() + 1, kHelpColumn), ' ');
    text += first;
    // Each line break within the help is followed by the blanks of the help column. The last line
    // gets its break after the loop, so a help text must not end in one, or a line of blanks would
    // follow it.
    for (const char c : entry.help) {
      text += c;
      if (c == '\n') {
        text += std::string(kHelpColumn, ' ');
      }
    }
    text += '\n';
    // These lines bring their own blanks and line breaks from choiceLines, so they are added as
    // they are, without the indenting above.
    if (entry.moreHelp != nullptr) {
      text += entry.moreHelp();
    }
  }
  text += R"(
Exit status: 0 the report was written; 1 the input was refused or the report could not
be written; 2 the command line was wrong.
)";
  return text;
}

}  // namespace app
