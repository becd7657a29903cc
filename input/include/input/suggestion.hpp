#pragma once

// What a refusal of the input suggests, apart from its words, so that each face of the reader
// (the program's options, Python's arguments) can word it in its own terms.

#include <optional>
#include <string>
#include <vector>

namespace input {

// What a refusal suggests the caller give the reader.
enum class Option {
  columns,       // the fields of x and y: values the two suggested, or none for the option itself
  decimalComma,  // numbers with decimal commas
  sort,          // sort the points by x
  skipMissing,   // leave out the lines with a missing value
  missing,       // the texts given as marking a missing value
  ties,          // take points of equal x, and merge them (or smooth them)
  header,        // values "yes" or "no": the first line is the header, or a line of points
  separator,     // values the separator's name: comma, semicolon, tab or blanks
};

struct Suggestion {
  Option option = Option::columns;
  std::vector<std::string> values;
};

// A refusal's reason as the reader gives it: texts and suggestions in turn, each part one of
// the two (a part with a suggestion has no text).
struct ReasonPart {
  std::string text;
  std::optional<Suggestion> suggestion;
};
using Reason = std::vector<ReasonPart>;

// How a face words a suggestion.
using Spelling = std::string (*)(const Suggestion&);

// The program's words for a suggestion, its options: "--columns temperature,pressure",
// "--header", "--separator tab", "--ties mean, first or last, or --smooth".
std::string optionSpelling(const Suggestion& suggestion);

// The reason in words, its suggestions worded by spelling.
std::string spelled(const Reason& reason, Spelling spelling);

}  // namespace input
