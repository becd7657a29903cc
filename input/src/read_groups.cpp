#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chunk_reader.hpp"
#include "input/number.hpp"
#include "input/read_points.hpp"
#include "input/read_series.hpp"
#include "line_parser.hpp"
#include "platform/file_reading.hpp"
#include "platform/parallel.hpp"
#include "read_head.hpp"

namespace input {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// Below this many bytes, the lines are split on the calling thread alone.
constexpr std::size_t kMinBytesPerThread = std::size_t{1} << 20;
// A range's lines are kept as their offsets from its start, in 32 bits: ranges are cut at
// most this long, half of that, so that the end of the line a cut moves to stays within it.
constexpr std::size_t kMaxRangeBytes = std::size_t{1} << 31;

// Skipped lines: blank, or a comment (as the reader skips them).
bool isSkipped(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// The line at offset in text, without its LF (or CR LF); next, if given, becomes the offset
// of the line after it.
std::string_view lineFrom(std::string_view text, std::size_t offset, std::size_t* next = nullptr) {
  std::size_t end = text.find('\n', offset);
  end = end == std::string_view::npos ? text.size() : end;
  if (next != nullptr) {
    *next = end + 1;
  }
  std::string_view line = text.substr(offset, end - offset);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// The room a thread keeps for the text of a group from one group to the next, and the places
// of its lines: given back when it grows beyond kKeptTextBytes, so that one great group does
// not hold its room for the rest of the run.
constexpr std::size_t kKeptTextBytes = std::size_t{1} << 20;
struct GroupText {
  std::string text;
  std::vector<std::uint64_t> offsets;
};
class KeptText {
 public:
  KeptText() : kept_(room()) {
    kept_.text.clear();
    kept_.offsets.clear();
  }
  KeptText(const KeptText&) = delete;
  KeptText& operator=(const KeptText&) = delete;
  ~KeptText() {
    if (kept_.text.capacity() > kKeptTextBytes) {
      kept_ = GroupText{};
    }
  }
  GroupText& operator*() { return kept_; }

 private:
  static GroupText& room() {
    thread_local GroupText kept;
    return kept;
  }
  GroupText& kept_;
};

struct FileCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// The groups' names found so far, in the order found, each with its hash, and a table of
// their indices by hash: open, probed a slot after another, never more than half full. A
// name is looked up as it stands in the line, its hash computed once and compared before
// its text; the table holds no text of its own.
class NameIndex {
 public:
  struct Name {
    std::string_view text;
    std::size_t hash = 0;
  };
  static constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

  static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

  // The index of name (whose hash is hash), or kAbsent; slot becomes where it is or would go.
  [[nodiscard]] std::uint32_t find(std::string_view name, std::size_t hash,
                                   std::size_t& slot) const {
    if (slots_.empty()) {
      return kAbsent;
    }
    const std::size_t mask = slots_.size() - 1;
    for (slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t index = slots_[slot];
      if (index == kAbsent) {
        return kAbsent;
      }
      if (names_[index].hash == hash && names_[index].text == name) {
        return index;
      }
    }
  }
  // Adds name, not yet found, at slot (as find left it); returns its index.
  std::uint32_t add(std::string_view name, std::size_t hash, std::size_t slot) {
    const auto index = static_cast<std::uint32_t>(names_.size());
    names_.push_back({name, hash});
    if (2 * names_.size() > slots_.size()) {
      grow();
    } else {
      slots_[slot] = index;
    }
    return index;
  }
  // Makes room for count names without growing.
  void reserve(std::size_t count) {
    names_.reserve(count);
    if (2 * count > slots_.size()) {
      std::size_t size = 16;
      while (size < 2 * count) {
        size *= 2;
      }
      rebuild(size);
    }
  }
  [[nodiscard]] const std::vector<Name>& names() const { return names_; }

 private:
  void grow() { rebuild(std::max<std::size_t>(16, 2 * slots_.size())); }
  // Every name placed again in a table of size slots (a power of 2).
  void rebuild(std::size_t size) {
    slots_.assign(size, kAbsent);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      std::size_t slot = names_[i].hash & mask;
      while (slots_[slot] != kAbsent) {
        slot = (slot + 1) & mask;
      }
      slots_[slot] = static_cast<std::uint32_t>(i);
    }
  }

  std::vector<Name> names_;
  std::vector<std::uint32_t> slots_;
};

// Why a line of a range is refused: found first in its range, at offset.
struct LineFault {
  std::uint64_t offset = 0;
  enum class Kind { unsplit, noField, missing } kind = Kind::noField;
  std::size_t fields = 0;
  std::string value;
};

}  // namespace

InputHead readHead(std::FILE* stream, const ReadOptions& options) {
  return detail::readHeadOf(stream, options);
}

GroupedInput::GroupedInput(std::FILE* stream, const ReadOptions& options, const Column& group,
                           const spline::platform::Resources& resources) {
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
  headerLine_ = head.headerLine;
  // The whole input, as the reader takes it: a regular file read at once on the threads, each
  // its share, when its first bytes need nothing the chunk reader alone does; else through
  // that reader, in room for all of it when its size is known.
  if (!readWhole(stream, resources)) {
    if (const long here = std::ftell(stream); here >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
      const long size = std::ftell(stream);
      if (std::fseek(stream, here, SEEK_SET) != 0) {
        throw InputError(0, "cannot go back to the start of the input");
      }
      read_.reserve(size > here ? static_cast<std::size_t>(size - here) + 1 : 0);
    }
    detail::ChunkReader reader(stream, kChunkBytes);
    for (std::string_view chunk; reader.next(chunk);) {
      read_.append(chunk);
      if (!chunk.empty() && chunk.back() != '\n') {
        read_ += '\n';
      }
    }
    text_ = read_;
  }
  // The lines after the header (and the comments and blank lines before it).
  std::size_t first = 0;
  for (std::int64_t line = 1; line <= headerLine_ && first < text_.size(); ++line) {
    const std::size_t end = text_.find('\n', first);
    if (line == headerLine_) {
      header_ = std::string(lineFrom(text_, first)) + '\n';
    }
    first = end == std::string_view::npos ? text_.size() : end + 1;
  }
  // Ranges of whole lines, one a thread.
  const std::string_view text = text_;
  const spline::platform::Resources threads = resources.atMost(
      static_cast<int>(std::max<std::size_t>(1, (text.size() - first) / kMinBytesPerThread)));
  const auto count = std::max(static_cast<std::size_t>(threads.threads()),
                              (text.size() - first + kMaxRangeBytes - 1) / kMaxRangeBytes);
  std::vector<std::size_t> bounds{first};
  for (std::size_t i = 1; i < count; ++i) {
    std::size_t at = first + (text.size() - first) * i / count;
    at = std::max(at, bounds.back());
    const std::size_t newline = text.find('\n', at == 0 ? 0 : at - 1);
    bounds.push_back(newline == std::string_view::npos ? text.size() : newline + 1);
  }
  bounds.push_back(text.size());
  ranges_.resize(count);
  std::vector<NameIndex> found(count);  // each range's groups, in order
  std::vector<std::optional<LineFault>> faults(count);
  std::vector<std::deque<std::string>> owned(count);  // names unquoted from doubled quotes
  spline::platform::parallelFor(
      threads, {count, 1, threads}, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
          Range& range = ranges_[r];
          range.start = bounds[r];
          NameIndex& index = found[r];
          std::string unquotedName;
          for (std::size_t at = bounds[r]; at < bounds[r + 1];) {
            // Every line of the text ends with its LF.
            const std::size_t offset = at;
            const std::string_view line = lineFrom(text, offset, &at);
            if (isSkipped(line)) {
              continue;
            }
            detail::FieldCursor cursor(line, head.separator, options.time);
            detail::Field field;
            std::size_t fields = 0;
            bool has = false;
            while (cursor.next(field)) {
              if (fields++ == field_) {
                has = true;
                break;
              }
            }
            if (!has) {
              faults[r] = {offset,
                           cursor.fault() != detail::Fault::none ? LineFault::Kind::unsplit
                                                                 : LineFault::Kind::noField,
                           fields,
                           {}};
              break;
            }
            std::string_view name = field.text;
            if (field.quoted && name.find('"') != std::string_view::npos) {
              unquotedName = detail::unquoted(field);
              name = unquotedName;
            }
            if (detail::isMissing(name, options.missing)) {
              if (options.skipMissing) {
                continue;
              }
              faults[r] = {offset, LineFault::Kind::missing, 0, std::string(name)};
              break;
            }
            const std::size_t hash = NameIndex::hashOf(name);
            std::size_t slot = 0;
            std::uint32_t local = index.find(name, hash, slot);
            if (local == NameIndex::kAbsent) {
              // The name outlives the line: a name unquoted is kept apart.
              const std::string_view key =
                  name.data() == unquotedName.data() ? owned[r].emplace_back(name) : name;
              local = index.add(key, hash, slot);
              range.lines.emplace_back();
            }
            range.lines[local].push_back(static_cast<std::uint32_t>(offset - range.start));
          }
        }
      });
  for (std::size_t r = 0; r < count; ++r) {
    if (const std::optional<LineFault>& fault = faults[r]; fault.has_value()) {
      const std::int64_t line = lineAt(fault->offset);
      const std::string number = std::to_string(field_ + 1);
      switch (fault->kind) {
        case LineFault::Kind::unsplit:
          throw InputError(line, "the line cannot be split into its fields up to field " + number +
                                     ", the group's: a quote is not closed, or text follows a "
                                     "closing quote");
        case LineFault::Kind::noField:
          throw InputError(line, "the line has " + std::to_string(fault->fields) +
                                     (fault->fields == 1 ? " field" : " fields") +
                                     ", and no field " + number + " for its group (--group)");
        case LineFault::Kind::missing:
          throw InputError(line, "the group's field " + number + " is missing (" +
                                     quote(fault->value) +
                                     "); to leave such lines out, use --skip-missing");
      }
    }
  }
  // The groups of the whole, in the order of their first lines: range after range.
  // With one range, its groups are the whole's.
  NameIndex groups;
  if (count > 1) {
    std::size_t most = 0;  // groups found in the ranges, counting each once a range
    for (const NameIndex& names : found) {
      most += names.names().size();
    }
    groups.reserve(most);
  }
  for (std::size_t r = 0; r < count; ++r) {
    const std::vector<NameIndex::Name>& names = found[r].names();
    ranges_[r].local.assign(names_.size(), Range::kNone);
    for (std::size_t l = 0; l < names.size(); ++l) {
      auto whole = static_cast<std::uint32_t>(l);
      if (count > 1) {
        std::size_t slot = 0;
        whole = groups.find(names[l].text, names[l].hash, slot);
        if (whole == NameIndex::kAbsent) {
          whole = groups.add(names[l].text, names[l].hash, slot);
        }
      }
      if (whole == names_.size()) {
        names_.emplace_back(names[l].text);
      }
      if (ranges_[r].local.size() <= whole) {
        ranges_[r].local.resize(whole + 1, Range::kNone);
      }
      ranges_[r].local[whole] = static_cast<std::uint32_t>(l);
    }
  }
}

