// The reader's dates and times as x, the row as x, more missing markers, and the encodings
// and line ends it takes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/read_points.hpp"
#include "read_text.hpp"
#include "same_bits.hpp"

namespace {

using spline::Point;

using testing_input::File;
using testing_input::read;
using testing_input::streamOf;

// The line and the reason of a refused input; line -1 when it is taken.
struct Refusal {
  std::int64_t line = -1;
  std::string reason;
};

Refusal refusalOf(std::string_view text, const input::ReadOptions& options = {}, int threads = 1) {
  try {
    read(text, options, threads);
  } catch (const input::InputError& error) {
    return {error.line(), error.what()};
  }
  return {};
}

void expectPoints(const std::vector<Point>& points, const std::vector<Point>& expected) {
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_TRUE(sameBits(points[i].x, expected[i].x)) << "x of point " << i;
    EXPECT_TRUE(sameBits(points[i].y, expected[i].y)) << "y of point " << i;
  }
}

input::ReadOptions withTime() {
  input::ReadOptions options;
  options.time = true;
  return options;
}

// x from Python's datetime as in time_format_test: 1579046400 is 2020-01-15T00:00:00Z.
TEST(TimeInput, DatesInAFileAreSecondsSince1970) {
  const std::string text =
      "time,value\n"
      "2020-01-15,1\n"
      "\"2020-01-15 01:00\",2\n"
      "2020-01-15T02:00:30.5Z,3\n"
      "2020-01-15T03:00:00-01:00,4\n"
      "2020-02,5\n"
      "2020Q2,6\n";
  expectPoints(read(text, withTime()), {{1579046400.0, 1},
                                        {1579050000.0, 2},
                                        {1579053630.5, 3},
                                        {1579060800.0, 4},    // 04:00Z
                                        {1580515200.0, 5},    // 2020-02-01
                                        {1585699200.0, 6}});  // 2020-04-01
  // In chosen columns, with semicolons and decimal commas, a line of the list of x values.
  input::ReadOptions options = withTime();
  options.columns = std::array<input::Column, 2>{input::Column{0, "t"}, input::Column{3, ""}};
  options.decimalComma = true;
  expectPoints(read("n;t;y\na;1969-12-31T23:59:59.5;1,5\nb;1970-01-01;-2\n", options),
               {{-0.5, 1.5}, {0.0, -2.0}});
}

// Split at blanks, a date and its time of day after one space are one field. 1579084200 is
// 2020-01-15T10:30:00Z, as in time_format_test.
TEST(TimeInput, ADateAndItsTimeOfDayAreOneFieldBetweenBlanks) {
  expectPoints(read("2020-01-15 10:30 1.5\n2020-01-15 11:00:30\t2\n", withTime()),
               {{1579084200.0, 1.5}, {1579086030.0, 2}});
  input::ReadOptions options = withTime();
  options.columns = std::array<input::Column, 2>{input::Column{2, ""}, input::Column{0, "y"}};
  expectPoints(read("site when y\na 2020-01-15 10:30 7\nb 2020-01-15T11:30Z 8\n", options),
               {{1579084200.0, 7}, {1579087800.0, 8}});
  // Two spaces part them; a text that only looks like a date stays its own field too.
  EXPECT_EQ(refusalOf("2020-01-15  10:30 1.5\n", withTime()).reason,
            "3 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)");
  const std::vector<double> values = input::readValues(
      streamOf("1970-01-01 00:01 a note\n").get(), [](double) { return std::string(); },
      withTime());
  ASSERT_EQ(values.size(), 1U);
  EXPECT_TRUE(sameBits(values[0], 60.0));
}

