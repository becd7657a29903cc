#include "input/read_points.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/number.hpp"
#include "same_bits.hpp"

namespace {

using spline::Point;

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream holding text, read from its start.
File streamOf(std::string_view text) {
  File file(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  return file;
}

std::vector<Point> read(std::string_view text) {
  return input::readPoints(streamOf(text).get(), 4);
}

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
    ASSERT_EQ(points.size(), c.points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_TRUE(sameBits(points[i].x, c.points[i].x)) << "x of point " << i;
      EXPECT_TRUE(sameBits(points[i].y, c.points[i].y)) << "y of point " << i;
    }
  }
}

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
    {"1,2\n\n# c\n1,4\n", 4, "x = 1 is not greater than x = 1 on line 1"},
    {"1,nan\n", 1,
     "y is not a finite number: 'nan' (to leave out lines with missing values, use --skip-missing)"},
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
    {std::string_view("1,2\n3,4\0\n", 9), 2, "y is not a number: '4\\x00'"},
    {"1,\xff\xfe\n", 1, "y is not a number: '\\xff\\xfe'"},
    {"1,abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\n", 1,
     "y is not a number: 'abcdefghijklmnopqrstuvwxyzabcdefghijklmn'..."},
    {"1,2\n3,4\n5,6\n", 0, "needs at least 4 points, found 3"},
    {"x,y\n", 0, "needs at least 4 points, found 0"},
    {"", 0, "needs at least 4 points, found 0"},
};

TEST(ReadPoints, RefusedInputsGiveTheirLineAndReason) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(std::string(c.text));
    try {
      read(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

// An input large enough to be read in several chunks and parsed in several pieces at once:
// point i is (i, i * 0.5), one per line, after a header.
std::string manyPoints(int count) {
  std::string text = "x,y\n";
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i) + "," + std::to_string(i * 0.5) + "\n";
  }
  return text;
}

TEST(ReadPoints, LargeInputsKeepEveryPointInOrder) {
  constexpr int kCount = 400000;  // several MiB: more than one chunk
  const std::vector<Point> points = read(manyPoints(kCount));
  ASSERT_EQ(points.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(points[static_cast<std::size_t>(i)].x, i);
    ASSERT_EQ(points[static_cast<std::size_t>(i)].y, i * 0.5);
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
      {300001, "300000,1", "x = 300000 is not greater than x = 300000 on line 300002"},
      {250000, "x,y", "x is not a number: 'x'"},  // a second header is no header
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.replacement);
    const std::string line = std::to_string(fault.point) + "," + std::to_string(fault.point * 0.5);
    std::string text = good;
    text.replace(text.find("\n" + line + "\n") + 1, line.size(), fault.replacement);
    // A later fault of another kind must not hide it.
    text.replace(text.rfind("\n399999,"), 1, "\n1e999\n");
    try {
      read(text);
      ADD_FAILURE() << "accepted";
    } catch (const input::InputError& error) {
      EXPECT_EQ(error.line(), fault.point + 2);
      EXPECT_EQ(std::string(error.what()), fault.reason);
    }
  }
}

TEST(ReadPoints, AHeaderMayFollowALongRunOfComments) {
  // More comment lines than one piece of the input holds, then the header.
  std::string text;
  while (text.size() < (std::size_t{3} << 20)) {
    text += "# a comment that takes up some room in the first piece of the input\n";
  }
  text += "x,y\n1,2\n3,4\n5,6\n7,8\n";
  EXPECT_EQ(read(text).size(), 4U);
}

TEST(ReadPoints, ALineLongerThanTheBufferIsReadWhole) {
  const std::string blanks(std::size_t{40} << 20, ' ');
  const std::vector<Point> points = read("1," + blanks + "2\n3,4\n5,6\n7,8\n");
  ASSERT_EQ(points.size(), 4U);
  EXPECT_EQ(points[0].y, 2.0);
}

TEST(ReadValues, ValuesComeInTheirOrderAndRefusalsNameTheLine) {
  const auto none = [](double) { return std::string(); };
  const std::vector<double> values =
      input::readValues(streamOf("\xEF\xBB\xBF# x\n3\r\n\n1.5\n-2e0").get(), none);
  EXPECT_EQ(values, (std::vector<double>{3, 1.5, -2}));

  const auto aboveTwo = [](double x) { return x > 2 ? "too large" : std::string(); };
  try {
    input::readValues(streamOf("1\n2\n\n3\n").get(), aboveTwo);
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 4);
    EXPECT_STREQ(error.what(), "too large");
  }
}

TEST(ReadPoints, AStreamThatCannotBeReadIsRefused) {
  File file(std::tmpfile());
  std::FILE* const writeOnly = std::freopen(nullptr, "w", file.get());
  ASSERT_NE(writeOnly, nullptr);
  (void)file.release();
  const File owner(writeOnly);
  try {
    input::readPoints(writeOnly, 4);
    ADD_FAILURE() << "accepted";
  } catch (const input::InputError& error) {
    EXPECT_EQ(error.line(), 0);
    EXPECT_STREQ(error.what(), "Bad file descriptor");
  }
}

}  // namespace
