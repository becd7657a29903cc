#include "input/read_points.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/number.hpp"
#include "input/read_series.hpp"
#include "read_text.hpp"
#include "same_bits.hpp"

namespace {

using spline::Point;

using testing_input::File;
using testing_input::read;
using testing_input::streamOf;

// Thread counts the large inputs are read on: one, two, and more than the pieces of a
// small chunk.
constexpr std::array<int, 3> kThreadCounts{1, 2, 7};

// A column as a command line gives it: a number if it is all digits, else a name.
input::Column columnOf(std::string_view item) {
  input::Column column;
  // An empty item has no character outside the digits either, so it would take the number branch,
  // where std::stoi throws on empty text. Callers must therefore pass at least one character;
  // dialect leaves the columns unset when its text is empty.
  if (item.find_first_not_of("0123456789") == std::string_view::npos) {
    column.number = std::stoi(std::string(item));
  } else {
    column.name = std::string(item);
  }
  return column;
}

// Options as a command line would give them: columns "X,Y" (numbers or names), or none.
input::ReadOptions dialect(std::string_view columns, bool decimalComma = false, bool sort = false,
                           bool skipMissing = false) {
  input::ReadOptions options;
  if (!columns.empty()) {
    // The split is at the first comma, so the first name cannot hold one. Other characters pass
    // through as they are: the text a"b," gives the names a"b and a single quote, which one of the
    // tables below relies on.
    const std::size_t comma = columns.find(',');
    options.columns = std::array<input::Column, 2>{columnOf(columns.substr(0, comma)),
                                                   columnOf(columns.substr(comma + 1))};
  }
  options.decimalComma = decimalComma;
  options.sort = sort;
  options.skipMissing = skipMissing;
  return options;
}

// The options, with the first line the header whatever it holds (--header).
input::ReadOptions withHeader(input::ReadOptions options) {
  options.header = true;
  return options;
}

// The options, with the first line a line of points whatever it holds (--no-header).
input::ReadOptions noHeader(input::ReadOptions options) {
  options.header = false;
  return options;
}

// The options, with the separator given.
input::ReadOptions withSeparator(input::ReadOptions options, input::FieldSeparator separator) {
  options.separator = separator;
  return options;
}

// The options, with a point's x allowed to equal the one before it.
input::ReadOptions withEqualX(input::ReadOptions options) {
  // The options come in by value and go out changed, so these helpers nest, as in
  // withEqualX(withWeights(dialect("x,y"), "w")), without touching the caller's options.
  options.equalX = true;
  return options;
}

// The text is a view of a string literal, which lives as long as the program, so the table needs
// no copy of it.
struct Accepted {
  const char* name;
  std::string_view text;
  std::vector<Point> points;
};

// Each text and the doubles its numbers stand for (the literals are the nearest doubles).
const std::vector<Accepted> kAccepted{
    {"commas", "1,2\n3,4\n5,6\n7,8\n", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"blanks and tabs", " 1  2\n\t3\t4 \n5 ,\t6\n7\t, 8\t\n", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"crlf and no final newline", "1,2\r\n3,4\r\n5,6\r\n7,8", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"byte-order mark and header",
     "\xEF\xBB\xBFx,y\r\n1,2\r\n3,4\r\n5,6\r\n7,8\r\n",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"header of words", "time value\n1 2\n3 4\n5 6\n7 8\n", {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"comments and blank lines",
     "# points\n\n  # more\n1,2\n \t\n3,4\n5,6\n#\n7,8\n\n",
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"signs, points and exponents",
     "-1.5,+2\n.5,5.\n+2.5e0,-0\n3E+2,1e-3\n4e2,-.25E-1\n",
     {{-1.5, 2}, {0.5, 5}, {2.5, -0.0}, {300, 0.001}, {400, -0.025}}},
    {"exact nearest doubles",
     "1e-310,5e-324\n0.1,0.3\n1e300,1.7976931348623157e308\n2e300,0\n",
     {{1e-310, 5e-324}, {0.1, 0.3}, {1e300, 1.7976931348623157e308}, {2e300, 0}}},
};

TEST(ReadPoints, AcceptedInputsGiveTheirPointsExactly) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(c.name);
    const std::vector<Point> points = read(c.text);
    // The sizes are asserted before the loop, because the loop indexes both lists by the size of
    // one of them.
    ASSERT_EQ(points.size(), c.points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      // A comparison with == would take -0.0 and 0.0 for the same number. The row with '-0'
      // expects negative zero, so the bits have to be compared.
      EXPECT_TRUE(sameBits(points[i].x, c.points[i].x)) << "x of point " << i;
      EXPECT_TRUE(sameBits(points[i].y, c.points[i].y)) << "y of point " << i;
    }
  }
}

// A view with an explicit length lets a row hold a NUL byte: the binary case passes 9 characters,
// where a plain C string would end after the seventh.
struct Refused {
  std::string_view text;
  std::int64_t line;  // 0: the input as a whole
  std::string reason;
};

const std::vector<Refused> kRefused{
    {"1,2\n3,abc\n", 2, "y is not a number: 'abc'"},
    {"1,2\nabc,4\n", 2, "x is not a number: 'abc'"},
    {"x,y\n1,2\n3\n", 3, "missing y"},
    {"1,2\n3,\n", 2, "missing y (to leave out lines with missing values, use --skip-missing)"},
    {",2\n", 1, "missing x (to leave out lines with missing values, use --skip-missing)"},
    {"1,2,3\n", 1,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)"},
    {"1 2 # note\n", 1,
     "4 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)"},
    {"1,2\n3,4\n1.5,6\n", 3,
     "x = 1.5 is not greater than x = 3 on line 2 (to sort the points by x, use --sort)"},
    {"1,2\n\n# c\n1,4\n", 4,
     "x = 1 is not greater than x = 1 on line 1 (to merge points of equal x, use --ties mean, "
     "first or last, or --smooth)"},
    {"1,nan\n", 1,
     "y is not a finite number: 'nan' (to leave out lines with missing values, use "
     "--skip-missing)"},
    {"-inf,2\n", 1, "x is not a finite number: '-inf'"},
    {"1,Infinity\n", 1, "y is not a finite number: 'Infinity'"},
    {"1,1e999\n", 1, "y is outside the range of double: '1e999'"},
    {"1,-1e400\n", 1, "y is outside the range of double: '-1e400'"},
    {"1,1e-400\n", 1, "y is too close to zero for a double: '1e-400'"},
    {"1,0x10\n", 1, "y is not a number: '0x10'"},
    {"1,1e\n", 1, "y is not a number: '1e'"},
    {"1,+-2\n", 1, "y is not a number: '+-2'"},
    {"1,.\n", 1, "y is not a number: '.'"},
    {"1,2\nx,y\n", 2, "x is not a number: 'x'"},  // a header only as the first line
    // A NUL byte in the first 4096 bytes makes the input binary: byte 8, counted from 1, on
    // line 2; lines end at CR alone when the first does.
    {std::string_view("1,2\n3,4\0\n", 9), 2,
     "binary input: a NUL byte at byte 8 (a text in UTF-16 starts with its byte-order mark)"},
    {std::string_view("\0", 1), 1,
     "binary input: a NUL byte at byte 1 (a text in UTF-16 starts with its byte-order mark)"},
    {std::string_view("1,2\r3,4\r\r5\0", 11), 4,
     "binary input: a NUL byte at byte 11 (a text in UTF-16 starts with its byte-order mark)"},
    {std::string_view("1,2\r\n3,4\r\n\r\n5\0", 14), 4,
     "binary input: a NUL byte at byte 14 (a text in UTF-16 starts with its byte-order mark)"},
    {"1,\xff\xfe\n", 1, "y is not a number: '\\xff\\xfe'"},
    {"1,abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\n", 1,
     "y is not a number: 'abcdefghijklmnopqrstuvwxyzabcdefghijklmn'..."},
};

// Like Accepted, but with the options that the text needs; an empty pair of braces in a row means
// the default options.
struct AcceptedDialect {
  const char* name;
  std::string_view text;
  input::ReadOptions options;
  std::vector<Point> points;
};

