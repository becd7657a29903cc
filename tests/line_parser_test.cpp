#include "line_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/number.hpp"
#include "same_bits.hpp"

namespace {

using input::NumberStatus;
using input::detail::Fault;

struct RowCase {
  std::string_view line;
  Fault fault;
  std::size_t count;                       // fields found
  std::array<std::string_view, 2> texts;   // of the values' fields
  std::array<std::size_t, 2> positions;    // of the values' fields
  std::array<double, 2> values;            // when fault is none
  std::size_t value = 0;                   // the value a fault names
  NumberStatus status = NumberStatus::ok;  // of a bad number
};

// Lines of the usual form, two numbers around a comma, and lines that come close to it:
// each gives the fields, numbers and faults of the grammar, however it is read.
TEST(ParseRow, LinesNearTheUsualFormGiveTheirFieldsAndFaults) {
  const RowCase cases[] = {
      {"1e5,-2.5", Fault::none, 2, {"1e5", "-2.5"}, {0, 4}, {0x1.86ap+16, -0x1.4p+1}},
      {"+3,0.1", Fault::none, 2, {"+3", "0.1"}, {0, 3}, {0x1.8p+1, 0x1.999999999999ap-4}},
      {" 1,2", Fault::none, 2, {"1", "2"}, {1, 3}, {1.0, 2.0}},
      {"1,2\t", Fault::none, 2, {"1", "2"}, {0, 2}, {1.0, 2.0}},
      {"\"1\",2", Fault::none, 2, {"1", "2"}, {0, 4}, {1.0, 2.0}},
      {"1,2,3", Fault::extraFields, 3, {"1", "2"}, {0, 2}, {}},
      {"1,", Fault::missingValue, 2, {"1", ""}, {0, 2}, {}, 1},
      {",2", Fault::missingValue, 2, {"", "2"}, {0, 1}, {}, 0},
      {"1,nan", Fault::missingValue, 2, {"1", "nan"}, {0, 2}, {}, 1},
      {"1,x", Fault::badNumber, 2, {"1", "x"}, {0, 2}, {}, 1, NumberStatus::notANumber},
      {"1e999,2", Fault::badNumber, 2, {"1e999", "2"}, {0, 6}, {}, 0, NumberStatus::overflow},
      {"1,2e", Fault::badNumber, 2, {"1", "2e"}, {0, 2}, {}, 1, NumberStatus::notANumber},
  };
  const input::detail::RowFormat format;  // comma-separated, two values, nothing else
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.line);
    input::detail::Values values{};
    input::detail::LineResult result;
    input::detail::parseRow(c.line, format, values, result);
    ASSERT_EQ(result.fault, c.fault);
    EXPECT_FALSE(result.skipped);
    EXPECT_EQ(result.count, c.count);
    for (std::size_t v = 0; v < 2; ++v) {
      EXPECT_EQ(result.fields[v].text, c.texts[v]);
      EXPECT_EQ(result.fields[v].position, c.positions[v]);
    }
    if (c.fault == Fault::none) {
      EXPECT_TRUE(sameBits(values[0], c.values[0]));
      EXPECT_TRUE(sameBits(values[1], c.values[1]));
    } else if (c.fault != Fault::extraFields) {
      EXPECT_EQ(result.value, c.value);
    }
    if (c.fault == Fault::badNumber) {
      EXPECT_EQ(result.status, c.status);
    }
  }
}

// A line of semicolons, or one with a semicolon after its comma, is of another dialect.
TEST(ParseRow, ASemicolonMakesTheLineOfAnotherDialect) {
  const input::detail::RowFormat format;
  for (const std::string_view line : {"1;2", "1,2;3"}) {
    SCOPED_TRACE(line);
    input::detail::Values values{};
    input::detail::LineResult result;
    input::detail::parseRow(line, format, values, result);
    EXPECT_EQ(result.fault, Fault::otherSeparator);
    EXPECT_EQ(result.separator, input::detail::Separator::semicolon);
  }
}

