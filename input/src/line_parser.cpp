#include "line_parser.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace input::detail {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(),
                                                  [](char a, char b) { return lower(a) == b; });
}

char separatorChar(Separator separator) {
  switch (separator) {
    case Separator::comma:
      return ',';
    case Separator::semicolon:
      return ';';
    case Separator::tabs:
      return '\t';
    case Separator::none:
    case Separator::blanks:
      break;
  }
  return '\0';
}

// Whether a number that from_chars reads from here on is one that readNumber takes as
// from_chars reads it: it starts with a digit or a point, after a minus sign at most (no
// "inf" or "nan", which from_chars reads too, and no plus, which it refuses).
bool startsPlainNumber(const char* first, const char* end) {
  first += first < end && *first == '-' ? 1 : 0;
  return first < end && ((*first >= '0' && *first <= '9') || *first == '.');
}

}  // namespace

bool isPlainCommaFormat(const RowFormat& format) {
  return !format.decimalComma && !format.semicolons && format.exact && format.valueCount == 2 &&
         (!format.fixedSeparator || format.separator == Separator::comma) &&
         format.fields[0] == 0 && format.fields[1] == 1 && !format.notNegative[0] &&
         !format.notNegative[1] && !format.aboveZero[0] && !format.aboveZero[1] && !format.timeX &&
         !format.rowAsX && format.missing.empty();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// YYYY-MM-DD, by its shape alone.
bool isDate(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-dd";
  return text.size() == kShape.size() &&
         std::equal(text.begin(), text.end(), kShape.begin(),
                    [](char c, char shape) { return shape == 'd' ? isDigit(c) : c == shape; });
}

// HH:MM first, by its shape alone.
bool startsWithTimeOfDay(std::string_view text) {
  return text.size() >= 5 && isDigit(text[0]) && isDigit(text[1]) && text[2] == ':' &&
         isDigit(text[3]) && isDigit(text[4]);
}

bool parsePlainLine(std::string_view& text, Values& values, LineResult& result) {
  // Why this is parseRow's reading: from_chars stops at the first character that cannot go
  // on the number, and a comma never can, so x ends at the line's first comma and its text
  // is the first field; y must then reach the line's end, so its text is the second field.
  // Each number is taken only where readNumber's first step would take it (a text that
  // starts as startsPlainNumber says and that from_chars reads in full, in range), and
  // that step returns from_chars' value. Such a line is no comment and not blank, holds no
  // quote, blank or semicolon, and so is the usual line of parseRow, with the same fields.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  double x = 0.0;
  double y = 0.0;
  if (!startsPlainNumber(begin, end)) {
    return false;
  }
  const auto [xEnd, xError] = std::from_chars(begin, end, x);
  if (xError != std::errc() || xEnd == end || *xEnd != ',' || !startsPlainNumber(xEnd + 1, end)) {
    return false;
  }
  const auto [yEnd, yError] = std::from_chars(xEnd + 1, end, y);
  if (yError != std::errc()) {
    return false;
  }
  // The line's end: LF, CR LF (takeLine drops the CR), or the end of the text.
  const char* lineEnd = yEnd;
  lineEnd += lineEnd < end && *lineEnd == '\r' ? 1 : 0;
  if (lineEnd < end && *lineEnd != '\n') {
    return false;
  }
  const auto comma = static_cast<std::size_t>(xEnd - begin);
  result.fault = Fault::none;
  result.skipped = false;
  result.fields[0] = Field{.text = text.substr(0, comma), .position = 0, .quoted = false};
  result.fields[1] =
      Field{.text = text.substr(comma + 1, static_cast<std::size_t>(yEnd - xEnd - 1)),
            .position = comma + 1,
            .quoted = false};
  result.count = 2;
  values[0] = x;
  values[1] = y;
  text.remove_prefix(static_cast<std::size_t>(lineEnd - begin) + (lineEnd < end ? 1 : 0));
  return true;
}

Separator separatorOf(std::string_view line, bool decimalComma) {
  // The usual line, without quotes, in one pass; a line with quotes in the pass below.
  // Each flag an or of comparisons, with no branch, so that the loop can be vectorised.
  unsigned semicolon = 0;
  unsigned comma = 0;
  unsigned quote = 0;
  for (const char c : line) {
    semicolon |= static_cast<unsigned>(c == ';');
    comma |= static_cast<unsigned>(c == ',');
    quote |= static_cast<unsigned>(c == '"');
  }
  if (quote == 0) {
    if (semicolon != 0) {
      return Separator::semicolon;
    }
    if (comma != 0 && !decimalComma) {
      return Separator::comma;
    }
    const auto notBlank = [](char c) { return !isBlank(c); };
    const auto first = std::find_if(line.begin(), line.end(), notBlank);
    const auto last = std::find_if(line.rbegin(), line.rend(), notBlank).base();
    return first < last && std::any_of(first, last, isBlank) ? Separator::blanks : Separator::none;
  }
  bool separated = false;  // by a comma outside quotes
  bool inQuotes = false;
  bool fieldStart = true;  // a quote here opens a quoted field; elsewhere it is a character
  bool content = false;    // a field has begun
  bool gap = false;        // blanks after it
  bool blanksBetween = false;
  for (const char c : line) {
    if (inQuotes) {
      inQuotes = c != '"';
      continue;
    }
    if (c == ';') {
      return Separator::semicolon;
    }
    if (isBlank(c)) {
      gap = content;
      fieldStart = true;
      continue;
    }
    const bool separates = c == ',' && !decimalComma;
    separated = separated || separates;
    inQuotes = c == '"' && fieldStart;
    fieldStart = separates;
    blanksBetween = blanksBetween || gap;
    content = true;
    gap = false;
  }
  if (separated) {
    return Separator::comma;
  }
  return blanksBetween ? Separator::blanks : Separator::none;
}

bool hasTabBetweenFields(std::string_view line) {
  // Quotes as separatorOf sees them: a quote that starts a field opens it.
  bool inQuotes = false;
  bool fieldStart = true;
  bool content = false;  // a field has begun
  bool tab = false;      // a tab since the last character of a field
  for (const char c : line) {
    if (inQuotes) {
      inQuotes = c != '"';
      continue;
    }
    if (isBlank(c)) {
      tab = tab || c == '\t';
      fieldStart = true;
      continue;
    }
    if (content && tab) {
      return true;
    }
    tab = false;
    inQuotes = c == '"' && fieldStart;
    fieldStart = c == ',' || c == ';';
    content = true;
  }
  return false;
}

namespace {

// Whether a word may be a group of thousands after a space, as "000" or "000,5" in
// "1 000,5": three digits, then the end or the decimal sign.
bool isThousands(std::string_view word, bool decimalComma) {
  return word.size() >= 3 && isDigit(word[0]) && isDigit(word[1]) && isDigit(word[2]) &&
         (word.size() == 3 || word[3] == (decimalComma ? ',' : '.'));
}

// Whether a word may be the first of a number with its thousands apart: a sign at most, then
// one to three digits.
bool startsThousands(std::string_view word) {
  word.remove_prefix(!word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0);
  return !word.empty() && word.size() <= 3 && std::all_of(word.begin(), word.end(), isDigit);
}

// Whether a text has the form of a number (input/number.hpp), with point for its decimal
// sign: whatever its range, by its characters alone, in one pass.
bool hasNumberForm(std::string_view text, char point) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < n && isDigit(text[i])) {
      ++i;
    }
    return i - start;
  };
  const auto sign = [&] {
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
  };
  sign();
  std::size_t mantissa = digits();
  if (i < n && text[i] == point) {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) {
    return false;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    sign();
    if (digits() == 0) {
      return false;
    }
  }
  return i == n;
}