// Files as other programs write them, with the options that read them, and their points.
const std::vector<AcceptedDialect> kDialects{
    {"semicolons", "1;2\n 3 ; 4 \n5;\t6\n7;8", {}, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"columns by number among blanks",
     "1 a 2\n3\t\"b, c\"\t4\n5   \"d e\"   6\n  7 f 8  \n",
     noHeader(dialect("1,3")),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"columns in another order",
     "2,1\n4,3\n6,5\n8,7\n",
     dialect("2,1"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"empty fields are fields",
     "1,,2\n3,,4,\n5,x,6\n7,,8,,\n",
     dialect("1,3"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"quoted header and numbers",
     "\"x\",\"y\"\n\"1\",\"2\"\n\"3\",4\n5, \"6\" \n\"7\" ,8\n",
     {},
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"a quoted field holds the separator and doubled quotes",
     "\"a, \"\"b\"\"\",1,2\n\"\",3,4\n\";\",5,6\n\"\"\"\",7,8\n",
     noHeader(dialect("2,3")),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"a quote inside a field is a character",
     "1,a\"b,2\n3,c\"\" ,4\n5,x\",6\n7,y,8\n",
     noHeader(dialect("1,3")),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"fields not chosen hold the other separators",
     "1,a b,2\n3,c;d,4\n5,\"e,f\",6\n7,;,8\n",
     noHeader(dialect("1,3")),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"... among blanks too",
     "1 ok 2\n3 a;b 4\n5 ok,checked 6\n7 y 8\n",
     noHeader(dialect("1,3")),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"row names and columns by name",
     "\"\",\"x\",\"y\"\n\"1\",0.5,1.25\n\"2\",1,2\n\"3\",2,1\n\"4\",3,3\n",
     dialect("x,y"),
     {{0.5, 1.25}, {1, 2}, {2, 1}, {3, 3}}},
    // R's write.table(): the header has no name for the row names, so one field fewer
    // than the lines after it; its names are those of the fields after the first (as R's
    // read.table and pandas read it). The numbers as R wrote them.
    {"R's write.table, by name",
     "\"temperature\" \"pressure\"\n\"1\" 0 2e-04\n\"2\" 20 0.0012\n\"3\" 40 0.006\n",
     dialect("temperature,pressure"),
     {{0, 2e-4}, {20, 0.0012}, {40, 0.006}}},
    {"... the second name first, after comments and a blank line",
     "\"temperature\" \"pressure\"\n# R\n\n\"1\" 0 2e-04\n\"2\" 20 0.0012\n",
     dialect("pressure,temperature"),
     {{2e-4, 0}, {0.0012, 20}}},
    {"... by number, counting the fields of the lines of points",
     "\"temperature\" \"pressure\"\n\"1\" 0 2e-04\n\"2\" 20 0.0012\n",
     dialect("2,3"),
     {{0, 2e-4}, {20, 0.0012}}},
    {"... a name and a number", "a,b,c\nr1,1,2,3\nr2,4,5,6\n", dialect("b,4"), {{2, 3}, {5, 6}}},
    {"... tab-separated, the row names with spaces",
     "x\ty\nrow 1\t1\t2\nrow 2\t3\t4\n",
     dialect("x,y"),
     {{1, 2}, {3, 4}}},
    {"... but a line that ends with a separator has no row names",
     "x,y\n1,2,\n3,4,\n",
     dialect("x,y"),
     {{1, 2}, {3, 4}}},
    {"pandas' to_csv, by name",
     ",temperature,pressure\n0,0,0.0002\n1,20,0.0012\n2,40,0.006\n",
     dialect("temperature,pressure"),
     {{0, 2e-4}, {20, 0.0012}, {40, 0.006}}},
    // A first line of numbers and texts: the header when a column is named, ...
    {"a column chosen by name makes a first line of numbers and texts the header",
     "time,v2,1960\n1,2,3\n4,5,6\n",
     dialect("time,v2"),
     {{1, 2}, {4, 5}}},
    // ... a line of points when the texts are in its chosen fields (refused there) or are
    // missing values, ...
    {"a missing value beside the chosen numbers keeps the first line a line of points",
     "1,2,NA\n3,4,\n5,6,n/a\n",
     dialect("1,2"),
     {{1, 2}, {3, 4}, {5, 6}}},
    // ... and whatever --header or --no-header says.
    {"--header makes a line of numbers the header",
     "1960,1961\n1,2\n3,4\n",
     withHeader(dialect("1,2")),
     {{1, 2}, {3, 4}}},
    {"--header, and the years' columns by number",
     "Country Name,Country Code,1960,1961\nAruba,ABW,4.82,4.655\nAngola,AGO,7.478,7.524\n",
     withHeader(dialect("3,4")),
     {{4.82, 4.655}, {7.478, 7.524}}},
    {"--no-header makes a line of numbers and texts a line of points",
     "site 1,0.5,10\nsite 2,1,20\n",
     noHeader(dialect("2,3")),
     {{0.5, 10}, {1, 20}}},
    {"names with doubled quotes",
     "\"a\"\"b\"\"\",\"\"\"\",\"a\"\"b\"\n1,2,3\n3,4,5\n5,6,7\n7,8,9\n",
     dialect("a\"b\",\""),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"names from a header of blanks",
     "# measured\ntime  error  \"the value\"\n1 0.1 2\n3 0.1 4\n5 0.2 6\n7 0.1 8\n",
     dialect("time,the value"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"a year and twelve months",
     "YEAR JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC\n"
     "1990 1 2 3 4 5 6 7 8 9 10 11 12\n1991 1 2 3 4 5 6 7 8 9 10 11 13\n"
     "1992 1 2 3 4 5 6 7 8 9 10 11 14\n1993 1 2 3 4 5 6 7 8 9 10 11 15\n",
     dialect("YEAR,DEC"),
     {{1990, 12}, {1991, 13}, {1992, 14}, {1993, 15}}},
    {"tabs, with spaces in the fields' text",
     "name\tx\ty\nsite 1\t0.5\t10\nsite 2\t1\t20\n  site  3 \t 2 \t15  \nsite 4\t3\t5\n",
     dialect("x,y"),
     {{0.5, 10}, {1, 20}, {2, 15}, {3, 5}}},
    {"tabs: each one ends a field, and an empty cell is a field",
     "\tx\tnote\ty\n0\t1\t\t2\n1\t3\ta b\t4\n2\t5\t\t6\t\n3\t7\tc\t8\n",
     dialect("x,y"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"tabs, by number, with quotes and the other separators in the fields",
     "\"a\tb\"\tx y\t\"y\"\n\"p\tq\" \t1\t2\nr, s\t3\t\"4\"\nt; u\t5\t6\n\"\"\t7\t8\n",
     dialect("2,3"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"tabs and decimal commas",
     "name\tx\ty\nsite 1\t1,5\t2\nsite 2\t2,5\t-0,5\nsite 3\t3\t1\nsite 4\t4,25\t0\n",
     dialect("x,y", true),
     {{1.5, 2}, {2.5, -0.5}, {3, 1}, {4.25, 0}}},
    // Tabs and blanks told apart by the blanks inside the fields at tabs.
    {"gnuplot's tabs and runs of spaces: numbers run together make blanks the separator",
     "# T\tR\n39.471\t1.03307     1.0 \t0.98765     0.010\n40\t1.1  2\t0.5 0\n41\t-2  2\t7 0\n",
     dialect("1,4"),
     {{39.471, 0.98765}, {40, 0.5}, {41, 7}}},
    {"... and a later line without tabs, or with text past the fields chosen",
     "1\t2  3\n2 5 6\n3\t7\t8\ta b\n",
     dialect("1,3"),
     {{1, 3}, {2, 6}, {3, 8}}},
    {"... with decimal commas",
     "1,5   2,5\t3\n2\t0,5 1\n",
     dialect("1,2", true),
     {{1.5, 2.5}, {2, 0.5}}},
    {"blanks inside fields past the last one chosen change nothing",
     "1\t2\t3 4\n5\t6\tsite 7\n",
     dialect("1,2"),
     {{1, 2}, {5, 6}}},
    {"a quoted field at tabs is one field either way",
     "\"1 2\"\t3\t4\n\"5 6\"\t7\t8\n",
     dialect("2,3"),
     {{3, 4}, {7, 8}}},
    {"a date and its time at tabs are no numbers run together",
     "\"t\"\tx\ty\n2020-01-15 10:30\t1\t2\n2020-01-16 10:30\t2 \t 3\n",
     dialect("x,y"),
     {{1, 2}, {2, 3}}},
    // The separator given: every line is split at it.
    {"tabs given: spaces are part of a field's text",
     "x\terr\ty\n1\t0\t2\n2\t0 5\t3\n3\tsite 1\t4\n",
     withSeparator(dialect("1,3"), input::FieldSeparator::tab),
     {{1, 2}, {2, 3}, {3, 4}}},
    {"blanks given: tabs and spaces alike",
     "x\terr\ty\n1\t0\t2\n2\t0 5\t3\n3 1 \t4\n",
     withSeparator(dialect("1,3"), input::FieldSeparator::blanks),
     {{1, 2}, {2, 5}, {3, 4}}},
    {"a first line of text and numbers run together, read at tabs",
     "site 1\t1.0 2.0\t3\t4\n",
     noHeader(withSeparator(dialect("3,4"), input::FieldSeparator::tab)),
     {{3, 4}}},
    {"... and at blanks",
     "site 1\t1.0 2.0\t3\t4\n",
     noHeader(withSeparator(dialect("3,4"), input::FieldSeparator::blanks)),
     {{1, 2}}},
    {"tabs given, without columns",
     "x\ty\n1\t2\n3\t\"4\"\n",
     withSeparator({}, input::FieldSeparator::tab),
     {{1, 2}, {3, 4}}},
    {"commas given: blanks are no separator",
     "1 ,2\n3,4\n",
     withSeparator({}, input::FieldSeparator::comma),
     {{1, 2}, {3, 4}}},
    {"semicolons given, with decimal commas",
     "x;y\n1,5;2\n3;4,25\n",
     withSeparator(dialect("", true), input::FieldSeparator::semicolon),
     {{1.5, 2}, {3, 4.25}}},
    {"a first line with tabs only around its one field is split at blanks",
     "\tx err y\t\n1 0 2\n3\t0 4\n5 0\t6\n7 0 8\n",
     dialect("x,y"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {"decimal commas and semicolons",
     "\xEF\xBB\xBF\"x\";\"y\"\r\n-0,25;1,5e1\r\n1;2\r\n2,5;\"3,0\"\r\n4;-0,5\r\n",
     dialect("", true),
     {{-0.25, 15}, {1, 2}, {2.5, 3}, {4, -0.5}}},
    {"decimal commas and blanks",
     "1,5 2\n2,5\t3,25\n3 4\n4,0  ,5\n",
     dialect("", true),
     {{1.5, 2}, {2.5, 3.25}, {3, 4}, {4, 0.5}}},
    {"decimal commas in chosen columns",
     "a;1;2,5\nb;2;3\nc;3;1,0\nd;4;0,125\n",
     noHeader(dialect("2,3", true)),
     {{1, 2.5}, {2, 3}, {3, 1}, {4, 0.125}}},
    {"sorted",
     "x,y\n4,1\n3,2\n1,5\n2,0\n",
     dialect("", false, true),
     {{1, 5}, {2, 0}, {3, 2}, {4, 1}}},
    {"missing values left out",
     "x,y\n1,2\n2,\n3,NA\n4,n/a\n5,NaN\n6,nan\n7,NULL\n,9\nna,\n8,\"NA\"\n8,3\n9,4\n10,5\n",
     dialect("", false, false, true),
     {{1, 2}, {8, 3}, {9, 4}, {10, 5}}},
    {"everything at once",
     "\"\";\"t\";\"u\";\"v\"\n\"1\";4;;1,5\n\"2\";2;x;0,5\n\"3\";NA;;7\n\"4\";1;;-1\n\"5\";3;;2\n",
     dialect("t,v", true, true, true),
     {{1, -1}, {2, 0.5}, {3, 2}, {4, 1.5}}},
    // Equal x, when asked: repeated measurements, kept as the file gives them.
    {"equal x, across skipped lines",
     "x,y\n1,2\n1,3\n# again\n\n1,4\n2,5\n3,6\n3,6\n",
     withEqualX({}),
     {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 6}, {3, 6}}},
    {"equal x: negative zero and zero",
     "-0,1\n0,2\n1,3\n",
     withEqualX({}),
     {{-0.0, 1}, {0, 2}, {1, 3}}},
    {"sorted, equal x in the order of their lines",
     "x,y\n3,30\n1,10\n3,31\n2,20\n1,11\n1,12\n",
     withEqualX(dialect("", false, true)),
     {{1, 10}, {1, 11}, {1, 12}, {2, 20}, {3, 30}, {3, 31}}},
    {"equal x in chosen columns, with decimal commas and a missing value left out",
     "a;x;y\np;1;0,5\nq;1;NA\nr;1;1,5\ns;2;2\n",
     withEqualX(dialect("x,y", true, false, true)),
     {{1, 0.5}, {1, 1.5}, {2, 2}}},
};

TEST(ReadPoints, DialectsGiveTheirPointsExactly) {
  for (const AcceptedDialect& c : kDialects) {
    SCOPED_TRACE(c.name);
    std::vector<Point> points;
    // The points are declared outside the macro because it wraps its statement in a block of its
    // own. A refusal then fails under the name of the case, and the test ends there instead of
    // comparing an empty list.
    ASSERT_NO_THROW(points = read(c.text, c.options));
    ASSERT_EQ(points.size(), c.points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_TRUE(sameBits(points[i].x, c.points[i].x)) << "x of point " << i;
      EXPECT_TRUE(sameBits(points[i].y, c.points[i].y)) << "y of point " << i;
    }
  }
}

TEST(ReadPoints, RefusedInputsGiveTheirLineAndReason) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(std::string(c.text));
    try {
      // Getting past this call means that the text was accepted, which the next line reports.
      // Another type of exception is not caught here and fails the test as a whole.
      read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

// Like Refused, with options. The slopes' and the weights' tables use this type too, since their
// refusals have the same two parts, a line and a reason.
struct RefusedDialect {
  std::string_view text;
  input::ReadOptions options;
  std::int64_t line;
  std::string reason;
};

const std::string kThousandsHint =
    " (with --decimal-comma, a '.' is not allowed: it may separate thousands)";
const std::string kSkipHint = " (to leave out lines with missing values, use --skip-missing)";
std::string kTabsAndBlanks(std::string_view field) {
  return "tabs and blanks separate the fields differently: at tabs, '" + std::string(field) +
         "' is one field; choose with --separator tab or --separator blanks";
}

const std::vector<RefusedDialect> kRefusedDialects{
    // Separators: the first line that is not skipped fixes them.
    {"1;2\n3,4\n", {}, 2, "fields separated by commas, but line 1 separates them by ';'"},
    {"# c\n1;2\n3 4\n", {}, 3, "fields separated by blanks, but line 2 separates them by ';'"},
    {"1,2\n3;4,5\n",
     {},
     2,
     "fields separated by ';', but line 1 separates them by commas or blanks"},
    {"1,5 2\n3;4\n", dialect("", true), 2,
     "fields separated by ';', but line 1 separates them by blanks"},
    // Tabs, when the first line separates its fields by them and columns are chosen.
    {"x\terr\ty\n1\t0\t2\n3 0 4\n", dialect("1,3"), 3,
     "fields separated by blanks, but line 1 separates them by tabs"},
    {"x\terr\ty\n1,0,2\n", dialect("x,y"), 2,
     "fields separated by commas, but line 1 separates them by tabs"},
    {"x\terr\ty\n1\t0 2\n", dialect("1,3"), 2, kTabsAndBlanks("0 2")},
    // ... and blanks inside the fields at tabs, against the first line's separator or both.
    {"site 1\t1.0 2.0\t3\t4\n", dialect("3,4"), 1, kTabsAndBlanks("1.0 2.0")},
    // Numbers run together in a field not chosen, before one that is: both readings give
    // values, (1, 4) at tabs and (1, 3) at blanks.
    {"1\t2 3\t4\n5\t6\t7\n", dialect("1,3"), 1, kTabsAndBlanks("2 3")},
    {"1.0 2.0\tsite 1\t3\n", dialect("1,3"), 1, kTabsAndBlanks("1.0 2.0")},
    {"name\tx\ty\nsite 1\t1\t2\nsite 2\t2 3\t4\n", dialect("x,y"), 3, kTabsAndBlanks("2 3")},
    {"x\ty\n1\t2\n2\t3\n3  4\t5\n", dialect("x,y"), 4, kTabsAndBlanks("3  4")},
    {"1\t2  3\nsite 1\t5\t6\n", dialect("1,2"), 2, kTabsAndBlanks("site 1")},
    {"1 2 3\n4 5 6\nsite 1\t7\t8\n", dialect("2,3"), 3, kTabsAndBlanks("site 1")},
    // A number that may have its thousands apart may be one field or more.
    {"1 000\t5\n2 000\t6\n", dialect("1,2"), 1, kTabsAndBlanks("1 000")},
    {"nom\tx\ty\nA\t1 000,5\t2\n", dialect("2,3", true), 2, kTabsAndBlanks("1 000,5")},
    // The separator given, and a line that separates its fields otherwise.
    {"1\t2\n3,4\n", withSeparator({}, input::FieldSeparator::tab), 2,
     "fields separated by commas, but --separator tab separates them by tabs"},
    {"1\t2\n3 4\n", withSeparator(dialect("1,2"), input::FieldSeparator::tab), 2,
     "fields separated by blanks, but --separator tab separates them by tabs"},
    {"1 2\n3;4\n", withSeparator({}, input::FieldSeparator::blanks), 2,
     "fields separated by ';', but --separator blanks separates them by blanks"},
    {"1;2\n3,4\n", withSeparator({}, input::FieldSeparator::semicolon), 2,
     "fields separated by commas, but --separator semicolon separates them by ';'"},
    {"1,2\n3;4\n", withSeparator({}, input::FieldSeparator::comma), 2,
     "fields separated by ';', but --separator comma separates them by commas"},
    {"name\tx\ty\nsite 1\tabc def\t2\n", dialect("x,y"), 2, "x is not a number: 'abc def'"},
    {"name\tx\ty\nsite 1\t1\t\n", dialect("x,y"), 2, "missing y" + kSkipHint},
    {"name\tx\ty\nsite 1\t1,5\t2\n", dialect("x,y"), 2,
     "the numbers have decimal commas, such as '1,5'; read them with --decimal-comma"},
    {"x\ty\n\"1\"2\t3\n", dialect("1,2"), 2, "unexpected text after a closing quote: '2\\x093'"},
    // ... and without columns a line holds two fields among blanks, as before.
    {"x\ty\nsite 1\t2\n",
     {},
     2,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns x,y)"},
    // Quotes.
    {"1,\"2\n", {}, 1, "unclosed quote at column 3"},
    {"x,\"y\n1,2\n", {}, 1, "unclosed quote at column 3"},
    {"\"1\"x,2\n", {}, 1, "unexpected text after a closing quote: 'x,2'"},
    {"1 \"2\"3\n", {}, 1, "unexpected text after a closing quote: '3'"},
    {"1,\"a\"\"b\"\n", {}, 1, "y is not a number: 'a\"\"b'"},
    // Columns.
    {"1 2 3\n",
     {},
     1,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)"},
    {"1,2,\n",
     {},
     1,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)"},
    {"1,2,3\n4,5\n", dialect("1,3"), 2, "y is field 3, but the line has 2 fields"},
    {"1,a,2\n3 b 4\n", noHeader(dialect("1,3")), 2,
     "fields separated by blanks, but line 1 separates them by commas"},
    {"1 a 2\n3,b,4\n", noHeader(dialect("1,3")), 2,
     "fields separated by commas, but line 1 separates them by blanks"},
    {"1\n", dialect("3,1"), 1, "x is field 3, but the line has 1 field"},
    // A first line of numbers in the chosen fields and a text in another (or an empty first
    // field) may be a header or points: a header naming columns by year (statsmodels'
    // fertility file), R's header of a transposed table, a line of points with a label.
    {"Country Name,Country Code,1960,1961\nAruba,ABW,4.82,4.655\n", dialect("3,4"), 1,
     "the first line may be a header or data: x and y are numbers, but field 1 is not: "
     "'Country Name'; say which with --header or --no-header"},
    {"\"\",\"1\",\"2\",\"3\"\n\"temperature\",0,20,40\n\"pressure\",2e-04,0.0012,0.006\n",
     dialect("2,3"), 1,
     "the first line may be a header or data: x and y are numbers, but field 1 is empty; say "
     "which with --header or --no-header"},
    {"# sites\n1.5 2 site\n", dialect("1,2"), 2,
     "the first line may be a header or data: x and y are numbers, but field 3 is not: "
     "'site'; say which with --header or --no-header"},
    {"a 10\nb 20\n", dialect("0,2"), 1,
     "the first line may be a header or data: y is a number, but field 1 is not: 'a'; say "
     "which with --header or --no-header"},
    // ... while a text in a chosen field is refused there, as before, and --no-header takes
    // a header as points.
    {"Country Name,Country Code,1960,1961\n", dialect("1,3"), 1,
     "x is not a number: 'Country Name'"},
    {"x,y\n1,2\n", noHeader({}), 1, "x is not a number: 'x'"},
    {"x,y\n1,2\n", noHeader(dialect("x,y")), 1,
     "no header line names the column 'x'; choose the fields by number"},
    // The hint for more fields than x and y: the header's names after the row names, and
    // why the first field looks like row names.
    {"\"temperature\" \"pressure\"\n\"1\" 0 2e-04\n",
     {},
     2,
     "3 fields, but x and y are 2 (the first field looks like row names: the header has one "
     "field fewer); choose them with --columns (such as --columns temperature,pressure)"},
    {"\"\",\"temperature\",\"pressure\"\n\"1\",0,2e-04\n",
     {},
     2,
     "3 fields, but x and y are 2 (the first field looks like row names: the header's first "
     "name is empty); choose them with --columns (such as --columns temperature,pressure)"},
    {",t,v\n0,1,2\n",
     {},
     2,
     "3 fields, but x and y are 2 (the first field looks like row names: the header's first "
     "name is empty); choose them with --columns (such as --columns t,v)"},
    {"t,v,note\n1,2,a\n",
     {},
     2,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns t,v)"},
    // ... the first two that hold numbers on the line refused (split as --columns would split
    // it, at tabs here): a field of text is no x.
    {"name\ttime\tvalue\nsite 1\t-3.5\t2\n",
     {},
     2,
     "4 fields, but x and y are 2; choose them with --columns (such as --columns time,value)"},
    {"site\tx\tnote\ty\nsite 1\t1\tgood\t2\n",
     {},
     2,
     "5 fields, but x and y are 2; choose them with --columns (such as --columns x,y)"},
    {"\"\",\"label\",\"t\",\"v\"\n\"1\",\"a\",0.5,2\n",
     {},
     2,
     "4 fields, but x and y are 2 (the first field looks like row names: the header's first "
     "name is empty); choose them with --columns (such as --columns t,v)"},
    {"a,1,2\nb,2,3\n",
     {},
     1,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns 2,3)"},
    // ... by number when a name cannot be given as it is (blanks, a comma, digits alone).
    {"\"a b\" \"c\"\n\"1\" 2 3\n",
     {},
     2,
     "3 fields, but x and y are 2 (the first field looks like row names: the header has one "
     "field fewer); choose them with --columns (such as --columns 2,3)"},
    {"\"t, s\",v,w\n1,2,3\n",
     {},
     2,
     "3 fields, but x and y are 2; choose them with --columns (such as --columns 1,2)"},
    // A name the header lacks: the names it has, the first ten of many.
    {"a,b,c,d,e,f,g,h,i,j,k,l\n1,2,3,4,5,6,7,8,9,10,11,12\n", dialect("a,age"), 1,
     "the header has no column 'age'; its columns are 'a', 'b', 'c', 'd', 'e', 'f', 'g', "
     "'h', 'i', 'j' and 2 more"},
    {"\"temperature\" \"pressure\"\n\"1\" 0 2e-04\n", dialect("temperature,age"), 1,
     "the header has no column 'age'; its columns are 'temperature', 'pressure'"},
    {"x,y\n1,2\n", dialect("x,z"), 1, "the header has no column 'z'; its columns are 'x', 'y'"},
    {"x,y\n1,2\n", dialect("\"x\",y"), 1,
     "the header has no column '\"x\"'; its columns are 'x', 'y'"},
    {"1,2\n", dialect("1,y"), 1,
     "no header line names the column 'y'; choose the fields by number"},
    {"x,x,y\n", dialect("x,y"), 1, "the header has two columns 'x'"},
    // Decimal commas.
    {"1;2,5\n",
     {},
     1,
     "the numbers have decimal commas, such as '2,5'; read them with --decimal-comma"},
    {"x y\n1,5 2,5\n",
     {},
     2,
     "the numbers have decimal commas, such as '1,5'; read them with --decimal-comma"},
    {"1;2.5\n", dialect("", true), 1, "y is not a number: '2.5'" + kThousandsHint},
    {"x y\n1,5 2\n-1.5 3\n", dialect("", true), 3, "x is not a number: '-1.5'" + kThousandsHint},
    {"1;1.234,5\n", dialect("", true), 1, "y is not a number: '1.234,5'" + kThousandsHint},
    {"1;2.5e999\n", dialect("", true), 1, "y is not a number: '2.5e999'" + kThousandsHint},
    {"1;a.b\n", dialect("", true), 1, "y is not a number: 'a.b'"},  // no number with or without
    {"1;.\n", dialect("", true), 1, "y is not a number: '.'"},
    {"1;inf.\n", dialect("", true), 1, "y is not a number: 'inf.'"},
    {"1,2\n", dialect("", true), 1, "missing y (with --decimal-comma, commas separate no fields)"},
    {"1;2,5,3\n", dialect("", true), 1, "y is not a number: '2,5,3'"},
    // Missing values.
    {"1,NA\n", {}, 1, "y is not a number: 'NA'" + kSkipHint},
    {"N/A 2\n", {}, 1, "x is not a number: 'N/A'" + kSkipHint},
    {"1,\"\"\n", {}, 1, "missing y" + kSkipHint},
    {"1,2\nabc,\n", dialect("", false, false, true), 2, "x is not a number: 'abc'"},
    {"1,2\n3\n", dialect("", false, false, true), 2, "missing y"},
    // Sorting.
    {"3,1\n1,2\n3,4\n2,0\n", dialect("", false, true), 3,
     "x = 3 is the x of line 1 too (to merge points of equal x, use --ties mean, first or last, or "
     "--smooth)"},
    {"5,0\n1,1\n1,2\n5,3\n", dialect("", false, true), 3,
     "x = 1 is the x of line 2 too (to merge points of equal x, use --ties mean, first or last, or "
     "--smooth)"},
    {"1,0\n2,1\n2,2\n",
     {},
     3,
     "x = 2 is not greater than x = 2 on line 2 (to merge points of equal x, use --ties mean, "
     "first or last, or --smooth)"},
    // Equal x, when asked; a descent is refused all the same.
    {"1,2\n1,3\n0.5,4\n", withEqualX({}), 3,
     "x = 0.5 is not greater than x = 1 on line 2 (to sort the points by x, use --sort)"},
    {"1,2\n2,3\n# c\n2,4\n1.5,5\n", withEqualX({}), 5,
     "x = 1.5 is not greater than x = 2 on line 4 (to sort the points by x, use --sort)"},
    // The header is the first line that is not skipped, and only that one.
    {"x,y\nu,v\n1,2\n", {}, 2, "x is not a number: 'u'"},
    {"# c\n\nx,y\n# d\nu,v\n1,2\n", {}, 5, "x is not a number: 'u'"},
};

TEST(ReadPoints, RefusedDialectsGiveTheirLineAndReason) {
  for (const RefusedDialect& c : kRefusedDialects) {
    // The text itself labels a failure, since these rows have no names.
    SCOPED_TRACE(std::string(c.text));
    try {
      read(c.text, c.options);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), c.line);
      // The reason is compared as a whole, hints included, so a change of wording in the reader
      // has to be made in these tables too.
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

// An input large enough to be read in several chunks and parsed in several pieces at once:
// point i is (i, i * 0.5), one per line, after a header.
std::string manyPoints(int count) {
  std::string text = "x,y\n";
  for (int i = 0; i < count; ++i) {
    // std::to_string writes a double with six decimals, which is exact for multiples of a half:
    // point 3 becomes '3,1.500000'. The text therefore reads back as the very same doubles. The
    // test of deep faults builds its search text with the same calls and has to match this form.
    text += std::to_string(i) + "," + std::to_string(i * 0.5) + "\n";
  }
  return text;
}

// Whether two lists of points are the same, bit for bit.
bool samePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
  // The sizes are compared first because std::equal, given just the start of the second list,
  // would otherwise read past the end of a shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Point p, Point q) {
           return sameBits(p.x, q.x) && sameBits(p.y, q.y);
         });
}

TEST(ReadPoints, LargeInputsKeepEveryPointInOrder) {
  constexpr int kCount = 400000;  // several MiB: more than one chunk
  const std::string text = manyPoints(kCount);
  // This reading is checked point by point against the formula and then serves as the reference
  // for the thread counts, so a failure below concerns the splitting of the work and not the
  // parsing of numbers.
  const std::vector<Point> one = read(text);
  ASSERT_EQ(one.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(one[static_cast<std::size_t>(i)].x, i);
    ASSERT_EQ(one[static_cast<std::size_t>(i)].y, i * 0.5);
  }
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    // The empty braces stand for the default options, so the thread count is the one thing that
    // differs from the reference reading.
    EXPECT_TRUE(samePoints(read(text, {}, threads), one));
  }
}

// A large export of another program: "name";x;"note";y with decimal commas, x going down,
// and every seventh line's y missing; point i is (i, i * 0.5) as in manyPoints.
TEST(ReadPoints, LargeInputsOfADialectGiveTheSamePointsOnAnyThreads) {
  constexpr int kCount = 300000;
  std::string text = "\"name\";\"x\";\"note\";\"y\"\n";
  // Filled in the order of the text, with x going down, and reversed after the loop to match what
  // sorting must give.
  std::vector<Point> expected;
  for (int i = kCount - 1; i >= 0; --i) {
    // Integer division gives the whole part and the parity gives the half: 7 becomes '3,5' and 8
    // becomes '4,0'. This keeps the decimal comma out of the hands of std::to_string, which would
    // write a point here.
    const std::string half = std::to_string(i / 2) + (i % 2 == 0 ? ",0" : ",5");
    // Points 3, 10, 17 and so on have no y. Their lines must disappear from the result without
    // leaving a gap or shifting the points around them.
    const bool missing = i % 7 == 3;
    // The note holds the separator inside quotes, so a split at every ';' would find five fields
    // on a line and take the wrong one for y.
    text += "\"p" + std::to_string(i) + "\";" + std::to_string(i) + ";\"a; b\";" +
            (missing ? "NA" : half) + "\n";
    if (!missing) {
      expected.push_back(Point{static_cast<double>(i), i * 0.5});
    }
  }
  std::reverse(expected.begin(), expected.end());
  // All three switches are on: decimal commas, sorting, and leaving out lines with missing values.
  const input::ReadOptions options = dialect("x,y", true, true, true);
  const std::vector<Point> one = read(text, options);
  // The reference is checked against independently built points first. Without this, an error
  // common to all thread counts would pass unnoticed.
  EXPECT_TRUE(samePoints(one, expected));
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(samePoints(read(text, options, threads), one));
  }
}

// R's write.table of a large table: a header one field short names the fields after the
// row names, read on any threads, in byte ranges or as a stream, however many comment lines
// (more than a range's first bytes, and more than a chunk) lie between it and the points.
TEST(ReadPoints, AHeaderOneFieldShortNamesTheFieldsAfterTheRowNamesOnAnyThreads) {
  constexpr int kCount = 300000;
  std::string rows;
  std::vector<Point> expected;
  for (int i = 0; i < kCount; ++i) {
    rows += '"';
    rows += std::to_string(i + 1);
    rows += "\" ";
    rows += std::to_string(i / 2);
    rows += i % 2 == 0 ? " " : ".5 ";
    rows += std::to_string(i);
    rows += '\n';
    expected.push_back(Point{i * 0.5, static_cast<double>(i)});
  }
  for (const std::size_t commentLines : {std::size_t{0}, std::size_t{20000}}) {
    SCOPED_TRACE(commentLines);
    std::string text = "\"half\" \"whole\"\n";
    for (std::size_t c = 0; c < commentLines; ++c) {
      text += "# a comment line of some thirty bytes\n";
    }
    text += rows;
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(threads);
      EXPECT_TRUE(samePoints(read(text, dialect("half,whole"), threads), expected));
    }
  }
}

// gnuplot's tabs and runs of spaces in a file read in ranges (some 8 MB): point i is
// (i, i * 0.5), and a line of text with a space in a field at tabs is refused at its line.
TEST(ReadPoints, LargeInputsOfTabsAndBlanksGiveTheSameOnAnyThreads) {
  constexpr int kCount = 300000;
  std::string text = "# x y\n";
  std::vector<Point> expected;
  for (int i = 0; i < kCount; ++i) {
    text += std::to_string(i) + "\t" + std::to_string(i / 2) + (i % 2 == 0 ? ".0" : ".5") +
            "     1.0 \t0.98765     0.010\n";
    expected.push_back(Point{static_cast<double>(i), i * 0.5});
  }
  const input::ReadOptions options = dialect("1,2");
  std::string faulty = text;
  faulty.replace(faulty.find("\n250000\t") + 1, 6, "site 1");
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(samePoints(read(text, options, threads), expected));
    try {
      read(faulty, options, threads);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), 250002);
      EXPECT_EQ(std::string(error.what()), kTabsAndBlanks("site 1"));
    }
  }
}

