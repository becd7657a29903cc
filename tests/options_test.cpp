// The command line's table of options, beyond what the command-line tests run: what a
// parsed command line holds, and refusals that a test of the program cannot give (an empty
// argument).

#include "options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

app::Options parse(const std::vector<const char*>& args) { return app::parseOptions(args); }

std::string refusal(const std::vector<const char*>& args) {
  try {
    (void)parse(args);
  } catch (const app::UsageError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(Options, ListsAddUpAndIgnoreBlanksAroundTheirItems) {
  const app::Options options = parse({"--at", " 1 ,2", "--at=3", "--integral", "1 , 2",
                                      "--integral", "2,1", "--ends", " clamped : 0.5,\t-2 "});
  EXPECT_EQ(options.at, (std::vector<double>{1, 2, 3}));
  ASSERT_EQ(options.integrals.size(), 2U);
  EXPECT_EQ(options.integrals[1].a, 2.0);
  EXPECT_EQ(options.integrals[1].b, 1.0);
  EXPECT_EQ(options.ends.kind(), spline::Ends::Kind::clamped);
  EXPECT_EQ(options.ends.startSlope(), 0.5);
  EXPECT_EQ(options.ends.endSlope(), -2.0);
}

TEST(Options, EveryKindOfEndsIsTakenByItsName) {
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
  EXPECT_EQ(refusal({"--derivatives", "--at", "1", "--derivatives"}), "accepted");
}

TEST(Options, EvenRowsAndTheFormat) {
  const app::Options options =
      parse({"--grid", "1000000000", "--every= 0.25 ", "--format", " json", "--derivatives"});
  EXPECT_EQ(options.grid, 1000000000);
  EXPECT_EQ(options.every, 0.25);
  EXPECT_EQ(options.format, app::ReportFormat::json);
  EXPECT_TRUE(options.hasEvaluation());
  EXPECT_EQ(parse({"--format=text"}).format, app::ReportFormat::text);
  EXPECT_FALSE(parse({"--format=text"}).changesReport());
  EXPECT_TRUE(parse({"--format=json"}).changesReport());
  // The sections printed by default: evaluation after interpolation, for even rows alone.
  EXPECT_EQ(parse({"--every", "2"}).printedSections(),
            (std::vector<app::Section>{app::Section::input, app::Section::coefficient,
                                       app::Section::interpolation, app::Section::evaluation}));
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

}  // namespace