// What the words of a field at tabs, between blanks, are.
struct Words {
  bool text = false;     // two or more, and text (spaces are part of it)
  bool numbers = false;  // two or more, all numbers (blanks separate them)
};

Words wordsOf(const Field& field, bool decimalComma, bool joinDateAndTime) {
  if (field.quoted || field.text.find(' ') == std::string_view::npos) {
    return {};  // one field at blanks too
  }
  FieldCursor words(field.text, Separator::blanks, joinDateAndTime);
  std::size_t count = 0;
  bool numbers = true;
  bool thousands = true;  // the words may be one number with its thousands apart
  // Once a word is no number, the field is text: two words settle it.
  for (Field word; (numbers || count < 2) && words.next(word); ++count) {
    numbers = numbers && !word.quoted && hasNumberForm(word.text, decimalComma ? ',' : '.');
    thousands = thousands &&
                (count == 0 ? startsThousands(word.text) : isThousands(word.text, decimalComma));
  }
  if (words.fault() != Fault::none) {
    return {.text = true};
  }
  // Numbers that may be one number ("1 000,5") are both: either reading may be meant.
  return {.text = count > 1 && (!numbers || thousands), .numbers = count > 1 && numbers};
}

// Whether a field's text may start with a number: a digit, a sign or a point first.
bool mayStartNumber(std::string_view text) {
  return !text.empty() && (isDigit(text[0]) || text[0] == '-' || text[0] == '+' || text[0] == '.');
}

}  // namespace

