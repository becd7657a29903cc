#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "chunk_reader.hpp"
#include "input/number.hpp"
#include "input/read_points.hpp"
#include "input/read_series.hpp"
#include "line_parser.hpp"
#include "read_head.hpp"

namespace input {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

// Skipped lines: blank, or a comment (as the reader skips them).
bool isSkipped(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

std::string_view takeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

}  // namespace

InputHead readHead(std::FILE* stream, const ReadOptions& options) {
  return detail::readHeadOf(stream, options);
}

GroupedInput::GroupedInput(std::FILE* stream, const ReadOptions& options, const Column& group) {
  const long start = std::ftell(stream);
  const detail::Head head = detail::readHeadOf(stream, options);
  if (start < 0 || std::fseek(stream, start, SEEK_SET) != 0) {
    throw InputError(0, "cannot go back to the start of the input");
  }
  if (group.number > 0) {
    field_ = static_cast<std::size_t>(group.number - 1);
  } else {
    std::optional<std::size_t> found;
    for (std::size_t f = 0; f < head.names.size(); ++f) {
      if (head.names[f] == group.name) {
        found = f + head.firstNamed;
      }
    }
    if (!found.has_value()) {
      throw InputError(head.headerLine, "the header has no column " + quote(group.name) +
                                            " for the groups (--group)");
    }
    field_ = *found;
  }
  header_ = head.headerLine > 0;
  std::string header;
  std::unordered_map<std::string, std::size_t> index;
  detail::ChunkReader reader(stream, kChunkBytes);
  std::int64_t lineNumber = 0;
  std::string name;
  for (std::string_view text; reader.next(text);) {
    while (!text.empty()) {
      const std::string_view line = takeLine(text);
      ++lineNumber;
      if (isSkipped(line)) {
        continue;
      }
      if (lineNumber == head.headerLine) {
        header = std::string(line) + '\n';
        continue;
      }
      detail::FieldCursor cursor(line, head.separator, options.time);
      detail::Field field;
      std::size_t count = 0;
      bool found = false;
      while (cursor.next(field)) {
        if (count++ == field_) {
          found = true;
          break;
        }
      }
      if (!found) {
        if (cursor.fault() != detail::Fault::none) {
          throw InputError(lineNumber, "the line cannot be split into its fields up to field " +
                                           std::to_string(field_ + 1) +
                                           ", the group's: a quote is not closed, or text follows "
                                           "a closing quote");
        }
        throw InputError(lineNumber, "the line has " + std::to_string(count) +
                                         (count == 1 ? " field" : " fields") + ", and no field " +
                                         std::to_string(field_ + 1) + " for its group (--group)");
      }
      name = detail::unquoted(field);
      if (detail::isMissing(name, options.missing)) {
        if (options.skipMissing) {
          continue;
        }
        throw InputError(lineNumber, "the group's field " + std::to_string(field_ + 1) +
                                         " is missing (" + quote(name) +
                                         "); to leave such lines out, use --skip-missing");
      }
      const auto [at, added] = index.try_emplace(name, groups_.size());
      if (added) {
        groups_.push_back({name, header, {}});
        if (!header.empty()) {
          groups_.back().lines.push_back(head.headerLine);
        }
      }
      Group& into = groups_[at->second];
      into.text.append(line);
      into.text += '\n';
      into.lines.push_back(lineNumber);
    }
  }
}

SeriesPoints GroupedInput::read(std::size_t group, const ReadOptions& options) {
  Group& from = groups_[group];
  ReadOptions own = options;
  own.part = {from.lines, "group " + quote(from.name)};
  own.header = header_;
  SeriesPoints read;
  {
    const std::unique_ptr<std::FILE, FileCloser> stream(
        fmemopen(from.text.data(), from.text.size(), "rb"));
    if (!stream) {
      throw std::bad_alloc();
    }
    if (options.slopes.has_value()) {
      PointsWithSlopes with = readPointsWithSlopes(stream.get(), own);
      read.points = std::move(with.points);
      read.slopes = std::move(with.slopes);
    } else if (options.weights.has_value()) {
      PointsWithWeights with = readPointsWithWeights(stream.get(), own);
      read.points = std::move(with.points);
      read.weights = std::move(with.weights);
    } else {
      read.points = readPoints(stream.get(), own);
    }
  }
  from.text = std::string();
  from.lines = std::vector<std::int64_t>();
  return read;
}

}  // namespace input