TEST(TimeInput, ATextThatIsNoTimeIsRefusedAtItsLine) {
  struct Case {
    std::string_view text;
    std::int64_t line;
    std::string_view reason;
  };
  const std::array<Case, 4> cases{{
      {"t,y\n2021-02-28,1\n2021-02-29,2\n", 3,
       "x is not a date or time: '2021-02-29' (its month has no such day)"},
      {"1974,1\n1975,2\n", 1,
       "x is not a date or time: '1974' (a year alone is a number; write its first day, "
       "YYYY-01-01)"},
      {"2020-01-15,1\n15.01.2020,2\n", 2,
       "x is not a date or time: '15.01.2020' (the forms are YYYY-MM-DD, YYYY-MM-DD "
       "HH:MM[:SS[.fraction]] (T or a space between; Z, +HH:MM or -HH:MM after, UTC when "
       "none), YYYY-MM or YYYYQn)"},
      // The same instant twice, written in two zones: the x of the message are dates.
      {"2020-01-15T10:00Z,1\n2020-01-15T05:00-05:00,2\n", 2,
       "x = 2020-01-15T10:00:00Z is not greater than x = 2020-01-15T10:00:00Z on line 1 (to merge "
       "points of equal x, use --ties mean, first or last, or --smooth)"},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const Refusal refusal = refusalOf(c.text, withTime());
    EXPECT_EQ(refusal.line, c.line);
    EXPECT_EQ(refusal.reason, c.reason);
  }
}

TEST(TimeInput, ListsOfXValuesTakeDates) {
  const std::vector<double> values = input::readValues(
      streamOf("x\n1970-01-02\n1970-01-01T00:00:01.25\n").get(),
      [](double) { return std::string(); }, withTime());
  ASSERT_EQ(values.size(), 2U);
  EXPECT_TRUE(sameBits(values[0], 86400.0));
  EXPECT_TRUE(sameBits(values[1], 1.25));
}

// A pattern with blanks takes the whole line, without the blanks around it: one x a line.
TEST(TimeInput, ListsOfXValuesReadAPatternWithBlanksWhole) {
  input::ReadOptions options = withTime();
  options.timeFormat = "%d/%m/%Y %H:%M";
  const std::vector<double> values = input::readValues(
      streamOf("03/01/2020 12:00\n  04/01/2020 00:00\t\n").get(),
      [](double) { return std::string(); }, options);
  ASSERT_EQ(values.size(), 2U);
  EXPECT_TRUE(sameBits(values[0], 1578052800.0));  // 2020-01-03T12:00:00Z
  EXPECT_TRUE(sameBits(values[1], 1578096000.0));  // 2020-01-04T00:00:00Z
}

// A list's first line that is a date of the pattern is an x, though it starts with a letter;
// one that is not (a name) is the header. x from Python's datetime.strptime.
TEST(TimeInput, ListsOfXValuesTakeAFirstDateOfThePatternThatStartsWithALetter) {
  input::ReadOptions options = withTime();
  options.timeFormat = "%b-%d-%Y";
  for (const std::string_view text :
       {"Feb-1-1995\nmar-1-1995\n", "when\nFeb-1-1995\nmar-1-1995\n"}) {
    const std::vector<double> values = input::readValues(
        streamOf(text).get(), [](double) { return std::string(); }, options);
    ASSERT_EQ(values.size(), 2U) << text;
    EXPECT_TRUE(sameBits(values[0], 791596800.0));  // 1995-02-01T00:00:00Z
    EXPECT_TRUE(sameBits(values[1], 794016000.0));  // 1995-03-01T00:00:00Z
  }
  // Of the form but no date: refused at its line, not skipped as a header.
  try {
    input::readValues(
        streamOf("Feb-30-1995\n").get(), [](double) { return std::string(); }, options);
    ADD_FAILURE() << "Feb-30-1995 was taken";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 1);
  }
}

input::ReadOptions rowAsX(int y, bool skipMissing = false) {
  input::ReadOptions options;
  options.columns = std::array<input::Column, 2>{input::Column{}, input::Column{y, ""}};
  options.skipMissing = skipMissing;
  return options;
}

