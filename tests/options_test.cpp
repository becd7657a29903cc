// The command line's table of options, beyond what the command-line tests run: what a
// parsed command line holds, and refusals that a test of the program cannot give (an empty
// argument).

#include "options.hpp"

#include <gtest/gtest.h>

#include "platform/time_format.hpp"
#include "spline/names.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace {

// A refused command line leaves this helper as an exception, so a test that calls it directly
// fails with the refusal instead of comparing a half-filled result.
app::Options parse(const std::vector<const char*>& args) { return app::parseOptions(args); }

// Turns a refusal into its text so that a test can compare it. Just app::UsageError is caught; an
// exception of another type leaves the helper and fails the test that called it.
std::string refusal(const std::vector<const char*>& args) {
  try {
    (void)parse(args);
  } catch (const app::UsageError& error) {
    return error.what();
  }
  // Stands for success, so a test can also demand acceptance by comparing with this word, as is
  // done for the repeated --derivatives.
  return "accepted";
}

TEST(Options, ListsAddUpAndIgnoreBlanksAroundTheirItems) {
  // Both ways of giving a value are mixed on purpose: '--at' with the next argument adds 1 and 2,
  // then '--at=3' adds 3 to the same list. The tab and the blanks inside the --ends text must
  // vanish around the kind, the colon and both slopes.
  const app::Options options = parse({"--at", " 1 ,2", "--at=3", "--integral", "1 , 2",
                                      "--integral", "2,1", "--ends", " clamped : 0.5,\t-2 "});
  EXPECT_EQ(options.at, (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(options.integrals.size(), 2U);
  // The bounds 2,1 stay in the order given: a is 2 and b is 1, neither swapped nor refused for
  // running downwards.
  EXPECT_EQ(options.integrals[1].a, 2.0);
  EXPECT_EQ(options.integrals[1].b, 1.0);
  EXPECT_EQ(options.ends.kind(), spline::Ends::Kind::clamped);
  EXPECT_EQ(options.ends.startSlope(), 0.5);
  EXPECT_EQ(options.ends.endSlope(), -2.0);
}

// --help's entry of an option: from its line to the next option's.
std::string helpEntry(std::string_view option) {
  const std::string usage = app::usageText();
  const std::size_t start = usage.find("\n  " + std::string(option) + ' ');
  if (start == std::string::npos) {
    return "";
  }
  const std::size_t end = usage.find("\n  --", start + 1);
  return usage.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Every name of the library's tables is taken by its option and shown in --help's entry of
// it, so that a name added to a table cannot be missing from the program's face.
TEST(Options, EveryNameOfTheLibrarysTablesIsTakenAndInHelp) {
  const struct {
    const char* option;
    std::vector<std::string_view> names;
  } tables[] = {{"--method", spline::methodNames()},
                {"--ends", spline::endsNames()},
                {"--extrapolate", spline::extrapolateNames()},
                {"--ties", spline::tiesNames()}};
  for (const auto& table : tables) {
    const std::string entry = helpEntry(table.option);
    ASSERT_FALSE(entry.empty()) << table.option;
    ASSERT_FALSE(table.names.empty()) << table.option;
    for (const std::string_view name : table.names) {
      EXPECT_NE(entry.find(name), std::string::npos) << table.option << " " << name;
      if (name == "clamped" || name == "hermite") {
        continue;  // they take values (clamped:S0,SN) or a column (--slopes)
      }
      const std::string value(name);
      std::vector<const char*> args{table.option, value.c_str()};
      if (std::string_view(table.option) == "--extrapolate" && name == "periodic") {
        args.insert(args.end(), {"--ends", "periodic"});
      }
      args.push_back("points.txt");  // --ties is for the points of a FILE
      EXPECT_EQ(refusal(args), "accepted") << table.option << " " << name;
    }
  }
}

TEST(Options, EveryKindOfEndsIsTakenByItsName) {
  // Clamped ends carry their two slopes in the same argument, so that row reads 'clamped:1,2'
  // while the other kinds are bare names.
  const struct {
    const char* text;
    spline::Ends::Kind kind;
  } cases[] = {{"straight-last", spline::Ends::Kind::straightLast},
               {"natural", spline::Ends::Kind::natural},
               {"clamped:1,2", spline::Ends::Kind::clamped},
               {"not-a-knot", spline::Ends::Kind::notAKnot},
               {"periodic", spline::Ends::Kind::periodic}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse({"--ends", c.text}).ends.kind(), c.kind) << c.text;
  }
}

TEST(Options, RefusesEmptyFileNames) {
  EXPECT_EQ(refusal({""}), "the input file's name is empty");
  EXPECT_EQ(refusal({"--at-file", ""}), "--at-file: the file name is empty");
  EXPECT_EQ(refusal({"--at-file="}), "--at-file: the file name is empty");
}

TEST(Options, AnOptionWithOneValueIsGivenOnce) {
  EXPECT_EQ(refusal({"--ends", "natural", "--ends", "natural"}), "option '--ends' given twice");
  EXPECT_EQ(refusal({"--sections=input", "--sections", "input"}),
            "option '--sections' given twice");
  // This option takes no value, so a repetition cannot contradict itself and is accepted.
  EXPECT_EQ(refusal({"--derivatives", "--at", "1", "--derivatives"}), "accepted");
}

TEST(Options, EvenRowsAndTheFormat) {
  const app::Options options =
      parse({"--grid", "1000000000", "--every= 0.25 ", "--format", " json", "--derivatives"});
  // 1000000000 is the largest count allowed; 1000000001 is among the refusals below, so the two
  // together pin the border.
  EXPECT_EQ(options.grid, 1000000000);
  EXPECT_EQ(options.every, 0.25);
  EXPECT_EQ(options.format, app::ReportFormat::json);
  EXPECT_TRUE(options.hasEvaluation());
  EXPECT_EQ(parse({"--format=text"}).format, app::ReportFormat::text);
  // Naming the text format leaves the report as it is by default, while json counts as a change.
  EXPECT_FALSE(parse({"--format=text"}).changesReport());
  EXPECT_TRUE(parse({"--format=json"}).changesReport());
  // The sections printed by default: evaluation after interpolation, for even rows alone.
  EXPECT_EQ(parse({"--every", "2"}).printedSections(),
            (std::vector<app::Section>{app::Section::input, app::Section::coefficient,
                                       app::Section::interpolation, app::Section::evaluation}));
  // The row '-0' shows that the step must be above zero by value, since negative zero equals zero,
  // and 'JSON' shows that format names are matched with their case.
  const struct {
    std::vector<const char*> args;
    const char* reason;
  } refused[] = {
      {{"--grid", "1000000001"}, "--grid: '1000000001' is not a whole number from 2 to 1000000000"},
      {{"--grid", "-2"}, "--grid: '-2' is not a whole number from 2 to 1000000000"},
      {{"--grid="}, "--grid: '' is not a whole number from 2 to 1000000000"},
      {{"--every", "inf"}, "--every: the step is not a finite number: 'inf'"},
      {{"--every", "nan"}, "--every: the step is not a finite number: 'nan'"},
      {{"--every", "-0"}, "--every: the step '-0' is not above 0"},
      {{"--format", "JSON"}, "--format: unknown format 'JSON' (the formats are text and json)"},
      {{"--grid", "3", "--grid", "3"}, "option '--grid' given twice"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(refusal(c.args), c.reason) << c.args.front();
  }
}

// With --time every x of the command line is a date, wherever --time stands: the seconds
// by hand, 1970-01-02 being 86400 and 1970-01-01T00:01:00+01:00 being -3540.
TEST(Options, TimeMakesTheXOfEveryOptionADate) {
  // Since --time stands last, the dates before it can be turned into seconds only once the whole
  // command line is known. In the second date the offset is subtracted: 60 - 3600 = -3540.
  const app::Options options = parse({"--at", "1970-01-02, 1970-01-01T00:01:00+01:00", "--integral",
                                      "1970-01-01,1970-01-01T00:00:00.5", "--solve",
                                      "2.5@1969-12-31,1970-01-03", "f.csv", "--time"});
  EXPECT_TRUE(options.reading.time);
  EXPECT_EQ(options.at, (std::vector<double>{86400, -3540}));
  ASSERT_EQ(options.integrals.size(), 1U);
  EXPECT_EQ(options.integrals[0].a, 0.0);
  EXPECT_EQ(options.integrals[0].b, 0.5);
  ASSERT_EQ(options.solves.size(), 1U);
  EXPECT_EQ(options.solves[0].y, 2.5);  // y stays a number
  ASSERT_TRUE(options.solves[0].within.has_value());
  // Dates before 1970 count down from zero: 1969-12-31 is one day earlier, -86400, and 1970-01-03
  // is two days later, 2 * 86400 = 172800.
  EXPECT_EQ(options.solves[0].within->a, -86400.0);
  EXPECT_EQ(options.solves[0].within->b, 172800.0);
  EXPECT_EQ(refusal({"--time", "--integral", "1970-01-01,1", "f.csv"}),
            "--integral: a bound is not a date or time: '1' (the forms are " +
                std::string(spline::platform::kTimeForms) + ")");
  // Without it, a date is no number.
  EXPECT_EQ(refusal({"--at", "1970-01-02", "f.csv"}), "--at: x is not a number: '1970-01-02'");
}

TEST(Options, ColumnZeroIsTheRowAndMissingTextsAddUp) {
  // The blanks and the quotes around -999 are removed, and the second --missing adds to the list
  // instead of replacing it.
  const app::Options options =
      parse({"--columns", "0,3", "--missing", " \"-999\" ", "--missing=?", "f.csv"});
  ASSERT_TRUE(options.reading.columns.has_value());
  EXPECT_TRUE((*options.reading.columns)[0].isRowNumber());
  EXPECT_EQ((*options.reading.columns)[1].number, 3);
  EXPECT_EQ(options.reading.missing, (std::vector<std::string>{"-999", "?"}));
  // Zero means the row in the place of x alone; as the column of y it is refused like a wrong
  // field number.
  EXPECT_EQ(refusal({"--columns", "1,0", "f.csv"}),
            "--columns: '0' is not a field number (they count from 1)");
  EXPECT_EQ(refusal({"--columns", "0,1", "--time", "f.csv"}),
            "--columns 0,Y (the row as x) does not go with --time");
  EXPECT_EQ(refusal({"--missing", "\"\"", "f.csv"}),
            "--missing: the text is empty (an empty field is missing already)");
}

}  // namespace

// --band's level may be left out, then 0.95: the argument after --band is its level only
// when written as a number starts, so that a file or an option after it stays what it is.
TEST(Options, BandsLevelIsTheNextNumberOr95Percent) {
  const struct {
    std::vector<const char*> args;
    double level;
    const char* file;  // the input file, "" for none (standard input)
  } cases[] = {
      {{"--smooth", "gcv", "--band"}, 0.95, ""},
      {{"--smooth", "gcv", "--band", "data.txt"}, 0.95, "data.txt"},
      {{"--smooth", "gcv", "--band", "--at", "2"}, 0.95, ""},
      {{"--smooth", "gcv", "--band", "0.9", "data.txt"}, 0.9, "data.txt"},
      {{"--smooth", "gcv", "--band", ".5"}, 0.5, ""},
      {{"--smooth", "gcv", "--band=0.8", "data.txt"}, 0.8, "data.txt"},
  };
  for (const auto& c : cases) {
    const app::Options options = parse(c.args);
    ASSERT_TRUE(options.band.has_value()) << c.args.back();
    EXPECT_EQ(*options.band, c.level) << c.args.back();
    EXPECT_EQ(options.file.value_or(""), c.file) << c.args.back();
  }
  EXPECT_EQ(parse({"--smooth", "gcv", "--band", "--at", "2"}).at, std::vector<double>{2});
  // A number after it is the level, and refused as one when it is not between 0 and 1.
  EXPECT_EQ(refusal({"--smooth", "gcv", "--band", "-0.5", "data.txt"}),
            "--band: the level '-0.5' is not between 0 and 1");
  EXPECT_EQ(refusal({"--smooth", "gcv", "--band", "1.5"}),
            "--band: the level '1.5' is not between 0 and 1");
}