BlanksSeen blanksInTabFields(std::string_view line, std::size_t fieldCount, bool decimalComma,
                             bool joinDateAndTime) {
  BlanksSeen seen;
  FieldCursor fields(line, Separator::tabs);
  Field field;
  for (std::size_t f = 0; (fieldCount == 0 || f < fieldCount) && fields.next(field); ++f) {
    const Words words = wordsOf(field, decimalComma, joinDateAndTime);
    seen.text = words.text ? std::min(seen.text, field.position) : seen.text;
    seen.numbers = words.numbers ? std::min(seen.numbers, field.position) : seen.numbers;
  }
  return seen;
}

bool tabsFindFields(std::string_view line, std::span<const std::size_t> fields, bool decimalComma,
                    bool joinDateAndTime) {
  FieldCursor cursor(line, Separator::tabs);
  Field field;
  std::size_t count = 0;
  for (; cursor.next(field); ++count) {
    if (std::find(fields.begin(), fields.end(), count) != fields.end() &&
        wordsOf(field, decimalComma, joinDateAndTime).numbers) {
      return false;
    }
  }
  return std::all_of(fields.begin(), fields.end(), [count](std::size_t f) { return f < count; });
}

FieldCursor::FieldCursor(std::string_view line, Separator separator, bool joinDateAndTime)
    : line_(line), separator_(separatorChar(separator)), joinDateAndTime_(joinDateAndTime) {}

bool FieldCursor::next(Field& field) {
  if (done_) {
    return false;
  }
  const std::size_t n = line_.size();
  std::size_t i = position_;
  while (i < n && isPad(line_[i])) {
    ++i;
  }
  if (separator_ == '\0' && i == n) {
    done_ = true;
    return false;
  }
  field.position = i;
  if (i < n && line_[i] == '"') {
    std::size_t j = i + 1;
    for (;;) {
      const std::size_t quote = line_.find('"', j);
      if (quote == std::string_view::npos) {
        fault_ = Fault::unclosedQuote;
        faultPosition_ = i;
        done_ = true;
        return false;
      }
      if (quote + 1 < n && line_[quote + 1] == '"') {
        j = quote + 2;  // a doubled quote, inside the field
        continue;
      }
      field.text = line_.substr(i + 1, quote - i - 1);
      field.quoted = true;
      j = quote + 1;
      break;
    }
    // After the closing quote: blanks, then a separator or the end of the line.
    std::size_t k = j;
    while (k < n && isPad(line_[k])) {
      ++k;
    }
    if (k == n) {
      done_ = true;
      return true;
    }
    if (separator_ != '\0' ? line_[k] == separator_ : k > j) {
      position_ = separator_ != '\0' ? k + 1 : k;
      return true;
    }
    fault_ = Fault::textAfterQuote;
    faultPosition_ = j;
    done_ = true;
    return false;
  }
  field.quoted = false;
  if (separator_ == '\0') {
    std::size_t end = i;
    while (end < n && !isBlank(line_[end])) {
      ++end;
    }
    if (joinDateAndTime_ && isDate(line_.substr(i, end - i)) && end + 1 < n && line_[end] == ' ' &&
        startsWithTimeOfDay(line_.substr(end + 1))) {
      for (++end; end < n && !isBlank(line_[end]);) {
        ++end;
      }
    }
    field.text = line_.substr(i, end - i);
    position_ = end;
    return true;
  }
  // A loop rather than a search: fields are short, and a call costs more than they take.
  std::size_t end = i;
  while (end < n && line_[end] != separator_) {
    ++end;
  }
  std::size_t last = end;
  while (last > i && isPad(line_[last - 1])) {
    --last;
  }
  field.text = line_.substr(i, last - i);
  done_ = end == n;
  position_ = end + 1;
  return true;
}