TEST(ReadPoints, LargeInputsGiveTheLineOfTheFirstFault) {
  constexpr int kCount = 400000;
  const std::string good = manyPoints(kCount);
  // Faults deep inside, each at point i, so on line i + 2; the earlier of two wins.
  struct Fault {
    int point;
    std::string replacement;
    std::string reason;
  };
  const std::vector<Fault> faults{
      {123456, "123456,oops", "y is not a number: 'oops'"},
      {300001, "300000,1",
       "x = 300000 is not greater than x = 300000 on line 300002 (to merge points of equal x, use "
       "--ties mean, first or last, or --smooth)"},
      {250000, "x,y", "x is not a number: 'x'"},  // a second header is no header
  };
  for (const auto& [fault, threads] : [&] {
         std::vector<std::pair<Fault, int>> cases;
         for (const Fault& f : faults) {
           for (const int t : kThreadCounts) {
             cases.emplace_back(f, t);
           }
         }
         return cases;
       }()) {
    SCOPED_TRACE(fault.replacement + " on " + std::to_string(threads) + " threads");
    const std::string line = std::to_string(fault.point) + "," + std::to_string(fault.point * 0.5);
    std::string text = good;
    text.replace(text.find("\n" + line + "\n") + 1, line.size(), fault.replacement);
    // A later fault of another kind must not hide it.
    text.replace(text.rfind("\n399999,"), 1, "\n1e999\n");
    try {
      read(text, {}, threads);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), fault.point + 2);
      EXPECT_EQ(std::string(error.what()), fault.reason);
    }
  }
}