bool GroupedInput::readWhole(std::FILE* stream, const spline::platform::Resources& resources) {
  const long start = std::ftell(stream);
  const std::optional<std::uint64_t> size = spline::platform::regularFileSize(stream);
  if (stream == stdin || start < 0 || !size.has_value() ||
      *size < kMinBytesPerThread + static_cast<std::uint64_t>(start)) {
    return false;
  }
  const auto bytes = static_cast<std::size_t>(*size - static_cast<std::uint64_t>(start));
  std::string prefix(std::min<std::size_t>(bytes, 4096), '\0');
  const spline::platform::ReadResult got = spline::platform::readAt(
      stream, static_cast<std::uint64_t>(start), prefix.data(), prefix.size());
  if (got.error != 0 || got.bytes < prefix.size() || detail::needsChunkReader(prefix)) {
    return false;
  }
  // Room for an LF after the last line, should it lack one.
  whole_ = spline::platform::AlignedChars(bytes + 1);
  const spline::platform::Split split(bytes, kMinBytesPerThread, resources);
  std::vector<spline::platform::ReadResult> reads(split.parts);
  spline::platform::parallelFor(
      resources, split, [&](std::size_t part, std::size_t begin, std::size_t end) {
        spline::platform::prefault(whole_.data() + begin, end - begin);
        reads[part] = spline::platform::readAt(stream, static_cast<std::uint64_t>(start) + begin,
                                               whole_.data() + begin, end - begin);
        if (reads[part].error == 0 && reads[part].bytes < end - begin) {
          reads[part].error = EIO;  // the file shrank while it was read
        }
      });
  for (const spline::platform::ReadResult& read : reads) {
    if (read.error != 0) {
      throw InputError(0, std::strerror(read.error));
    }
  }
  std::size_t length = bytes;
  if (whole_.data()[length - 1] != '\n') {
    whole_.data()[length++] = '\n';
  }
  text_ = std::string_view(whole_.data(), length);
  if (text_.starts_with(detail::kByteOrderMark)) {
    text_.remove_prefix(detail::kByteOrderMark.size());
  }
  return true;
}

