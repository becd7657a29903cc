/*
 * Turns enumerators into names and names back into values, from one table for each family. The
 * tables for methods and ends come from methodKinds() and endsKinds(), while those for
 * extrapolation and ties stand here. Listing names and searching by name walk a table, but going
 * from an enumerator to its entry uses the enumerator's integer as the index, so each table must
 * keep the order of its enum. methodOf and endsOf go a step further and call the entry's make to
 * build the value.
 */
#include "spline/names.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "spline/kinds.hpp"
#include "spline/methods.hpp"
#include "spline/rules.hpp"

namespace spline::detail {
namespace {

// Reordering these would make nameOf answer with another rule's name, while extrapolateNamed,
// which searches, would still be right. As the last of five, periodic needs the enumerator value
// 4.
constexpr std::array<ExtrapolateRule, 5> kRules{{
    {Extrapolate::refuse(), "refuse"},
    {Extrapolate::cubic(), "cubic"},
    {Extrapolate::linear(), "linear"},
    {Extrapolate::constant(), "constant"},
    {Extrapolate::periodic(), "periodic"},
}};

// The rules for ties, in the order of Ties.
struct TiesRule {
  Ties ties;
  std::string_view name;
};
constexpr std::array<TiesRule, 4> kTiesRules{{
    {Ties::refuse, "refuse"},
    {Ties::mean, "mean"},
    {Ties::first, "first"},
    {Ties::last, "last"},
}};

std::span<const TiesRule> tiesRules() { return kTiesRules; }

}  // namespace

std::span<const ExtrapolateRule> extrapolateRules() { return kRules; }

}  // namespace spline::detail

namespace spline {

std::vector<std::string_view> methodNames() {
  std::vector<std::string_view> names;
  for (const detail::MethodKind* kind : detail::methodKinds()) {
    names.push_back(kind->name);
  }
  return names;
}

std::vector<std::string_view> endsNames() {
  std::vector<std::string_view> names;
  for (const detail::EndsKind* kind : detail::endsKinds()) {
    names.push_back(kind->name);
  }
  return names;
}

std::vector<std::string_view> extrapolateNames() {
  std::vector<std::string_view> names;
  for (const detail::ExtrapolateRule& rule : detail::extrapolateRules()) {
    names.push_back(rule.name);
  }
  return names;
}

std::vector<std::string_view> tiesNames() {
  std::vector<std::string_view> names;
  for (const detail::TiesRule& rule : detail::tiesRules()) {
    names.push_back(rule.name);
  }
  return names;
}

std::string_view nameOf(Method::Kind kind) {
  return detail::methodKinds()[static_cast<std::size_t>(kind)]->name;
}

std::string_view nameOf(Ends::Kind kind) {
  return detail::endsKinds()[static_cast<std::size_t>(kind)]->name;
}

std::string_view nameOf(Extrapolate::Kind kind) {
  return detail::extrapolateRules()[static_cast<std::size_t>(kind)].name;
}

std::string_view nameOf(Ties ties) {
  return detail::tiesRules()[static_cast<std::size_t>(ties)].name;
}

// The match is exact, case included. Only the kind comes back, because building a Method can also
// need ends or slopes, which methodOf takes.
std::optional<Method::Kind> methodNamed(std::string_view name) {
  for (const detail::MethodKind* kind : detail::methodKinds()) {
    if (kind->name == name) {
      return kind->kind;
    }
  }
  return std::nullopt;
}

std::optional<Ends::Kind> endsNamed(std::string_view name) {
  for (const detail::EndsKind* kind : detail::endsKinds()) {
    if (kind->name == name) {
      return kind->kind;
    }
  }
  return std::nullopt;
}

std::optional<Extrapolate> extrapolateNamed(std::string_view name) {
  for (const detail::ExtrapolateRule& rule : detail::extrapolateRules()) {
    if (rule.name == name) {
      return rule.rule;
    }
  }
  return std::nullopt;
}

std::optional<Ties> tiesNamed(std::string_view name) {
  for (const detail::TiesRule& rule : detail::tiesRules()) {
    if (rule.name == name) {
      return rule.ties;
    }
  }
  return std::nullopt;
}

// Both extras go to whichever make is chosen, and it takes what it needs: spline uses ends, while
// previous and steffen ignore both.
Method methodOf(Method::Kind kind, const Ends& ends, std::span<const double> slopes) {
  return detail::methodKinds()[static_cast<std::size_t>(kind)]->make(ends, slopes);
}

Ends endsOf(Ends::Kind kind, std::span<const double> values) {
  const detail::EndsKind& record = *detail::endsKinds()[static_cast<std::size_t>(kind)];
  // Checked before make sees the values, so it receives exactly parameterCount of them: a kind
  // with 2 parameters given 1 value throws here.
  if (values.size() != static_cast<std::size_t>(record.parameterCount)) {
    throw std::invalid_argument("spline::endsOf: " + std::string(record.name) + " takes " +
                                std::to_string(record.parameterCount) + " values, got " +
                                std::to_string(values.size()));
  }
  return record.make(values);
}

}  // namespace spline