// What a read gives: the points, or the refusal's line and words.
struct Outcome {
  std::vector<Point> points;
  std::int64_t line = 0;
  std::string refusal;
};

Outcome outcomeOf(const std::string& text, const input::ReadOptions& options, int threads) {
  Outcome outcome;
  try {
    // If the reading throws, nothing is assigned, so a refused input has an empty list of points;
    // the check of the single-thread outcome uses this.
    outcome.points = read(text, options, threads);
  } catch (const input::InputError& error) {
    outcome.line = error.line();
    outcome.refusal = error.what();
  }
  return outcome;
}

// A file of several MiB is read in byte ranges, one a thread, each range taking the lines
// that start in it: every cut of a line by a range's border, at every offset within a line
// (the lines all have ten characters, and a first line of 0 to 9 more moves the borders
// through them), gives what one thread reading the file as a stream gives.
TEST(ReadPoints, FilesReadInRangesGiveWhatOneStreamGives) {
  constexpr int kCount = 450000;  // 4.5 MB
  std::string lines;
  for (int i = 0; i < kCount; ++i) {
    std::array<char, 16> line{};
    // Seven digits, a comma, one digit and a newline make ten characters: point 42 is '0000042,2'.
    // The fixed width also lets a test replace an x without moving the rest of the text.
    std::snprintf(line.data(), line.size(), "%07d,%d\n", i, i % 10);
    lines += line.data();
  }
  struct Case {
    const char* name;
    std::string text;
    input::ReadOptions options;
  };
  const auto at = [&](int point) {
    // Adding 1000000 and dropping the first digit pads with zeros: 200000 gives '1200000' and then
    // '0200000'. The search runs in the unchanged lines, so the position holds in a copy just as
    // long as nothing has been inserted before it.
    return lines.find("\n" + std::to_string(1000000 + point).substr(1) + ",") + 1;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", lines, {}});
  std::string crlf;
  for (const char c : lines) {
    // A '\n' grows into two characters, so a border between ranges can also fall between '\r' and
    // '\n'.
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  crlf.pop_back();  // and no final newline
  crlf.pop_back();
  cases.push_back({"crlf, no final newline", crlf, {}});
  std::string commented = lines;
  // Goes from the end to the front, because the positions come from the unchanged text: an
  // insertion near the end leaves the earlier positions as they were. Going upwards, the second
  // comment would already land in the middle of a line.
  for (int point = kCount - 1000; point > 0; point -= 37501) {
    commented.insert(at(point), "# a comment\n\n   \n");
  }
  cases.push_back({"comments and blank lines", commented, {}});
  std::string longLine = lines;
  // The offset 8 skips '0200000,' and lands just before the y. With 3 MiB of blanks there, some
  // ranges of a 7.5 MB text hold no start of a line at all and must add nothing.
  longLine.insert(at(200000) + 8, std::string(std::size_t{3} << 20, ' '));  // a blank-padded y
  cases.push_back({"a line across several ranges", longLine, {}});
  std::string bad = lines;
  // Point 333333 gets the x 333330, below the 333332 before it. The replacement has the same
  // length, so the position worked out for the next fault is still right.
  bad.replace(at(333333), 7, "0333330");  // x goes down
  bad.replace(at(400000) + 8, 1, "?");    // and a later bad number
  cases.push_back({"x goes down", bad, {}});
  std::string unsorted = lines;
  // Point 111111 gets the x of point 5. Sorting allows the descent but not the duplicate, which
  // shows only when points from distant ranges are compared.
  unsorted.replace(at(111111), 7, "0000005");
  input::ReadOptions sort;
  sort.sort = true;
  cases.push_back({"sorted, a duplicate", unsorted, sort});
  for (const Case& c : cases) {
    for (std::size_t shift = 0; shift < 10; ++shift) {
      const std::string text = "\xEF\xBB\xBFx,y" + std::string(shift, ' ') + "\n" + c.text;
      const Outcome one = outcomeOf(text, c.options, 1);
      // Guards the reference itself. Either all 450000 points come back and no refusal, giving
      // 450000 + 0, or the input is refused and no points come back, giving 0 + 450000. A reading
      // that lost points would fail here and not become the standard for the others.
      ASSERT_EQ(one.points.size() + (one.refusal.empty() ? 0 : kCount), std::size_t{kCount})
          << c.name;
      // The counts give ranges of very different sizes: halves of about 2.2 MB down to sixteenths
      // of about 280 kB.
      for (const int threads : {2, 7, 16}) {
        SCOPED_TRACE(std::string(c.name) + ", shift " + std::to_string(shift) + ", " +
                     std::to_string(threads) + " threads");
        const Outcome many = outcomeOf(text, c.options, threads);
        EXPECT_TRUE(samePoints(many.points, one.points));
        EXPECT_EQ(many.line, one.line);
        EXPECT_EQ(many.refusal, one.refusal);
      }
    }
  }
}

TEST(ReadPoints, AHeaderMayFollowALongRunOfComments) {
  // More comment lines than one piece of the input holds, then the header.
  std::string text;
  // Grows to at least 3 MiB, which puts the header and all the points behind the first piece.
  while (text.size() < (std::size_t{3} << 20)) {
    text += "# a comment that takes up some room in the first piece of the input\n";
  }
  text += "x,y\n1,2\n3,4\n5,6\n7,8\n";
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    // Four points are enough to show that 'x,y' was taken as a header; taken as data, it would be
    // refused because x is not a number.
    EXPECT_EQ(read(text, {}, threads).size(), 4U);
  }
}

TEST(ReadPoints, ASecondHeaderIsRefusedHoweverFarTheCommentsPushIt) {
  // The same file with no comments, and with more comments between its two header-like
  // lines than one chunk of the input holds.
  const std::string tail = "u,v\n1,2\n3,4\n5,6\n7,8\n";
  // The comments are built once and their lines counted, as the expected line number depends on
  // how many were needed to reach 3 MiB.
  std::string comments;
  std::int64_t commentLines = 0;
  while (comments.size() < (std::size_t{3} << 20)) {
    comments += "# a comment that takes up some room in the first piece of the input\n";
    ++commentLines;
  }
  for (const int threads : kThreadCounts) {
    // Both forms must give the same words. That a header has been seen has to be remembered from
    // one chunk to the next, or 'u,v' would pass as the first line of its chunk.
    for (const bool withComments : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + (withComments ? " threads, comments" : " threads"));
      try {
        read("x,y\n" + (withComments ? comments : std::string()) + tail, {}, threads);
        ADD_FAILURE() << "accepted";
      } catch (const input::InputError& error) {
        EXPECT_EQ(error.line(), 2 + (withComments ? commentLines : 0));
        EXPECT_STREQ(error.what(), "x is not a number: 'u'");
      }
    }
  }
}