TEST(TimeInput, TheRowIsXCountingPointLinesFromZero) {
  // Header, comment and blank lines take no number; a line left out for its missing y does.
  expectPoints(read("count\n5\n# a note\n6\n\nNA\n8\n\"9\"\n", rowAsX(1, true)),
               {{0, 5}, {1, 6}, {3, 8}, {4, 9}});
  // y from the second field, the first anything.
  // (The first line, a text and a number, could be a header: --no-header says it is not.)
  input::ReadOptions labelled = rowAsX(2);
  labelled.header = false;
  expectPoints(read("a 10\nb 20\nc 40\nd 80\n", labelled), {{0, 10}, {1, 20}, {2, 40}, {3, 80}});
  // Without --skip-missing, a missing y is refused as ever.
  const Refusal refusal = refusalOf("5\nNA\n", rowAsX(1));
  EXPECT_EQ(refusal.line, 2);
  EXPECT_EQ(refusal.reason,
            "y is not a number: 'NA' (to leave out lines with missing values, use "
            "--skip-missing)");
}

// A large input (more than 4 MiB, so that a file is read in byte ranges on several
// threads): the numbers run on across the pieces and ranges. Line i (from 0, after the
// header) holds y = i, or NA for every seventh; x is then i, as the lines left out still
// count.
TEST(TimeInput, TheRowAsXIsTheSameOnAnyThreads) {
  std::string text = "value\n";
  std::vector<Point> expected;
  constexpr int kLines = 700000;
  for (int i = 0; i < kLines; ++i) {
    if (i % 7 == 3) {
      text += "NA\n";
    } else {
      text += std::to_string(i) + '\n';
      expected.push_back({static_cast<double>(i), static_cast<double>(i)});
    }
  }
  for (const int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    expectPoints(read(text, rowAsX(1, true), threads), expected);
  }
}

TEST(TimeInput, MoreTextsMarkMissingValues) {
  input::ReadOptions options;
  options.missing = {"-999", "?", "#N/A"};
  options.skipMissing = true;
  // Matched exactly, inside quotes and blanks too; -999.0 is a number.
  expectPoints(read("x,y\n1,2\n2,-999\n3, \"?\" \n4,#N/A\n5,-999.0\n-999,7\n6,8\n", options),
               {{1, 2}, {5, -999}, {6, 8}});
  options.skipMissing = false;
  const Refusal refusal = refusalOf("1,2\n2,-999\n", options);
  EXPECT_EQ(refusal.line, 2);
  EXPECT_EQ(refusal.reason,
            "y is missing: '-999' (marked so by --missing) (to leave out lines with missing "
            "values, use --skip-missing)");
}

// text (ASCII, and U+00E9 and U+1F600 written as UTF-8) as UTF-16 with its byte-order mark.
std::string utf16(std::string_view text, bool bigEndian) {
  std::vector<unsigned> codes;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      codes.push_back(byte);
      i += 1;
    } else if (text.substr(i, 2) == "\xC3\xA9") {
      codes.push_back(0xE9);
      i += 2;
    } else {
      codes.push_back(0x1F600);  // the only other one: F0 9F 98 80
      i += 4;
    }
  }
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  const auto put = [&](unsigned unit) {
    const char high = static_cast<char>(unit >> 8U);
    const char low = static_cast<char>(unit & 0xFFU);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  };
  for (const unsigned code : codes) {
    if (code >= 0x10000) {  // a surrogate pair: 0xD83D 0xDE00 for U+1F600
      put(0xD800 + ((code - 0x10000) >> 10U));
      put(0xDC00 + ((code - 0x10000) & 0x3FFU));
    } else {
      put(code);
    }
  }
  return bytes;
}

TEST(TimeInput, Utf16IsReadAsItsText) {
  const std::string text = "# caf\xC3\xA9 \xF0\x9F\x98\x80\n\"x\xC3\xA9\",y\n1,2\n2,3\n3,5\n4,4\n";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    expectPoints(read(utf16(text, bigEndian)), {{1, 2}, {2, 3}, {3, 5}, {4, 4}});
    // The lines keep their numbers, and a refused field is quoted as its UTF-8.
    const Refusal refusal = refusalOf(utf16("# \xF0\x9F\x98\x80\n1,2\n2,\xC3\xA9\n", bigEndian));
    EXPECT_EQ(refusal.line, 3);
    EXPECT_EQ(refusal.reason, "y is not a number: '\\xc3\\xa9'");
  }
}