std::int64_t GroupedInput::lineAt(std::uint64_t offset) const {
  const auto end = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset, text_.size()));
  return std::count(text_.begin(), text_.begin() + end, '\n') + 1;
}

SeriesPoints GroupedInput::read(std::size_t group, const ReadOptions& options) const {
  // The group's lines gathered: the header, then each range's lines in order, in room each
  // thread keeps from one group to the next.
  KeptText kept;
  std::string& text = (*kept).text;
  std::vector<std::uint64_t>& offsets = (*kept).offsets;  // of each line after the header
  text = header_;
  for (const Range& range : ranges_) {
    if (group < range.local.size() && range.local[group] != Range::kNone) {
      for (const std::uint32_t place : range.lines[range.local[group]]) {
        const std::uint64_t offset = range.start + place;
        text.append(lineFrom(text_, offset));
        text += '\n';
        offsets.push_back(offset);
      }
    }
  }
  const bool header = headerLine_ > 0;
  ReadOptions own = options;
  own.header = header;
  own.part.name = "group " + quote(names_[group]);
  own.part.lineNumber = [&](std::int64_t line) {
    if (header && line == 1) {
      return headerLine_;
    }
    const auto index = static_cast<std::size_t>(line - (header ? 2 : 1));
    return index < offsets.size() ? lineAt(offsets[index]) : line;
  };
  const std::unique_ptr<std::FILE, FileCloser> stream(fmemopen(text.data(), text.size(), "rb"));
  if (!stream) {
    throw std::bad_alloc();
  }
  SeriesPoints read;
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
  // The reader makes room for as many points as the text could hold, far more than a group's
  // lines give; room a small block leaves unfilled is still the heap's, held as long as the
  // points are, for every group at once.
  read.points.shrink_to_fit();
  read.slopes.shrink_to_fit();
  read.weights.shrink_to_fit();
  return read;
}

void GroupedInput::release(std::size_t group) {
  for (Range& range : ranges_) {
    if (group < range.local.size() && range.local[group] != Range::kNone) {
      std::vector<std::uint32_t>().swap(range.lines[range.local[group]]);
    }
  }
}

}  // namespace input