TEST(ReadPoints, ALineLongerThanTheBufferIsReadWhole) {
  // At 40 MiB this one line is far longer than the ranges of a few MiB elsewhere in these tests,
  // so its two numbers cannot be handled from the same small piece of text.
  const std::string blanks(std::size_t{40} << 20, ' ');
  const std::vector<Point> points = read("1," + blanks + "2\n3,4\n5,6\n7,8\n");
  ASSERT_EQ(points.size(), 4U);
  // The y stands after the blanks; a line cut short would have lost it or given a missing y.
  EXPECT_EQ(points[0].y, 2.0);
}

TEST(ReadValues, ValuesComeInTheirOrderAndRefusalsNameTheLine) {
  // The second argument of readValues judges a number by returning a reason to refuse it. An empty
  // string means that the value is accepted, so this one accepts all.
  const auto none = [](double) { return std::string(); };
  const std::vector<double> values =
      input::readValues(streamOf("\xEF\xBB\xBF# x\n3\r\n\n1.5\n-2e0").get(), none);
  EXPECT_EQ(values, (std::vector<double>{3, 1.5, -2}));

  // Refuses 3 but not 2. The conditional has a std::string as its other branch, so the literal is
  // turned into one and both results have one type.
  const auto aboveTwo = [](double x) { return x > 2 ? "too large" : std::string(); };
  try {
    // The stream's owner is a temporary that lives to the end of the full expression, so the
    // pointer from get() stays valid while the call runs.
    input::readValues(streamOf("1\n2\n\n3\n").get(), aboveTwo);
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 4);
    EXPECT_STREQ(error.what(), "too large");
  }
}

// A long list of x values read in ranges: value i on line i + 2 (after a comment), in
// order, on every count of threads; and the first value refused, on whichever range it
// lies, is named by its line.
TEST(ReadValues, LongListsGiveTheSameValuesAndRefusalsOnAnyThreads) {
  constexpr int kCount = 600000;  // about 5 MB
  std::string text = "# x\n";
  for (int i = 0; i < kCount; ++i) {
    // A quarter is exact in binary, so the values can be compared with == further down.
    text += std::to_string(i) + ".25\n";
  }
  const auto none = [](double) { return std::string(); };
  // Refuses each value from the given one on, not just that one. Several ranges then have
  // something to refuse, and the reader must still name the first of them in the file.
  const auto refusedFrom = [](int first) {
    // The bound is captured by value because the inner function outlives the call that made it.
    return [first](double x) {
      return x >= first ? "beyond " + std::to_string(first) : std::string();
    };
  };
  for (const int threads : {1, 2, 7, 16}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::vector<double> values =
        input::readValues(streamOf(text).get(), none, {}, spline::platform::Resources(threads));
    ASSERT_EQ(values.size(), std::size_t{kCount});
    // The count is checked in full and the values in steps of 9973, which still touches every part
    // of the list while keeping the test short.
    for (std::size_t i = 0; i < values.size(); i += 9973) {
      ASSERT_EQ(values[i], static_cast<double>(i) + 0.25);
    }
    for (const int first : {5, 299999, 599999}) {
      try {
        input::readValues(streamOf(text).get(), refusedFrom(first), {},
                          spline::platform::Resources(threads));
        ADD_FAILURE() << "accepted";
      } catch (const input::InputError& error) {
        EXPECT_EQ(error.line(), first + 2);
        EXPECT_EQ(std::string(error.what()), "beyond " + std::to_string(first));
      }
    }
  }
}

TEST(ReadValues, ValuesAreTheFirstFieldsOfTheirLinesInTheInputsDialect) {
  const auto none = [](double) { return std::string(); };
  // The header is skipped, the quotes come off and the second field is ignored, even where a
  // quoted one holds the separator.
  EXPECT_EQ(input::readValues(streamOf("x,note\n2500,a\n\"3000\",\"b, c\"\n1e3\n").get(), none),
            (std::vector<double>{2500, 3000, 1000}));
  // The last line has no second field at all, which is accepted, since a list needs just the
  // first.
  EXPECT_EQ(input::readValues(streamOf("\"x\";\"y\"\n1,5;a\n\"-2,25\";b\n3\n").get(), none,
                              dialect("", true)),
            (std::vector<double>{1.5, -2.25, 3}));
  try {
    input::readValues(streamOf("1;2\n3,4\n").get(), none);
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 2);
    EXPECT_STREQ(error.what(), "fields separated by commas, but line 1 separates them by ';'");
  }
  try {  // no value is left out of a list
    // Leaving out missing values is switched on, and NA is refused all the same. The reason comes
    // without the hint at --skip-missing, which would not help here.
    input::readValues(streamOf("1\nNA\n").get(), none, dialect("", false, false, true));
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 2);
    EXPECT_STREQ(error.what(), "x is not a number: 'NA'");
  }
}

// Without --decimal-comma, a value followed at a comma by digits reads as one number with a
// decimal comma, and is refused so; any other field after the comma is ignored, as before.
TEST(ReadValues, AValueFollowedByItsFractionAfterACommaIsRefused) {
  const auto none = [](double) { return std::string(); };
  // Each line comes close to a decimal comma but misses it: no digit after the comma (abc, a
  // blank, nothing, e3), a quoted first field, a blank before the comma, a second comma, or digits
  // that run into letters.
  EXPECT_EQ(input::readValues(streamOf("2500,abc\n2501, note\n2502,\n\"2503\",5\n2504 ,5\n"
                                       "2505,e3\n2506,5,7\n2507,5abc\n")
                                  .get(),
                              none),
            (std::vector<double>{2500, 2501, 2502, 2503, 2504, 2505, 2506, 2507}));
  struct Case {
    std::string_view text;
    std::int64_t line;
    // The number as the reason must quote it, with its sign and exponent but without what follows:
    // from '2,5e3 note' it is '2,5e3'.
    std::string example;
  };
  const Case cases[] = {
      {"2500,5\n", 1, "2500,5"},
      {"x\n2500\n-3,25\n", 3, "-3,25"},
      {"2500,abc\n2,5e3 note\n", 2, "2,5e3"},
      {"2500,05\r\n2600\r\n", 1, "2500,05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    try {
      input::readValues(streamOf(c.text).get(), none);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(std::string(error.what()), "the numbers have decimal commas, such as '" +
                                               c.example + "'; read them with --decimal-comma");
    }
  }
  // With the option, the same lines are their numbers.
  EXPECT_EQ(input::readValues(streamOf("2500,5\n-3,25\n").get(), none, dialect("", true)),
            (std::vector<double>{2500.5, -3.25}));
}

// The options with the slope's field, as --slopes gives it (a number or a header's name).
input::ReadOptions withSlopes(input::ReadOptions options, std::string_view slopes) {
  // Like withEqualX this returns a changed copy. The text goes through columnOf, so '3' chooses a
  // field by number and 'dydx' one by name.
  options.slopes = columnOf(slopes);
  return options;
}

input::PointsWithSlopes readSloped(std::string_view text, const input::ReadOptions& options,
                                   int threads = 1) {
  // One thread by default, for the small tables; the test with large inputs passes its own counts.
  return input::readPointsWithSlopes(streamOf(text).get(), options,
                                     spline::platform::Resources(threads));
}

// Whether two readings with slopes are the same, bit for bit.
bool sameSloped(const input::PointsWithSlopes& a, const input::PointsWithSlopes& b) {
  // The lengths of the slopes are compared before their elements, as in samePoints. Comparing bits
  // matters here, because point 0 of the large input has the slope -0.0.
  return samePoints(a.points, b.points) && a.slopes.size() == b.slopes.size() &&
         std::equal(a.slopes.begin(), a.slopes.end(), b.slopes.begin(),
                    [](double p, double q) { return sameBits(p, q); });
}

// An input with a third value at each point (a slope, or a weight), and what it gives.
struct AcceptedWithValues {
  const char* name;
  std::string_view text;
  input::ReadOptions options;
  std::vector<Point> points;
  // Runs parallel to the points: values[i] belongs to points[i], also after sorting or leaving out
  // lines.
  std::vector<double> values;
};