// Long enough for many chunks, with a surrogate pair on each line, so that some pair or
// line is cut at the end of a chunk.
// More than 4 MiB, as a file that is not UTF-16 would be read in byte ranges.
TEST(TimeInput, LargeUtf16IsTheSameOnAnyThreads) {
  std::string text;
  std::vector<Point> expected;
  for (int i = 0; i < 180000; ++i) {
    text += std::to_string(i) + ",1\n# \xF0\x9F\x98\x80\n";
    expected.push_back({static_cast<double>(i), 1.0});
  }
  const std::string bytes = utf16(text, false);
  for (const int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    expectPoints(read(bytes, {}, threads), expected);
  }
}

TEST(TimeInput, BrokenUtf16IsRefused) {
  const std::string odd = utf16("1,2\n2,3\n", false) + "x";
  EXPECT_EQ(refusalOf(odd).reason, "broken UTF-16: an odd number of bytes");
  // A low surrogate first, at bytes 7 and 8: after the mark and "1,".
  std::string unpaired = utf16("1,2\n", false);
  unpaired.insert(6, std::string("\x00\xDC", 2));
  EXPECT_EQ(refusalOf(unpaired).reason, "broken UTF-16: an unpaired surrogate at byte 7");
}

TEST(TimeInput, CarriageReturnsAloneEndLines) {
  expectPoints(read("x,y\r1,2\r\r# c\r2,3\r3,5\r4,4"), {{1, 2}, {2, 3}, {3, 5}, {4, 4}});
  const Refusal refusal = refusalOf("1,2\r2,3\rx,1\r");
  EXPECT_EQ(refusal.line, 3);
  EXPECT_EQ(refusal.reason, "x is not a number: 'x'");
  // CRLF is no CR-only file: its CR goes with its LF.
  expectPoints(read("1,2\r\n2,3\r\n3,5\r\n4,4\r\n"), {{1, 2}, {2, 3}, {3, 5}, {4, 4}});
}

// More than 4 MiB, as a file with LF line ends would be read in byte ranges.
TEST(TimeInput, LargeCarriageReturnFilesAreTheSameOnAnyThreads) {
  std::string text = "x y\r";
  std::vector<Point> expected;
  for (int i = 0; i < 500000; ++i) {
    text += std::to_string(i) + ' ' + std::to_string(i % 13) + '\r';
    expected.push_back({static_cast<double>(i), static_cast<double>(i % 13)});
  }
  for (const int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    expectPoints(read(text, {}, threads), expected);
  }
}

TEST(TimeInput, NulBytesMakeAnInputBinaryInItsFirst4096Bytes) {
  // A comment line of 4095 bytes, then a NUL: byte 4096, the last of those looked at.
  const std::string comment = "#" + std::string(4093, 'a') + "\n";
  EXPECT_EQ(refusalOf(comment + '\0' + "\n1,2\n").reason,
            "binary input: a NUL byte at byte 4096 (a text in UTF-16 starts with its byte-order "
            "mark)");
  // So too in a file of more than 4 MiB, read on several threads.
  std::string large = comment + '\0' + "\n";
  while (large.size() < (std::size_t{5} << 20)) {
    large += "1,2\n";
  }
  EXPECT_EQ(refusalOf(large, {}, 7).reason,
            "binary input: a NUL byte at byte 4096 (a text in UTF-16 starts with its byte-order "
            "mark)");
  // After 4096 bytes, a NUL is a character of its line, refused as such.
  const std::string longer = "#" + std::string(4094, 'a') + "\n";
  const Refusal refusal = refusalOf(longer + "1,4" + '\0' + "\n");
  EXPECT_EQ(refusal.line, 2);
  EXPECT_EQ(refusal.reason, "y is not a number: '4\\x00'");
}

}  // namespace