std::string unquoted(const Field& field) {
  if (!field.quoted) {
    return std::string(field.text);
  }
  // Inside a quoted field every quote is one of a pair: keep the first of each.
  std::string text;
  text.reserve(field.text.size());
  const std::size_t n = field.text.size();
  for (std::size_t i = 0; i < n; ++i) {
    text += field.text[i];
    if (field.text[i] == '"' && i + 1 < n && field.text[i + 1] == '"') {
      ++i;
    }
  }
  return text;
}

bool isMissing(std::string_view text, std::span<const std::string> more) {
  if (text.empty()) {
    return true;
  }
  for (const std::string& word : more) {
    if (text == word) {
      return true;
    }
  }
  if (text.size() > 4 || lower(text.front()) != 'n') {
    return false;  // the usual field, at once: every word below is so short, with an n first
  }
  return equalsIgnoringCase(text, "na") || equalsIgnoringCase(text, "n/a") ||
         equalsIgnoringCase(text, "nan") || equalsIgnoringCase(text, "null");
}

spline::platform::Time joinedTime(std::string_view first, std::string_view second,
                                  std::string_view pattern) {
  if (pattern.empty()) {
    return spline::platform::parseJoinedTime(first, second);
  }
  return spline::platform::parseTimeOfPattern(joinedText(first, second), pattern);
}

std::string joinedText(std::string_view first, std::string_view second) {
  std::string text(first);
  text += ' ';
  text += second;
  return text;
}

namespace {

// The values of the fields that result holds, read in the format, into values; the first
// wrong one sets result's fault.
void readFieldValues(const RowFormat& format, Values& values, LineResult& result) {
  const std::size_t valueCount = std::min(format.valueCount, result.fields.size());
  const std::size_t firstRead = format.rowAsX ? 1 : 0;
  // In the values' order, the first that is wrong; a missing one, when such lines are left
  // out, only after every other has been read, so that a bad number (or one negative
  // where it must not be) is never skipped.
  constexpr std::size_t kNone = kMaxValues;
  std::size_t notAbove = kNone;  // the first value not above 0 where it must be
  for (std::size_t v = firstRead; v < valueCount; ++v) {
    const std::string_view text = result.fields[v].text;
    const bool joined = v == 0 && format.joinedField != RowFormat::kNoField;
    if (isMissing(text, format.missing) ||
        (joined && isMissing(result.joined.text, format.missing))) {
      if (format.skipMissing) {
        result.skipped = true;
        continue;
      }
      result.fault = Fault::missingValue;
      result.value = v;
      return;
    }
    if (v == 0 && format.timeX) {
      const spline::platform::Time time =
          joined ? joinedTime(text, result.joined.text, format.timePattern)
          : format.timePattern.empty()
              ? spline::platform::parseTime(text)
              : spline::platform::parseTimeOfPattern(text, format.timePattern);
      if (time.status != spline::platform::TimeStatus::ok) {
        result.fault = Fault::badTime;
        result.value = v;
        result.timeStatus = time.status;
        return;
      }
      values[v] = time.seconds;
      continue;
    }
    const Number number = format.decimalComma ? readNumberWithDecimalComma(text) : readNumber(text);
    if (number.status != NumberStatus::ok) {
      result.fault = Fault::badNumber;
      result.value = v;
      result.status = number.status;
      return;
    }
    if (format.notNegative[v] && number.value < 0.0) {
      result.fault = Fault::negative;
      result.value = v;
      return;
    }
    if (format.aboveZero[v] && !(number.value > 0.0) && notAbove == kNone) {
      notAbove = v;  // refused below, unless a missing value leaves the line out
    }
    values[v] = number.value;
  }
  if (notAbove != kNone && !result.skipped) {
    result.fault = Fault::notAboveZero;
    result.value = notAbove;
  }
}

}  // namespace