const std::vector<AcceptedWithValues> kSloped{
    {"by number, after x and y",
     "1,2,0.5\n3,4,-1\n5,6,0\n7,8,2e1\n",
     withSlopes({}, "3"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.5, -1, 0, 20}},
    {"by the names of R's header, one field short",
     "\"x\" \"y\" \"s\"\n\"a\" 1 2 0.5\n\"b\" 3 4 -1\n",
     withSlopes(dialect("x,y"), "s"),
     {{1, 2}, {3, 4}},
     {0.5, -1}},
    {"by the header's name, among blanks",
     "x y dydx\n1 2 0.5\n3\t4\t-1\n 5  6  .25 \n7 8 -0\n",
     withSlopes({}, "dydx"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.5, -1, 0.25, -0.0}},
    {"quoted, and the nearest doubles",
     "\"x\",\"y\",\"s\"\n\"1\",2,\"0.1\"\n3,4,5e-324\n5,\"6\",1.7976931348623157e308\n7,8,-1e-"
     "310\n",
     withSlopes({}, "s"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.1, 5e-324, 1.7976931348623157e308, -1e-310}},
    {"semicolons",
     "1;2;3\n 3 ; 4 ; 5 \n5;6;7\n7;8;9",
     withSlopes({}, "3"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {3, 5, 7, 9}},
    {"with columns by number, past a field not chosen",
     "a,1,2,note,0.5\nb,3,4,,1.5\nc,5,6,\"x, y\",2.5\nd,7,8,z,3.5\n",
     withSlopes(noHeader(dialect("2,3")), "5"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.5, 1.5, 2.5, 3.5}},
    {"with columns by name, the slope first",
     "s;t;v\n-1;1;2\n-2;3;4\n-3;5;6\n-4;7;8\n",
     withSlopes(dialect("t,v"), "s"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {-1, -2, -3, -4}},
    {"tabs and decimal commas",
     "name\tx\tslope\ty\nsite 1\t1\t0,5\t2\nsite 2\t2\t-1,25\t3\nsite 3\t3\t1e1\t4\n"
     "site 4\t4,5\t\"0,0\"\t5\n",
     withSlopes(dialect("x,y", true), "slope"),
     {{1, 2}, {2, 3}, {3, 4}, {4.5, 5}},
     {0.5, -1.25, 10, 0}},
    {"decimal commas and semicolons",
     "1;2;0,5\n2;3;-1,25\n3;4;1e1\n4,5;5;\"0,0\"\n",
     withSlopes(dialect("", true), "3"),
     {{1, 2}, {2, 3}, {3, 4}, {4.5, 5}},
     {0.5, -1.25, 10, 0}},
    {"sorted with their points",
     "x,y,s\n4,1,40\n3,2,30\n1,5,10\n2,0,20\n",
     withSlopes(dialect("", false, true), "s"),
     {{1, 5}, {2, 0}, {3, 2}, {4, 1}},
     {10, 20, 30, 40}},
    {"a missing slope leaves its line out",
     "x,y,s\n1,2,3\n2,3,\n3,4,NA\n4,,1\n,5,1\n5,6,7\n6,7,null\n6,7,8\n7,8,9\n",
     withSlopes(dialect("", false, false, true), "3"),
     {{1, 2}, {5, 6}, {6, 7}, {7, 8}},
     {3, 7, 8, 9}},
    {"everything at once",
     "\"\";\"t\";\"d\";\"u\";\"v\"\n\"1\";4;0,5;;1,5\n\"2\";2;NA;x;0,5\n\"3\";3;-2;;7\n"
     "\"4\";1;1,25;;-1\n\"5\";5;3;;2\n\"6\";0;0;;N/A\n",
     withSlopes(dialect("t,v", true, true, true), "d"),
     {{1, -1}, {3, 7}, {4, 1.5}, {5, 2}},
     {1.25, -2, 0.5, 3}},
};

// Each accepted case read by readWithValues, which returns the points and their values (the
// slopes or the weights, named name), against the case's own, bit for bit; readPoints reads
// the same lines to the same points.
template <typename ReadWithValues>
void expectAccepted(const std::vector<AcceptedWithValues>& cases, ReadWithValues readWithValues,
                    const char* name) {
  for (const AcceptedWithValues& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the macro so that it is still there for the comparison after the reading.
    std::pair<std::vector<Point>, std::vector<double>> got;
    ASSERT_NO_THROW(got = readWithValues(c.text, c.options));
    const auto& [points, values] = got;
    ASSERT_EQ(points.size(), c.points.size());
    // Both sizes have to be right before the loop, which uses one index for the points and the
    // values.
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_TRUE(sameBits(points[i].x, c.points[i].x)) << "x of point " << i;
      EXPECT_TRUE(sameBits(points[i].y, c.points[i].y)) << "y of point " << i;
      EXPECT_TRUE(sameBits(values[i], c.values[i])) << name << " of point " << i;
    }
    // Reading without the third value must not change which lines count: a line dropped for a
    // missing slope or weight is dropped here too, although its x and y are fine.
    std::vector<Point> alone;
    ASSERT_NO_THROW(alone = read(c.text, c.options));
    EXPECT_TRUE(samePoints(alone, points));
  }
}

TEST(ReadPointsWithSlopes, AcceptedInputsGiveTheirPointsAndSlopesExactly) {
  expectAccepted(
      kSloped,
      [](std::string_view text, const input::ReadOptions& options) {
        // The shared check expects a pair, so the two lists are moved out of the structure; the
        // slopes' and the weights' structures can then be tested by the same code.
        input::PointsWithSlopes got = readSloped(text, options);
        return std::pair(std::move(got.points), std::move(got.slopes));
      },
      "slope");
}

// The tables join this text to a count of fields, '4 fields' for example. It must stand above
// them, as strings at this scope are initialized in the order of the file.
const std::string kExtraSlopeFields =
    ", but x, y and slope are 3; choose x and y with --columns (such as --columns 1,2)";
const std::string kSlopeNotThird =
    ", but without --columns a line holds x, y and slope as fields 1 to 3; choose x and y with "
    "--columns (such as --columns 1,2)";

const std::vector<RefusedDialect> kRefusedSloped{
    {"a,1,2,0.5\n", withSlopes(dialect("2,3"), "4"), 1,
     "the first line may be a header or data: x, y and slope are numbers, but field 1 is "
     "not: 'a'; say which with --header or --no-header"},
    {"x,y,s,note\n1,2,3,4\n", withSlopes({}, "3"), 2,
     "4 fields, but x, y and slope are 3; choose x and y with --columns (such as --columns "
     "x,y)"},
    // The slope's value, as y's.
    {"1,2,abc\n", withSlopes({}, "3"), 1, "slope is not a number: 'abc'"},
    {"x,y,s\n1,2,0\n3,4\n", withSlopes({}, "s"), 3, "missing slope"},
    {"1,2,0\n3,4,\n", withSlopes({}, "3"), 2, "missing slope" + kSkipHint},
    {"1,2,\"\"\n", withSlopes({}, "3"), 1, "missing slope" + kSkipHint},
    {"1,2,NA\n", withSlopes({}, "3"), 1, "slope is not a number: 'NA'" + kSkipHint},
    {"1,2,nan\n", withSlopes({}, "3"), 1, "slope is not a finite number: 'nan'" + kSkipHint},
    {"1,2,-Infinity\n", withSlopes({}, "3"), 1, "slope is not a finite number: '-Infinity'"},
    {"1,2,1e999\n", withSlopes({}, "3"), 1, "slope is outside the range of double: '1e999'"},
    {"1,2,1e-400\n", withSlopes({}, "3"), 1, "slope is too close to zero for a double: '1e-400'"},
    {"1,abc,xyz\n", withSlopes({}, "3"), 1, "y is not a number: 'abc'"},  // the first wrong
    {"1,2,0\n3,4,\"5\n", withSlopes({}, "3"), 2, "unclosed quote at column 5"},
    {"1;2;0\n3,4,5\n", withSlopes({}, "3"), 2,
     "fields separated by commas, but line 1 separates them by ';'"},
    {"x,y,s\n1,2,3\nx,y,s\n", withSlopes({}, "s"), 3, "x is not a number: 'x'"},
    // Fields: without --columns, x, y and the slope and no more.
    {"1,2,3,4\n", withSlopes({}, "3"), 1, "4 fields" + kExtraSlopeFields},
    {"1 2 3 # note\n", withSlopes({}, "3"), 1, "5 fields" + kExtraSlopeFields},
    {"1,2,3,4\n", withSlopes({}, "4"), 1, "slope is field 4" + kSlopeNotThird},
    {"# c\nx,y,note,s\n1,2,a,3\n", withSlopes({}, "s"), 2, "slope is field 4" + kSlopeNotThird},
    {"1,2,3\n", withSlopes(dialect("1,2"), "4"), 1, "slope is field 4, but the line has 3 fields"},
    {"x\ty\ts\n1\t2\t\n", withSlopes(dialect("x,y"), "s"), 2, "missing slope" + kSkipHint},
    // The slope's field is not that of x or y.
    {"1,2,3\n", withSlopes({}, "1"), 1, "slope and x are both field 1"},
    {"# c\n\n1,2,3\n", withSlopes({}, "2"), 3, "slope and y are both field 2"},
    {"x,y,s\n1,2,3\n", withSlopes({}, "y"), 1, "slope and y are both field 2"},
    {"1,a,2\n", withSlopes(noHeader(dialect("1,3")), "3"), 1, "slope and y are both field 3"},
    {"s,x,y\n1,2,3\n", withSlopes(dialect("x,y"), "x"), 1, "slope and x are both field 2"},
    // Names.
    {"x,y,z\n1,2,3\n", withSlopes({}, "s"), 1,
     "the header has no column 's'; its columns are 'x', 'y', 'z'"},
    {"1,2,3\n", withSlopes({}, "s"), 1,
     "no header line names the column 's'; choose the fields by number"},
    {"x,y,s,s\n1,2,3,4\n", withSlopes(dialect("x,y"), "s"), 1, "the header has two columns 's'"},
    // Decimal commas.
    {"1;2;0,5\n", withSlopes({}, "3"), 1,
     "the numbers have decimal commas, such as '0,5'; read them with --decimal-comma"},
    {"1 2 0,5\n", withSlopes({}, "3"), 1,
     "the numbers have decimal commas, such as '0,5'; read them with --decimal-comma"},
    {"1;2;0.5\n", withSlopes(dialect("", true), "3"), 1,
     "slope is not a number: '0.5'" + kThousandsHint},
    {"1 2,5\n", withSlopes(dialect("", true), "3"), 1,
     "missing slope (with --decimal-comma, commas separate no fields)"},
    // Missing values: only a missing one is left out.
    {"1,2,3\n4,5,abc\n", withSlopes(dialect("", false, false, true), "3"), 2,
     "slope is not a number: 'abc'"},
    {"1,2,3\n4,,abc\n", withSlopes(dialect("", false, false, true), "3"), 2,
     "slope is not a number: 'abc'"},
    {"1,2,3\n4,5\n", withSlopes(dialect("", false, false, true), "3"), 2, "missing slope"},
    // Order.
    {"1,2,0\n0,1,0\n", withSlopes({}, "3"), 2,
     "x = 0 is not greater than x = 1 on line 1 (to sort the points by x, use --sort)"},
    {"3,1,0\n1,2,0\n3,4,0\n", withSlopes(dialect("", false, true), "3"), 3,
     "x = 3 is the x of line 1 too (to merge points of equal x, use --ties mean, first or last, or "
     "--smooth)"},
};

// Each refused case read by readWithValues (the slopes' or the weights' reader), and by
// readPoints with the same options: the same line and reason from both.
template <typename ReadWithValues>
void expectRefused(const std::vector<RefusedDialect>& cases, ReadWithValues readWithValues) {
  for (const RefusedDialect& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // The second round reads the same options through the plain reader. Its caller gets no slopes
    // or weights, yet a bad one must be refused in the same words.
    for (const bool withValues : {true, false}) {
      try {
        if (withValues) {
          readWithValues(c.text, c.options);
        } else {
          read(c.text, c.options);
        }
        ADD_FAILURE() << "accepted";
      } catch (const input::InputError& error) {
        EXPECT_EQ(error.line(), c.line);
        EXPECT_EQ(std::string(error.what()), c.reason);
      }
    }
  }
}

TEST(ReadPointsWithSlopes, RefusedInputsGiveTheirLineAndReason) {
  expectRefused(kRefusedSloped, [](std::string_view text, const input::ReadOptions& options) {
    (void)readSloped(text, options);
  });
}

TEST(ReadPointsWithSlopes, WithoutASlopesFieldTheCallIsRefused) {
  // A missing choice of field is a mistake of the calling code and not of the text, so it comes as
  // std::invalid_argument, without a line, and not as an InputError.
  EXPECT_THROW(readSloped("1,2,3\n", {}), std::invalid_argument);
}

// A large input: point i is (i, i * 0.5), with slope -(i * 0.25), one per line after a
// header; and the same points as another program exports them, x going down, with decimal
// commas, and every fifth line's slope missing.
TEST(ReadPointsWithSlopes, LargeInputsGiveTheSameOnAnyThreads) {
  constexpr int kCount = 300000;
  std::string plain = "x,y,dydx\n";
  std::string exported = "\"name\";\"slope\";\"x\";\"note\";\"y\"\n";
  // The first expectation holds every point and belongs to the plain text; the second leaves out
  // those whose slope is written as NA in the exported text.
  input::PointsWithSlopes all;
  input::PointsWithSlopes kept;
  for (int i = 0; i < kCount; ++i) {
    const double x = i;
    all.points.push_back(Point{x, i * 0.5});
    // -(i * 0.25), so that the slope of point 0, written -0.0, is negative zero.
    all.slopes.push_back(-(i * 0.25));
    // Must pick the same points as the NA below: those with i % 5 == 2 are missing, such as 2, 7
    // and 12.
    if (i % 5 != 2) {
      kept.points.push_back(Point{x, i * 0.5});
      kept.slopes.push_back(-(i * 0.25));
    }
    // i * 0.25, as an integer and a fraction of two digits.
    const std::string quarter = std::to_string(i / 4) + "." + std::to_string(i % 4 * 25);
    // The minus sign is written for all points, so point 0 has the slope '-0.0'. Point 7 becomes
    // '7,3.5,-1.75', as 7 / 4 is 1 and 7 % 4 * 25 is 75.
    plain += std::to_string(i) + "," + std::to_string(i / 2) + (i % 2 == 0 ? ".0" : ".5") + ",-" +
             quarter + "\n";
  }
  for (int i = kCount - 1; i >= 0; --i) {
    // The same digits as in the plain text with a comma for the point, so both texts stand for the
    // same doubles.
    const std::string quarter = std::to_string(i / 4) + "," + std::to_string(i % 4 * 25);
    // The slope comes before x and the quoted note holds a separator, so the fields must be found
    // by the header's names and split with regard to quotes.
    exported += "\"p" + std::to_string(i) + "\";" + (i % 5 == 2 ? "NA" : "-" + quarter) + ";" +
                std::to_string(i) + ";\"a; b\";" + std::to_string(i / 2) +
                (i % 2 == 0 ? ",0" : ",5") + "\n";
  }
  struct Case {
    // References spare a copy of texts of several megabytes; the strings and the expected lists
    // are declared above and outlive the cases.
    const char* name;
    const std::string& text;
    input::ReadOptions options;
    const input::PointsWithSlopes& expected;
  };
  const Case cases[] = {
      {"plain", plain, withSlopes({}, "3"), all},
      {"exported", exported, withSlopes(dialect("x,y", true, true, true), "slope"), kept},
  };
  for (const Case& c : cases) {
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
      // Compared with the expectation built in the loop and not with a single-thread reading, so
      // one thread is tested here as well.
      EXPECT_TRUE(sameSloped(readSloped(c.text, c.options, threads), c.expected));
    }
  }
  // A bad slope deep inside is refused at its line, whatever the threads.
  std::string faulty = plain;
  // The line searched for is 6 + 1 + 8 + 1 + 8 = 24 characters long, the count replaced. Its slope
  // is 200000 * 0.25 = 50000 with a minus sign, and adding 1 keeps the newline before it.
  faulty.replace(faulty.find("\n200000,100000.0,-50000.0\n") + 1, 24, "200000,100000.0,oops");
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    try {
      readSloped(faulty, withSlopes({}, "3"), threads);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), 200002);
      EXPECT_STREQ(error.what(), "slope is not a number: 'oops'");
    }
  }
}

