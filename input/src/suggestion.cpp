/*
 * Words suggestions as command-line options, and joins a reason's parts into one string through
 * whichever spelling function the caller passes.
 */
#include "input/suggestion.hpp"

namespace input {

std::string optionSpelling(const Suggestion& suggestion) {
  const auto& values = suggestion.values;
  switch (suggestion.option) {
    case Option::columns:
      // Values "2" and "5" give "--columns 2,5"; any other count gives the bare option.
      return values.size() == 2 ? "--columns " + values[0] + "," + values[1] : "--columns";
    case Option::decimalComma:
      return "--decimal-comma";
    case Option::sort:
      return "--sort";
    case Option::skipMissing:
      return "--skip-missing";
    case Option::missing:
      return "--missing";
    case Option::ties:
      return "--ties mean, first or last, or --smooth";
    case Option::header:
      // The size test comes first, so values[0] is not read when empty.
      return values.size() == 1 && values[0] == "no" ? "--no-header" : "--header";
    case Option::separator:
      return values.size() == 1 ? "--separator " + values[0] : "--separator";
  }
  return {};  // not reached: each option is worded above
}

std::string spelled(const Reason& reason, Spelling spelling) {
  std::string words;
  for (const ReasonPart& part : reason) {
    // A part holding a suggestion contributes only its spelling; its text is ignored.
    words += part.suggestion ? spelling(*part.suggestion) : part.text;
  }
  return words;
}

}  // namespace input