void parseRow(std::string_view line, const RowFormat& format, Values& values, LineResult& result) {
  result.fault = Fault::none;
  result.skipped = false;
  const std::size_t valueCount = std::min(format.valueCount, result.fields.size());
  // The usual line first: two numbers around a comma. A text that readNumber takes in full
  // holds only the characters of a number (digits, point, signs, e), so such a line has one
  // comma and no blank, quote or semicolon, and the fields below are those that the general
  // path finds, with the same numbers. Any other line is read again by the general path.
  if (const std::size_t comma = line.find(',');
      comma != std::string_view::npos && isPlainCommaFormat(format)) {
    const std::string_view first = line.substr(0, comma);
    const std::string_view second = line.substr(comma + 1);
    const Number x = readNumber(first);
    const Number y = x.status == NumberStatus::ok ? readNumber(second) : Number{};
    if (x.status == NumberStatus::ok && y.status == NumberStatus::ok) {
      result.fields[0] = Field{.text = first, .position = 0, .quoted = false};
      result.fields[1] = Field{.text = second, .position = comma + 1, .quoted = false};
      result.count = 2;
      values[0] = x.value;
      values[1] = y.value;
      return;
    }
  }
  if (format.wholeLine) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    result.fields[0] = Field{.text = line.substr(first, last + 1 - first), .position = first};
    result.count = 1;
    readFieldValues(format, values, result);
    return;
  }
  const Separator own =
      format.fixedSeparator ? format.separator : separatorOf(line, format.decimalComma);
  if (!format.fixedSeparator && own != Separator::none &&
      (own == Separator::semicolon) != format.semicolons) {
    result.fault = Fault::otherSeparator;
    result.separator = own;
    return;
  }
  // Fields past the last one used are not read, unless the line must end with it.
  // With the row as x, the first value is read from no field.
  const std::size_t firstRead = format.rowAsX ? 1 : 0;
  std::size_t needed = 0;
  for (std::size_t v = firstRead; v < valueCount; ++v) {
    needed = std::max(needed, format.fields[v] + 1);
  }
  if (format.joinedField != RowFormat::kNoField) {
    needed = std::max(needed, format.joinedField + 1);
  }
  FieldCursor cursor(line, own, format.dateAndTimeOneField());
  Field field;
  std::size_t count = 0;
  // Where the first line chose tabs or blanks, a field at tabs that the other reading would
  // split is against it: at tabs, numbers run together in a field read (which starts as a
  // number does); at blanks, text with blanks in a field at tabs up to the last one used.
  const bool atTabs = format.tabsOrBlanks && own == Separator::tabs;
  std::size_t against = BlanksSeen::kNone;
  while ((format.exact || count < needed) && cursor.next(field)) {
    for (std::size_t v = 0; v < valueCount; ++v) {
      if (format.fields[v] == count) {
        result.fields[v] = field;
      }
    }
    if (count == format.joinedField) {
      result.joined = field;
    }
    if (atTabs && against == BlanksSeen::kNone && mayStartNumber(field.text) &&
        wordsOf(field, format.decimalComma, format.dateAndTimeOneField()).numbers) {
      against = field.position;
    }
    ++count;
  }
  result.count = count;
  if (cursor.fault() != Fault::none) {
    result.fault = cursor.fault();
    result.position = cursor.faultPosition();
    return;
  }
  if (format.tabsOrBlanks && !atTabs && line.find('\t') != std::string_view::npos &&
      line.find(' ') != std::string_view::npos) {
    against =
        blanksInTabFields(line, needed, format.decimalComma, format.dateAndTimeOneField()).text;
  }
  // (A line without a tab is one field at tabs, and refused below as it always was.)
  if (against != BlanksSeen::kNone && line.find('\t') != std::string_view::npos) {
    result.fault = Fault::tabsAndBlanks;
    result.position = against;
    return;
  }
  for (std::size_t v = firstRead; v < valueCount; ++v) {
    if (format.fields[v] >= count ||
        (v == 0 && format.joinedField != RowFormat::kNoField && format.joinedField >= count)) {
      // A line too short at the input's separator may be written with another one.
      const Separator seen = !format.fixedSeparator ? Separator::none
                             : format.separator == Separator::tabs && hasTabBetweenFields(line)
                                 ? Separator::tabs
                                 : separatorOf(line, format.decimalComma);
      if (seen != Separator::none && seen != format.separator) {
        result.fault = Fault::otherSeparator;
        result.separator = seen;
        return;
      }
      result.fault = Fault::missingField;
      result.value = v;
      return;
    }
  }
  if (format.exact && count > valueCount) {
    result.fault = Fault::extraFields;
    return;
  }
  readFieldValues(format, values, result);
}

}  // namespace input::detail