// The options with the weight's field, as --weights gives it (a number or a header's name).
input::ReadOptions withWeights(input::ReadOptions options, std::string_view weights) {
  // Sets the weights and leaves a slopes field as it was, so nesting this inside withSlopes gives
  // options with both, which the readers must refuse.
  options.weights = columnOf(weights);
  return options;
}

input::PointsWithWeights readWeighted(std::string_view text, const input::ReadOptions& options,
                                      int threads = 1) {
  return input::readPointsWithWeights(streamOf(text).get(), options,
                                      spline::platform::Resources(threads));
}

const std::vector<AcceptedWithValues> kWeighted{
    {"by number, after x and y",
     "1,2,0.5\n3,4,1\n5,6,2e1\n7,8,5e-324\n",
     withWeights({}, "3"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.5, 1, 20, 0x1p-1074}},
    {"by the names of R's header, one field short",
     "\"x\" \"y\" \"w\"\n\"a\" 1 2 0.5\n\"b\" 3 4 1\n",
     withWeights(dialect("x,y"), "w"),
     {{1, 2}, {3, 4}},
     {0.5, 1}},
    {"by the header's name, among blanks",
     "x y w\n1 2 0.25\n3\t4\t1\n 5  6  3 \n7 8 1.7976931348623157e308\n",
     withWeights({}, "w"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.25, 1, 3, 0x1.fffffffffffffp+1023}},
    {"quoted",
     "\"x\",\"y\",\"w\"\n\"1\",2,\"0.1\"\n3,4,\"2\"\n5,\"6\",3\n7,8,4\n",
     withWeights({}, "w"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0x1.999999999999ap-4, 2, 3, 4}},
    {"with columns by number, past a field not chosen",
     "a,1,2,note,0.5\nb,3,4,,1.5\nc,5,6,\"x, y\",2.5\nd,7,8,z,3.5\n",
     withWeights(noHeader(dialect("2,3")), "5"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {0.5, 1.5, 2.5, 3.5}},
    {"with columns by name, the weight first",
     "w;t;v\n1;1;2\n2;3;4\n3;5;6\n4;7;8\n",
     withWeights(dialect("t,v"), "w"),
     {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
     {1, 2, 3, 4}},
    {"decimal commas and semicolons",
     "1;2;0,5\n2;3;1,25\n3;4;1e1\n4,5;5;\"2,0\"\n",
     withWeights(dialect("", true), "3"),
     {{1, 2}, {2, 3}, {3, 4}, {4.5, 5}},
     {0.5, 1.25, 10, 2}},
    {"tabs and decimal commas, by name",
     "name\tx\tweight\ty\nsite 1\t1\t0,5\t2\nsite 2\t2\t1,25\t3\n",
     withWeights(dialect("x,y", true), "weight"),
     {{1, 2}, {2, 3}},
     {0.5, 1.25}},
    {"zero, negative zero and zero in other words: points that pull nothing",
     "x,y,w\n1,2,0\n2,3,-0\n3,4,0.000e9\n4,5,\"0\"\n",
     withWeights({}, "w"),
     {{1, 2}, {2, 3}, {3, 4}, {4, 5}},
     {0.0, -0.0, 0.0, 0.0}},
    {"sorted with their points",
     "x,y,w\n4,1,40\n3,2,30\n1,5,10\n2,0,20\n",
     withWeights(dialect("", false, true), "w"),
     {{1, 5}, {2, 0}, {3, 2}, {4, 1}},
     {10, 20, 30, 40}},
    {"a missing weight leaves its line out",
     "x,y,w\n1,2,3\n2,3,\n3,4,NaN\n4,,1\n,5,1\n5,6,7\n6,7,null\n6,7,8\n7,8,N/A\n8,9,9\n",
     withWeights(dialect("", false, false, true), "3"),
     {{1, 2}, {5, 6}, {6, 7}, {8, 9}},
     {3, 7, 8, 9}},
    {"equal x, as asked",
     "x,y,w\n1,2,1\n1,3,2\n2,4,0.5\n2,4,0.5\n3,0,1\n",
     withEqualX(withWeights({}, "w")),
     {{1, 2}, {1, 3}, {2, 4}, {2, 4}, {3, 0}},
     {1, 2, 0.5, 0.5, 1}},
    {"sorted, equal x in the order of their lines",
     "x,y,w\n2,20,1\n1,10,2\n2,21,3\n1,11,4\n0,0,5\n2,22,6\n",
     withEqualX(withWeights(dialect("", false, true), "w")),
     {{0, 0}, {1, 10}, {1, 11}, {2, 20}, {2, 21}, {2, 22}},
     {5, 2, 4, 1, 3, 6}},
    {"everything at once",
     "\"\";\"t\";\"w\";\"u\";\"v\"\n\"1\";4;0,5;;1,5\n\"2\";2;NA;x;0,5\n\"3\";3;2;;7\n"
     "\"4\";1;1,25;;-1\n\"5\";3;3;;2\n\"6\";0;1;;N/A\n",
     withEqualX(withWeights(dialect("t,v", true, true, true), "w")),
     {{1, -1}, {3, 7}, {3, 2}, {4, 1.5}},
     {1.25, 2, 3, 0.5}},
};

TEST(ReadPointsWithWeights, AcceptedInputsGiveTheirPointsAndWeightsExactly) {
  expectAccepted(
      kWeighted,
      [](std::string_view text, const input::ReadOptions& options) {
        input::PointsWithWeights got = readWeighted(text, options);
        return std::pair(std::move(got.points), std::move(got.weights));
      },
      "weight");
}

// Differs from the slopes' text in the name of the value alone; the readers are expected to word
// both refusals alike.
const std::string kExtraWeightFields =
    ", but x, y and weight are 3; choose x and y with --columns (such as --columns 1,2)";
const std::string kWeightNotThird =
    ", but without --columns a line holds x, y and weight as fields 1 to 3; choose x and y with "
    "--columns (such as --columns 1,2)";

const std::vector<RefusedDialect> kRefusedWeighted{
    {"a,1,2,0.5\nb,3,4,1\n", withWeights(dialect("0,3"), "4"), 1,
     "the first line may be a header or data: y and weight are numbers, but field 1 is not: "
     "'a'; say which with --header or --no-header"},
    // Missing, or not a finite number, as a slope.
    {"1,2,1\n3,4,\n", withWeights({}, "3"), 2, "missing weight" + kSkipHint},
    {"x,y,w\n1,2,1\n3,4\n", withWeights({}, "w"), 3, "missing weight"},
    {"1,2,abc\n", withWeights({}, "3"), 1, "weight is not a number: 'abc'"},
    {"1,2,inf\n", withWeights({}, "3"), 1, "weight is not a finite number: 'inf'"},
    {"1,2,-Infinity\n", withWeights({}, "3"), 1, "weight is not a finite number: '-Infinity'"},
    {"1,2,nan\n", withWeights({}, "3"), 1, "weight is not a finite number: 'nan'" + kSkipHint},
    {"1,2,1e999\n", withWeights({}, "3"), 1, "weight is outside the range of double: '1e999'"},
    {"1,2,1e-400\n", withWeights({}, "3"), 1, "weight is too close to zero for a double: '1e-400'"},
    {"1,abc,0\n", withWeights({}, "3"), 1, "y is not a number: 'abc'"},  // the first wrong
    // Negative (zero is read: a point that pulls nothing).
    {"1,2,1\n3,4,-1\n", withWeights({}, "3"), 2, "weight is negative: '-1'"},
    {"1,2,-2\n", withWeights({}, "3"), 1, "weight is negative: '-2'"},
    {"x,y,w\n1,2,\"-3\"\n", withWeights({}, "w"), 2, "weight is negative: '-3'"},
    {"1;2;-0,5\n", withWeights(dialect("", true), "3"), 1, "weight is negative: '-0,5'"},
    {"x\ty\tw\n1\t2\t-1e-300\n", withWeights(dialect("x,y"), "w"), 2,
     "weight is negative: '-1e-300'"},
    // ... and never left out, not even on a line whose y is missing.
    {"1,2,1\n3,4,-1\n", withWeights(dialect("", false, false, true), "3"), 2,
     "weight is negative: '-1'"},
    {"x,y,w\n1,2,1\n3,,-0.5\n", withWeights(dialect("", false, false, true), "w"), 3,
     "weight is negative: '-0.5'"},
    // Fields.
    {"1,2,3,4\n", withWeights({}, "3"), 1, "4 fields" + kExtraWeightFields},
    {"1,2,3,4\n", withWeights({}, "4"), 1, "weight is field 4" + kWeightNotThird},
    {"1,2,3\n", withWeights(dialect("1,2"), "4"), 1,
     "weight is field 4, but the line has 3 fields"},
    {"x,y,z\n1,2,3\n", withWeights({}, "w"), 1,
     "the header has no column 'w'; its columns are 'x', 'y', 'z'"},
    {"1,2,3\n", withWeights({}, "w"), 1,
     "no header line names the column 'w'; choose the fields by number"},
    // The weight's field is not that of x or y.
    {"1,2,3\n", withWeights({}, "1"), 1, "weight and x are both field 1"},
    {"1,2,3\n", withWeights({}, "2"), 1, "weight and y are both field 2"},
    {"x,y,w\n1,2,3\n", withWeights({}, "y"), 1, "weight and y are both field 2"},
    {"1,a,2\n", withWeights(noHeader(dialect("1,3")), "3"), 1, "weight and y are both field 3"},
    // Decimal commas.
    {"1;2;0,5\n", withWeights({}, "3"), 1,
     "the numbers have decimal commas, such as '0,5'; read them with --decimal-comma"},
    // Order: equal x only when asked, and never a descent without --sort.
    {"1,2,1\n0,1,1\n", withWeights({}, "3"), 2,
     "x = 0 is not greater than x = 1 on line 1 (to sort the points by x, use --sort)"},
    {"1,2,1\n1,3,1\n", withWeights({}, "3"), 2,
     "x = 1 is not greater than x = 1 on line 1 (to merge points of equal x, use --ties mean, "
     "first or last, or --smooth)"},
    {"3,1,1\n1,2,1\n3,4,1\n", withWeights(dialect("", false, true), "3"), 3,
     "x = 3 is the x of line 1 too (to merge points of equal x, use --ties mean, first or last, or "
     "--smooth)"},
    {"1,2,1\n1,3,1\n0,4,1\n", withEqualX(withWeights({}, "3")), 3,
     "x = 0 is not greater than x = 1 on line 2 (to sort the points by x, use --sort)"},
};

TEST(ReadPointsWithWeights, RefusedInputsGiveTheirLineAndReason) {
  expectRefused(kRefusedWeighted, [](std::string_view text, const input::ReadOptions& options) {
    (void)readWeighted(text, options);
  });
}

// The options, with x (and y) to be above 0, as a log axis needs them.
input::ReadOptions aboveZero(input::ReadOptions options, bool x, bool y) {
  options.aboveZero = {x, y};
  return options;
}

const std::string kNoPlaceOnALogAxis = " (a log axis has no place for it)";

const std::vector<RefusedDialect> kRefusedOnALogAxis{
    // Each line that the quick path of two plain numbers reads, and each the general one does.
    {"1,2\n0,3\n", aboveZero({}, true, false), 2, "x is not above 0: '0'" + kNoPlaceOnALogAxis},
    {"-1,2\n3,4\n", aboveZero({}, true, false), 1, "x is not above 0: '-1'" + kNoPlaceOnALogAxis},
    {"1,2\n2,-0\n", aboveZero({}, false, true), 2, "y is not above 0: '-0'" + kNoPlaceOnALogAxis},
    {"x y\n1 2\n2 0.0\n", aboveZero({}, false, true), 3,
     "y is not above 0: '0.0'" + kNoPlaceOnALogAxis},
    {"1;2\n2;-0,5\n", aboveZero(dialect("", true), false, true), 2,
     "y is not above 0: '-0,5'" + kNoPlaceOnALogAxis},
    {"a,t,v\nq,1,2\nr,0,3\n", aboveZero(dialect("t,v"), true, true), 3,
     "x is not above 0: '0'" + kNoPlaceOnALogAxis},
    // x first when both are at or below 0; a number that cannot be read before either.
    {"0,-1\n", aboveZero({}, true, true), 1, "x is not above 0: '0'" + kNoPlaceOnALogAxis},
    {"0,abc\n", aboveZero({}, true, true), 1, "y is not a number: 'abc'"},
    // A line that a missing value leaves out is never refused for another value.
    {"1,2\n0,NA\n3,-4\n", aboveZero(dialect("", false, false, true), true, true), 3,
     "y is not above 0: '-4'" + kNoPlaceOnALogAxis},
    // With weights, the weight may still be 0.
    {"1,2,0\n2,0,1\n", aboveZero(withWeights({}, "3"), false, true), 2,
     "y is not above 0: '0'" + kNoPlaceOnALogAxis},
};

TEST(ReadPoints, ALogAxisRefusesAValueAtOrBelowZeroAtItsLine) {
  expectRefused(kRefusedOnALogAxis, [](std::string_view text, const input::ReadOptions& options) {
    if (options.weights.has_value()) {
      (void)readWeighted(text, options);
    } else {
      (void)read(text, options);
    }
  });
}

TEST(ReadPoints, ALogAxisTakesValuesAboveZeroAsTheyAreRead) {
  // The smallest double above 0 is above 0; a line left out for its missing y is not read.
  const std::string text = "x,y\n4.9e-324,1e-300\n0,NA\n2,5e-324\n3,7\n";
  const input::ReadOptions skipping = dialect("", false, false, true);
  EXPECT_TRUE(samePoints(read(text, aboveZero(skipping, true, true)), read(text, skipping)));
  // A large input refused at the one line beyond its middle that holds -0, on any threads.
  std::string many = "x,y\n";
  for (int i = 1; i <= 300000; ++i) {
    many += (i == 200001 ? "-0" : std::to_string(i)) + ",1\n";
  }
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    try {
      (void)read(many, aboveZero({}, true, false), threads);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), 200002);  // the header is line 1, x = 1 line 2
      EXPECT_EQ(std::string(error.what()), "x is not above 0: '-0'" + kNoPlaceOnALogAxis);
    }
  }
}