// Values taken from other fields than the first two, in another order.
TEST(ParseRow, ValuesComeFromTheFieldsTheFormatNames) {
  input::detail::RowFormat format;
  format.fields = {1, 0};
  input::detail::Values values{};
  input::detail::LineResult result;
  input::detail::parseRow("1,2", format, values, result);
  ASSERT_EQ(result.fault, Fault::none);
  EXPECT_TRUE(sameBits(values[0], 2.0));
  EXPECT_TRUE(sameBits(values[1], 1.0));
}

// A row of three values, the third from a field past one that is not a value: it is found,
// read and refused as the first two are.

// A line split at commas whose values are fields 1, 2 and 4 (the third value a slope's or a
// weight's, say), with more fields allowed.
input::detail::RowFormat thirdValueInFourthField(bool skipMissing) {
  input::detail::RowFormat format;
  format.valueCount = 3;
  format.fields = {0, 1, 3};
  format.exact = false;
  format.fixedSeparator = true;
  format.separator = input::detail::Separator::comma;
  format.skipMissing = skipMissing;
  return format;
}

TEST(ParseRow, AThirdValueIsReadAsTheOthersAre) {
  struct Case {
    std::string_view line;
    bool skipMissing;
    Fault fault;
    bool skipped;                           // when fault is none
    std::array<std::string_view, 3> texts;  // of the values' fields, as far as found
    std::array<double, 3> values;           // when fault is none and the line is not skipped
    std::size_t value = 0;                  // the value a fault names
  };
  const Case cases[] = {
      {"1,2,note,3", false, Fault::none, false, {"1", "2", "3"}, {1.0, 2.0, 3.0}},
      {" -1 , 2.5 ,, \"0.125\" ",
       false,
       Fault::none,
       false,
       {"-1", "2.5", "0.125"},
       {-1.0, 2.5, 0.125}},
      {"1,2,note", false, Fault::missingField, false, {"1", "2", ""}, {}, 2},
      {"1,2,x,abc", false, Fault::badNumber, false, {"1", "2", "abc"}, {}, 2},
      {"1,2,x,", false, Fault::missingValue, false, {"1", "2", ""}, {}, 2},
      {"1,,x,3", false, Fault::missingValue, false, {"1", "", "3"}, {}, 1},
      {"1,2,x,NA", true, Fault::none, true, {"1", "2", "NA"}, {}},
      {"1,NA,x,abc", true, Fault::badNumber, false, {"1", "NA", "abc"}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    input::detail::RowFormat format = thirdValueInFourthField(c.skipMissing);
    input::detail::Values values{};
    input::detail::LineResult result;
    input::detail::parseRow(c.line, format, values, result);
    ASSERT_EQ(result.fault, c.fault);
    if (c.fault == Fault::none) {  // a fault is the line's whatever else is missing
      EXPECT_EQ(result.skipped, c.skipped);
    }
    const std::size_t found = c.fault == Fault::missingField ? 2 : 3;
    for (std::size_t v = 0; v < found; ++v) {
      EXPECT_EQ(result.fields[v].text, c.texts[v]) << "field of value " << v;
    }
    if (c.fault == Fault::none && !c.skipped) {
      for (std::size_t v = 0; v < 3; ++v) {
        EXPECT_TRUE(sameBits(values[v], c.values[v])) << "value " << v;
      }
    } else if (c.fault != Fault::none) {
      EXPECT_EQ(result.value, c.value);
    }
  }
}

// A third value that must not be below zero (a weight): a negative number, however small, is
// the line's fault, even when another value is missing and such lines are left out; zero,
// negative zero and a positive number are read.
TEST(ParseRow, AValueThatMustNotBeNegativeRefusesBelowZero) {
  struct Case {
    std::string_view line;
    bool skipMissing;
    Fault fault;
    std::string_view text;  // of the third value's field
    double value = 0.0;     // the third value, when fault is none
  };
  const Case cases[] = {
      {"1,2,x,0.5", false, Fault::none, "0.5", 0.5},
      {"1,2,x,5e-324", false, Fault::none, "5e-324", 0x1p-1074},
      {"1,2,x,0", false, Fault::none, "0", 0.0},
      {"1,2,x,-0", false, Fault::none, "-0", -0.0},
      {"1,2,x,0e7", false, Fault::none, "0e7", 0.0},
      {"1,2,x,-1e-300", false, Fault::negative, "-1e-300"},
      {"1,2,x,-5e-324", false, Fault::negative, "-5e-324"},
      {"1,2,x,-2", true, Fault::negative, "-2"},
      {"1,NA,x,-1", true, Fault::negative, "-1"},
      {"1,2,x,inf", false, Fault::badNumber, "inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    input::detail::RowFormat format = thirdValueInFourthField(c.skipMissing);
    format.notNegative = {false, false, true};
    input::detail::Values values{};
    input::detail::LineResult result;
    input::detail::parseRow(c.line, format, values, result);
    ASSERT_EQ(result.fault, c.fault);
    EXPECT_EQ(result.fields[2].text, c.text);
    if (c.fault == Fault::none) {
      EXPECT_FALSE(result.skipped);
      EXPECT_TRUE(sameBits(values[2], c.value));
    } else {
      EXPECT_EQ(result.value, 2U);
    }
  }
  // x and y may be anything, zero and negative numbers too.
  input::detail::RowFormat format;
  format.valueCount = 3;
  format.notNegative = {false, false, true};
  input::detail::Values values{};
  input::detail::LineResult result;
  input::detail::parseRow("-1,0,2", format, values, result);
  ASSERT_EQ(result.fault, Fault::none);
  EXPECT_TRUE(sameBits(values[0], -1.0));
  EXPECT_TRUE(sameBits(values[1], 0.0));
  EXPECT_TRUE(sameBits(values[2], 2.0));
}

// Whether a line's fields are separated by tabs: a tab outside quotes between two of them.
TEST(HasTabBetweenFields, OnlyATabOutsideQuotesBetweenTwoFieldsCounts) {
  const std::pair<std::string_view, bool> cases[] = {
      {"x\ty", true},   {"site 1\tx", true},   {"x \t y", true},      {"\"a\"\t\"b\"", true},
      {"\tx\ty", true}, {"a,\"b\"\tc", true},  {"x y", false},        {"\tx y\t", false},
      {" \t x", false}, {"\"a\tb\" c", false}, {"a,\"b\tc\"", false}, {"", false},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(input::detail::hasTabBetweenFields(line), expected);
  }
}

// Blanks inside the fields at tabs: a field of two words or more is numbers run together
// when every word is a number, and text otherwise; a quoted field, and a field past the ones
// looked at, say nothing.
TEST(BlanksInTabFields, NumbersRunTogetherAndTextAreToldApart) {
  constexpr std::size_t kNone = input::detail::BlanksSeen::kNone;
  struct Case {
    std::string_view line;
    std::size_t fieldCount;
    bool decimalComma;
    bool joinDateAndTime;
    std::size_t text;     // the position of the first field of text with blanks
    std::size_t numbers;  // ... of numbers run together
  };
  const Case cases[] = {
      {"39.471\t1.03307     1.0 \t0.98765     0.010", 0, false, false, kNone, 7},
      {"39.471\t1.03307     1.0 \t0.98765     0.010", 1, false, false, kNone, kNone},
      {"site 1\t0.5\t10", 0, false, false, 0, kNone},
      {"site 1\t1.0 2.0\t3", 0, false, false, 0, 7},
      {"1 x\t2", 0, false, false, 0, kNone},
      {"1e3 -.5 +2\t2", 0, false, false, kNone, 0},
      {"\"1 2\"\t3 4", 1, false, false, kNone, kNone},
      {"a\t1 \"2\"\t4", 0, false, false, 2, kNone},  // a quoted word is text
      {"1\t 2 \t3", 0, false, false, kNone, kNone},
      {"1,5 2,5\t3", 0, true, false, kNone, 0},
      {"1,5 2,5\t3", 0, false, false, 0, kNone},
      {"2020-01-15 10:30\t1 2", 0, false, true, kNone, 17},
      {"2020-01-15 10:30 5\t1", 0, false, true, 0, kNone},
      {"1 2", 0, false, false, kNone, 0},  // one field at tabs, two at blanks
      // Numbers that may be one with its thousands apart are both.
      {"a\t1 000\t2", 0, false, false, 2, 2},
      {"a\t-12 345 678.5\t2", 0, false, false, 2, 2},
      {"a\t1 000,5\t2", 0, true, false, 2, 2},
      {"a\t1 000,5\t2", 0, false, false, 2, kNone},  // 000,5 is no number
      {"a\t1 0000\t2", 0, false, false, kNone, 2},
      {"a\t1000 000\t2", 0, false, false, kNone, 2},
      {"a\t1.5 000\t2", 0, false, false, kNone, 2},
      {"", 0, false, false, kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const input::detail::BlanksSeen seen =
        input::detail::blanksInTabFields(c.line, c.fieldCount, c.decimalComma, c.joinDateAndTime);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.numbers, c.numbers);
  }
}

// A line whose separator is fixed is split at it, the usual line of two numbers around a
// comma too; where the first line chose tabs or blanks, a line that the other reading would
// split otherwise in the fields used is refused, at the field.
TEST(ParseRow, AFixedSeparatorSplitsEveryLineAtIt) {
  using input::detail::Separator;
  struct Case {
    std::string_view line;
    Separator separator;
    bool tabsOrBlanks;
    Fault fault;
    std::size_t position;  // of the fault's field
    std::array<double, 2> values;
  };
  const Case cases[] = {
      {"1,2", Separator::tabs, false, Fault::otherSeparator, 0, {}},
      {"1,2", Separator::blanks, false, Fault::otherSeparator, 0, {}},
      {"1,2", Separator::semicolon, false, Fault::otherSeparator, 0, {}},
      {"1,2", Separator::comma, false, Fault::none, 0, {1, 2}},
      {"1\t2 3", Separator::tabs, false, Fault::badNumber, 0, {}},
      {"1\t2 3", Separator::tabs, true, Fault::tabsAndBlanks, 2, {}},
      {"1\t2 3", Separator::blanks, true, Fault::extraFields, 0, {}},
      {"a b\t2\t3", Separator::blanks, true, Fault::tabsAndBlanks, 0, {}},
      {"a b\t2\t3", Separator::tabs, true, Fault::extraFields, 0, {}},
      {"1\t2", Separator::tabs, true, Fault::none, 0, {1, 2}},
      {"1 \t 2", Separator::blanks, true, Fault::none, 0, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    input::detail::RowFormat format;
    format.fixedSeparator = true;
    format.separator = c.separator;
    format.semicolons = c.separator == Separator::semicolon;
    format.tabsOrBlanks = c.tabsOrBlanks;
    input::detail::Values values{};
    input::detail::LineResult result;
    input::detail::parseRow(c.line, format, values, result);
    EXPECT_EQ(result.fault, c.fault);
    if (c.fault == Fault::tabsAndBlanks) {
      EXPECT_EQ(result.position, c.position);
    }
    if (c.fault == Fault::none) {
      EXPECT_TRUE(sameBits(values[0], c.values[0]));
      EXPECT_TRUE(sameBits(values[1], c.values[1]));
    }
  }
}

// At tabs, each tab ends a field; spaces around a field are not part of it, spaces inside it
// are, and a quoted field may hold a tab.
TEST(FieldCursor, AtTabsEachTabEndsAField) {
  struct Case {
    std::string_view line;
    std::vector<std::string_view> texts;
    Fault fault = Fault::none;
  };
  const Case cases[] = {
      {"site 1\t0.5\t10", {"site 1", "0.5", "10"}},
      {"  a  b \t c \t\td", {"a  b", "c", "", "d"}},
      {"\tx\ty\t", {"", "x", "y", ""}},
      {"\"a\tb\" \t \"c d\"", {"a\tb", "c d"}},
      {"a, b; c\t\"e\"", {"a, b; c", "e"}},
      {"\"a\"b\tc", {}, Fault::textAfterQuote},
      {"x\t\"y", {"x"}, Fault::unclosedQuote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    input::detail::FieldCursor cursor(c.line, input::detail::Separator::tabs);
    std::vector<std::string_view> texts;
    for (input::detail::Field field; cursor.next(field);) {
      texts.push_back(field.text);
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(cursor.fault(), c.fault);
  }
}

// A quoted field's doubled quotes are made single; an unquoted field's text is kept as it is.
TEST(Unquoted, DoubledQuotesBecomeSingleAndNothingElseChanges) {
  struct Case {
    std::string_view text;  // as the cursor gives it: inside the quotes, if quoted
    bool quoted;
    std::string expected;
  };
  const Case cases[] = {
      {"", true, ""},
      {"\"\"", true, "\""},
      {"\"\"\"\"", true, "\"\""},
      {"a\"\"b\"\"", true, "a\"b\""},
      {"\"\"a\"\"\"\"b", true, "\"a\"\"b"},
      {"plain, with; separators", true, "plain, with; separators"},
      {"a\"\"b", false, "a\"\"b"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.quoted ? " (quoted)" : ""));
    const input::detail::Field field{.text = c.text, .position = 0, .quoted = c.quoted};
    EXPECT_EQ(input::detail::unquoted(field), c.expected);
  }
}

}  // namespace

namespace {

// The general path's reading of the line at the start of text, as the reader takes it:
// up to its LF, without one CR before it.
std::string_view firstLine(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// Checks parsePlainLine on text against parseRow on its first line: where it takes the
// line, the same values to the bit, the same fields, and the rest of text after the line's
// end. Returns whether it took the line.
bool agreesWithTheGeneralPath(std::string_view text) {
  const input::detail::RowFormat format;
  input::detail::Values fast{};
  input::detail::LineResult fastResult;
  std::string_view rest = text;
  if (!input::detail::parsePlainLine(rest, fast, fastResult)) {
    EXPECT_EQ(rest, text) << "a line not taken is left as it is";
    return false;
  }
  const std::string_view line = firstLine(text);
  input::detail::Values general{};
  input::detail::LineResult generalResult;
  input::detail::parseRow(line, format, general, generalResult);
  EXPECT_EQ(generalResult.fault, Fault::none) << line;
  EXPECT_TRUE(sameBits(fast[0], general[0])) << line;
  EXPECT_TRUE(sameBits(fast[1], general[1])) << line;
  EXPECT_EQ(fastResult.count, generalResult.count);
  for (std::size_t v = 0; v < 2; ++v) {
    EXPECT_EQ(fastResult.fields[v].text, generalResult.fields[v].text) << line;
    EXPECT_EQ(fastResult.fields[v].position, generalResult.fields[v].position) << line;
  }
  const std::size_t after = std::min(
      text.size(), line.size() + (text.size() > line.size() && text[line.size()] == '\r' ? 2 : 1));
  EXPECT_EQ(rest, text.substr(after)) << line;
  return true;
}

}  // namespace

// The usual line read in one scan: what it takes it reads as the general path does; what
// it leaves (a sign the general path alone reads, a blank, a quote, a word, a number out of
// range, a third field, a line that does not end after y) goes to the general path.
TEST(ParsePlainLine, TakesTheUsualLineAsTheGeneralPathReadsIt) {
  struct Case {
    std::string_view text;
    bool taken;
    std::array<double, 2> values;  // when taken: the nearest doubles, as hex literals
    std::string_view rest;
  };
  const Case cases[] = {
      {"1e5,-2.5\n7,8\n", true, {0x1.86ap+16, -0x1.4p+1}, "7,8\n"},
      {"-.5,5.\r\n", true, {-0x1p-1, 0x1.4p+2}, ""},
      {"0.1,3", true, {0x1.999999999999ap-4, 0x1.8p+1}, ""},
      {"1,2\r", true, {1.0, 2.0}, ""},
      {"4.9e-324,1.7976931348623157e308\n",
       true,
       {0x0.0000000000001p-1022, 0x1.fffffffffffffp+1023},
       ""},
      {"+3,0.1\n", false, {}, ""},
      {"3,+0.1\n", false, {}, ""},
      {" 1,2\n", false, {}, ""},
      {"1 ,2\n", false, {}, ""},
      {"1,2 \n", false, {}, ""},
      {"\"1\",2\n", false, {}, ""},
      {"1,2,3\n", false, {}, ""},
      {"1;2\n", false, {}, ""},
      {"inf,2\n", false, {}, ""},
      {"1,nan\n", false, {}, ""},
      {"1e999,2\n", false, {}, ""},
      {"1,1e-999\n", false, {}, ""},
      {"1,2e\n", false, {}, ""},
      {"1,\n", false, {}, ""},
      {",2\n", false, {}, ""},
      {"1,2\r\r\n", false, {}, ""},
      {"# 1,2\n", false, {}, ""},
      {"\n1,2\n", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    input::detail::Values values{};
    input::detail::LineResult result;
    std::string_view rest = c.text;
    ASSERT_EQ(input::detail::parsePlainLine(rest, values, result), c.taken);
    EXPECT_EQ(agreesWithTheGeneralPath(c.text), c.taken);
    if (c.taken) {
      EXPECT_TRUE(sameBits(values[0], c.values[0]));
      EXPECT_TRUE(sameBits(values[1], c.values[1]));
      EXPECT_EQ(rest, c.rest);
    }
  }
}

// Random lines made of the characters of numbers and of what comes close to them: every
// line the one scan takes, the general path reads the same; and every line of two doubles
// as the shortest text that reads back, it takes.
TEST(ParsePlainLine, RandomLinesReadAsTheGeneralPathReadsThem) {
  std::uint64_t state = 0x9E3779B97F4A7C15U;
  const auto next = [&state] {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return state >> 33U;
  };
  constexpr std::array<std::string_view, 22> kPieces{
      "0",    "1",     "7",  "9",  "00",  "12345678901234567890",
      ".",    "e",     "E",  "-",  "+",   ",",
      " ",    "\t",    "\r", "\"", "inf", "nan",
      "e400", "e-400", "x",  ";"};
  int taken = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    const auto pieces = 1 + next() % 8;
    for (std::uint64_t p = 0; p < pieces; ++p) {
      line += kPieces[next() % kPieces.size()];
    }
    line += std::array<std::string_view, 4>{"\n", "\r\n", "", "\n9,9\n"}[next() % 4];
    taken += agreesWithTheGeneralPath(line) ? 1 : 0;
  }
  EXPECT_GT(taken, 0);
  for (int i = 0; i < 100000; ++i) {
    std::array<char, 64> text{};
    char* end = text.data();
    for (int v = 0; v < 2; ++v) {
      const double value = std::bit_cast<double>((next() << 32U) ^ next());
      if (!std::isfinite(value)) {
        end = std::to_chars(end, text.data() + text.size(), 0.5).ptr;
      } else {
        end = std::to_chars(end, text.data() + text.size(), value).ptr;
      }
      *end++ = v == 0 ? ',' : '\n';
    }
    const std::string_view line(text.data(), static_cast<std::size_t>(end - text.data()));
    ASSERT_TRUE(agreesWithTheGeneralPath(line)) << line;
  }
}