TEST(ReadPointsWithWeights, WithoutAWeightsFieldOrWithSlopesTooTheCallIsRefused) {
  EXPECT_THROW(readWeighted("1,2,3\n", {}), std::invalid_argument);
  // Options that ask for both values at once are refused by all three readers, the plain one
  // included, so neither choice is dropped without a word.
  const input::ReadOptions both = withSlopes(withWeights({}, "3"), "3");
  EXPECT_THROW(readWeighted("1,2,3\n", both), std::invalid_argument);
  EXPECT_THROW(readSloped("1,2,3\n", both), std::invalid_argument);
  EXPECT_THROW(read("1,2,3\n", both), std::invalid_argument);
}

// Whether two lists of numbers are the same, bit for bit.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](double p, double q) { return sameBits(p, q); });
}

// A large input of repeated measurements: point i is (i / 3, i * 0.5), three to an x, with
// weight (i % 4 + 1) * 0.25, one per line after a header; and the same points as another
// program exports them, the x going down but each x's three lines in the order above, with
// decimal commas, and every fifth line's weight missing.
TEST(ReadPointsWithWeights, LargeInputsWithEqualXGiveTheSameOnAnyThreads) {
  constexpr int kCount = 300000;
  const std::array<const char*, 4> weightText{"0.25", "0.5", "0.75", "1"};
  const std::array<const char*, 4> weightCommaText{"0,25", "0,5", "0,75", "1"};
  const std::array<double, 4> weight{0.25, 0.5, 0.75, 1.0};
  std::string plain = "x,y,w\n";
  std::string exported = "\"name\";\"w\";\"x\";\"note\";\"y\"\n";
  input::PointsWithWeights all;
  input::PointsWithWeights kept;
  for (int i = 0; i < kCount; ++i) {
    const auto x = static_cast<double>(i / 3);
    const auto k = static_cast<std::size_t>(i % 4);
    all.points.push_back(Point{x, i * 0.5});
    all.weights.push_back(weight[k]);
    if (i % 5 != 2) {
      kept.points.push_back(Point{x, i * 0.5});
      kept.weights.push_back(weight[k]);
    }
    plain += std::to_string(i / 3) + "," + std::to_string(i / 2) + (i % 2 == 0 ? ".0" : ".5") +
             "," + weightText[k] + "\n";
  }
  for (int group = (kCount - 1) / 3; group >= 0; --group) {
    for (int i = group * 3; i < group * 3 + 3 && i < kCount; ++i) {
      const auto k = static_cast<std::size_t>(i % 4);
      exported += "\"p" + std::to_string(i) + "\";" + (i % 5 == 2 ? "NA" : weightCommaText[k]) +
                  ";" + std::to_string(group) + ";\"a; b\";" + std::to_string(i / 2) +
                  (i % 2 == 0 ? ",0" : ",5") + "\n";
    }
  }
  struct Case {
    const char* name;
    const std::string& text;
    input::ReadOptions options;
    const input::PointsWithWeights& expected;
  };
  const Case cases[] = {
      {"plain", plain, withEqualX(withWeights({}, "w")), all},
      {"exported", exported, withEqualX(withWeights(dialect("x,y", true, true, true), "w")), kept},
  };
  for (const Case& c : cases) {
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
      const input::PointsWithWeights got = readWeighted(c.text, c.options, threads);
      EXPECT_TRUE(samePoints(got.points, c.expected.points));
      EXPECT_TRUE(sameValues(got.weights, c.expected.weights));
      EXPECT_TRUE(samePoints(read(c.text, c.options, threads), c.expected.points));
    }
  }
  // Deep inside, a zero weight (point 200000, line 200002) and a descent (point 250001, line
  // 250003, after x = 83333 on line 250002) are refused at their lines, whatever the threads.
  struct Fault {
    std::string line;
    std::string replacement;
    std::int64_t lineNumber;
    std::string reason;
  };
  const Fault faults[] = {
      {"66666,100000.0,0.25", "66666,100000.0,-0.25", 200002, "weight is negative: '-0.25'"},
      {"83333,125000.5,0.5", "83332,125000.5,0.5", 250003,
       "x = 83332 is not greater than x = 83333 on line 250002 (to sort the points by x, use "
       "--sort)"},
  };
  for (const Fault& fault : faults) {
    std::string text = plain;
    const std::size_t at = text.find("\n" + fault.line + "\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, fault.line.size(), fault.replacement);
    for (const int threads : kThreadCounts) {
      SCOPED_TRACE(fault.replacement + " on " + std::to_string(threads) + " threads");
      try {
        readWeighted(text, withEqualX(withWeights({}, "w")), threads);
        ADD_FAILURE() << "accepted";
      } catch (const input::InputError& error) {
        EXPECT_EQ(error.line(), fault.lineNumber);
        EXPECT_EQ(std::string(error.what()), fault.reason);
      }
    }
  }
}

TEST(ReadPoints, AStreamThatCannotBeReadIsRefused) {
  File file(std::tmpfile());
  // Reopening without a name changes the mode of the same file to writing, so the stream is open
  // but reading from it fails. The old stream is used up by the call, which is why its owner gives
  // it up below and a new owner takes the result.
  std::FILE* const writeOnly = std::freopen(nullptr, "w", file.get());
  ASSERT_NE(writeOnly, nullptr);
  (void)file.release();
  const File owner(writeOnly);
  try {
    input::readPoints(writeOnly);
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    // The failure belongs to no line of the text, hence 0, and the reason is the system's own
    // message for the error.
    EXPECT_EQ(error.line(), 0);
    EXPECT_STREQ(error.what(), "Bad file descriptor");
  }
}

void expectPoints(const std::vector<Point>& points, const std::vector<Point>& expected) {
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
  }
}

// A group's points keep no more room than they fill: the reader makes room for as many points
// as the group's text could hold at 16 bytes a line (long lines here: room for 8 points), and
// with 10^5 groups held at once that room was most of the run's memory. Letting one group go
// leaves the others to be read, each from its own lines.
TEST(GroupedInputTest, PointsKeepNoSpareRoomAndGroupsAreLetGoAlone) {
  const std::string text =
      "g,x,y\n"
      "a,0.000000000000000000,1.000000000000000000\n"
      "b,10.00000000000000000,-1.00000000000000000\n"
      "a,1.000000000000000000,2.500000000000000000\n"
      "b,11.00000000000000000,-2.00000000000000000\n"
      "a,2.000000000000000000,4.000000000000000000\n"
      "b,12.00000000000000000,-3.25000000000000000\n";
  input::ReadOptions options;
  options.header = true;
  options.columns = {input::Column{2, {}}, input::Column{3, {}}};
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    input::GroupedInput groups(streamOf(text).get(), options, input::Column{1, {}},
                               spline::platform::Resources(threads));
    ASSERT_EQ(groups.size(), 2U);
    const input::SeriesPoints a = groups.read(0, options);
    expectPoints(a.points, {{0, 1}, {1, 2.5}, {2, 4}});
    EXPECT_EQ(a.points.capacity(), a.points.size());
    groups.release(0);
    const input::SeriesPoints b = groups.read(1, options);
    expectPoints(b.points, {{10, -1}, {11, -2}, {12, -3.25}});
    EXPECT_EQ(b.points.capacity(), b.points.size());
  }
}

}  // namespace

// An input of a few MiB is read whole on the threads: a byte-order mark at its start is left
// out (else the first group's name would begin with it), CR LF line ends are taken, and the
// last line, which lacks its LF, is read. Group g of 3 takes the lines 3k + g + 1 (k from 0),
// x = k and y = k / 4 + g; a refusal names the line of the whole input.
TEST(GroupedInputTest, ALargeFileReadWholeOnTheThreadsGivesEachGroupItsLines) {
  constexpr int kPerGroup = 40000;  // 120000 lines of at least 10 bytes: over 1 MiB
  std::string text = "\xEF\xBB\xBF";
  for (int k = 0; k < kPerGroup; ++k) {
    for (int g = 0; g < 3; ++g) {
      text += std::string(1, static_cast<char>('a' + g)) + "," + std::to_string(k) + ".0," +
              std::to_string(k / 4) + "." + std::to_string(25 * (k % 4)) + "e0\r\n";
    }
  }
  text.resize(text.size() - 2);  // the last line without its CR LF
  ASSERT_GT(text.size(), std::size_t{2} << 20U);
  input::ReadOptions options;
  options.header = false;
  options.columns = {input::Column{2, {}}, input::Column{3, {}}};
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    input::GroupedInput groups(streamOf(text).get(), options, input::Column{1, {}},
                               spline::platform::Resources(threads));
    ASSERT_EQ(groups.size(), 3U);
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_EQ(groups.name(g), std::string(1, static_cast<char>('a' + g)));
      const input::SeriesPoints read = groups.read(g, options);
      ASSERT_EQ(read.points.size(), static_cast<std::size_t>(kPerGroup));
      for (std::size_t k = 0; k < read.points.size(); k += 997) {
        EXPECT_EQ(read.points[k].x, static_cast<double>(k));
        EXPECT_EQ(read.points[k].y, static_cast<double>(k / 4) + 0.25 * static_cast<double>(k % 4));
      }
      EXPECT_EQ(read.points.back().x, kPerGroup - 1);
      EXPECT_EQ(read.points.back().y, (kPerGroup - 1) / 4 + 0.75);
    }
  }
  // Point 30000 of group b (line 3 * 30000 + 2) made to go back in x.
  const std::string line = "b,30000.0,7500.0e0\r\n";
  const std::size_t at = text.find("\n" + line);
  ASSERT_NE(at, std::string::npos);
  text.replace(at + 1, line.size(), "b,29000.0,7500.0e0\r\n");
  for (const int threads : kThreadCounts) {
    SCOPED_TRACE(threads);
    input::GroupedInput groups(streamOf(text).get(), options, input::Column{1, {}},
                               spline::platform::Resources(threads));
    try {
      (void)groups.read(1, options);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), 90002);
      EXPECT_EQ(std::string(error.what()),
                "group 'b': x = 29000 is not greater than x = 29999 on line 89999 (to sort the "
                "points by x, use --sort)");
    }
  }
}
