// A format is compiled once into pieces; a cell is read piece by piece, fields checked
// against the calendar at the end. The ISO reader is a fixed-width walk of its own.
#include "clean/date_text.h"

#include <array>
#include <stdexcept>

#include "clean/civil_calendar.h"
#include "clean/named_columns.h"
#include "core/temporal_kind.h"
#include "text/byte_space.h"
#include "text/digits.h"

namespace pelto {

namespace {

// Lower case because take_word folds only the cell's side. The index plus one is the month number,
// and the first three letters serve as the abbreviation, so both order and spelling matter.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Reads `min` to `max` digits (as many as there are, up to max) at `at`.
bool take_number(std::string_view text, std::size_t& at, int min, int max, int& value) {
  // Digits are consumed even when there are too few of them, so `at` and `value` are meaningful
  // only on success. With 1 to 2 digits, "123" gives 12 and leaves "3".
  int count = 0;
  value = 0;
  while (count < max && at < text.size() && is_digit(text[at])) {
    value = value * 10 + (text[at++] - '0');
    ++count;
  }
  return count >= min;
}

// Exactly `count` digits.
bool take_fixed(std::string_view text, std::size_t& at, int count, int& value) {
  // The subtraction is unsigned and needs at <= text.size(), which holds because `at` moves only
  // past bytes already checked to exist.
  if (text.size() - at < static_cast<std::size_t>(count)) return false;
  return take_number(text, at, count, count, value);
}

// Case-sensitive, and `at` stays put on a mismatch, so a caller can try another character at the
// same place.
bool take_char(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

// The case-insensitive word `lower` at `at`.
bool take_word(std::string_view text, std::size_t& at, std::string_view lower) {
  // `lower` must already be in lower case. `at` moves only after the whole word has matched, which
  // lets callers try one word after another.
  if (text.size() - at < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (lower_ascii(text[at + i]) != lower[i]) return false;
  }
  at += lower.size();
  return true;
}

// Abbreviated, "March" matches "mar" and leaves "ch" for the next piece. No full name begins
// another, so the first match is the only one.
bool take_month_name(std::string_view text, std::size_t& at, bool abbreviated, int& month) {
  for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
    const std::string_view name = abbreviated ? kMonthNames[m].substr(0, 3) : kMonthNames[m];
    if (take_word(text, at, name)) {
      month = static_cast<int>(m) + 1;
      return true;
    }
  }
  return false;
}

// Microseconds from one to nine digits; digits past the sixth are dropped.
bool take_fraction(std::string_view text, std::size_t& at, int max_digits, std::int64_t& micros) {
  int count = 0;
  micros = 0;
  while (count < max_digits && at < text.size() && is_digit(text[at])) {
    // Digits past the sixth still advance `at`, so they do not count as leftover text: "1234567"
    // gives 123456 with all seven consumed.
    if (count < 6) micros = micros * 10 + (text[at] - '0');
    ++at;
    ++count;
  }
  // Scales a short fraction up to microseconds: "5" is multiplied by ten five times and becomes
  // 500000.
  for (int i = count; i < 6; ++i) micros *= 10;
  return count > 0;
}

// Z, or a sign and HH[:]MM with optional [:]SS; `hours_alone` also takes a sign and HH.
bool take_offset(std::string_view text, std::size_t& at, bool hours_alone, std::int64_t& seconds) {
  if (take_char(text, at, 'Z')) {
    seconds = 0;
    return true;
  }
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  const bool negative = text[at++] == '-';
  int hours = 0;
  int minutes = 0;
  int secs = 0;
  if (!take_fixed(text, at, 2, hours)) return false;
  const bool colon = take_char(text, at, ':');
  if (!take_fixed(text, at, 2, minutes)) {
    if (colon || !hours_alone) return false;
    // The failed read may have left one digit in `minutes`. Any text it could not use is still
    // refused, because the ISO reader requires the cell to end after the offset.
    minutes = 0;
  } else {
    // Seconds, written in the same style as the minutes.
    std::size_t seconds_at = at;
    // Tried on a copy of the position, so that text which is not seconds stays for the pieces that
    // follow. In "+02:0030" the colon style is not kept, so the offset ends after "+02:00".
    if ((!colon || take_char(text, seconds_at, ':')) && take_fixed(text, seconds_at, 2, secs)) {
      at = seconds_at;
    } else {
      secs = 0;
    }
  }
  if (hours > 23 || minutes > 59 || secs > 59) return false;
  // The sign covers the whole sum: "-05:30" is -(18000 + 1800) = -19800 seconds.
  seconds = (negative ? -1 : 1) * (hours * 3600 + minutes * 60 + secs);
  return true;
}

// What a format does not mention keeps these defaults, so '%H:%M' on "10:30" reads as 1900-01-01
// 10:30.
struct Fields {
  int year = 1900;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int64_t micros = 0;
  std::int64_t offset_seconds = 0;
  bool has_offset = false;
};

// Both readers and the fixed-width path end here, so the range checks live in one place. `moment`
// is written only on success.
bool to_moment(const Fields& f, bool has_time, Moment& moment) {
  // The month is checked before days_in_month is called with it; keep that order. A second of 60
  // is refused.
  if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
      static_cast<unsigned>(f.day) > days_in_month(f.year, static_cast<unsigned>(f.month)) ||
      f.hour > 23 || f.minute > 59 || f.second > 59) {
    return false;
  }
  const std::int64_t days =
      days_from_civil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
  // Taking the offset away gives UTC: 10:00 at +02:00 is 36000 - 7200 = 28800, or 08:00. The
  // result may be negative (01:00 at +02:00 is -3600), which carries into the previous day.
  const std::int64_t seconds = f.hour * 3600 + f.minute * 60 + f.second - f.offset_seconds;
  moment.micros = days * kMicrosPerDay + seconds * kMicrosPerSecond + f.micros;
  moment.has_time = has_time;
  moment.has_offset = f.has_offset;
  return true;
}

}  // namespace

DateFormat::DateFormat(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A run of spaces in the format becomes one piece, which the piecewise reader matches against
    // one or more spaces in the cell.
    if (is_ascii_space(c)) {
      while (i + 1 < format.size() && is_ascii_space(format[i + 1])) ++i;
      pieces_.push_back({Field::SPACE, {}});
      continue;
    }
    if (c != '%') {
      // Neighbouring literal characters share one piece, stored in lower case as take_word
      // requires; the cell's own case therefore does not matter.
      if (pieces_.empty() || pieces_.back().field != Field::LITERAL) {
        pieces_.push_back({Field::LITERAL, {}});
      }
      pieces_.back().literal += lower_ascii(c);
      continue;
    }
    if (++i == format.size()) {
      throw std::invalid_argument("date format '" + std::string(format) + "' ends with a lone '%'");
    }
    // Left unset here: each case below assigns it, continues the outer loop or throws.
    Field field;
    switch (format[i]) {
      case 'Y':
        field = Field::YEAR;
        break;
      case 'y':
        field = Field::YEAR_OF_CENTURY;
        break;
      case 'm':
        field = Field::MONTH;
        break;
      case 'd':
        field = Field::DAY;
        break;
      case 'H':
        field = Field::HOUR;
        break;
      case 'I':
        field = Field::HOUR_OF_HALF_DAY;
        break;
      case 'M':
        field = Field::MINUTE;
        break;
      case 'S':
        field = Field::SECOND;
        break;
      case 'f':
        field = Field::FRACTION;
        break;
      case 'z':
        field = Field::OFFSET;
        break;
      case 'b':
        field = Field::MONTH_ABBREVIATION;
        break;
      case 'B':
        field = Field::MONTH_NAME;
        break;
      case 'p':
        field = Field::HALF_OF_DAY;
        break;
      case '%':
        if (pieces_.empty() || pieces_.back().field != Field::LITERAL) {
          pieces_.push_back({Field::LITERAL, {}});
        }
        pieces_.back().literal += '%';
        continue;
      default:
        throw std::invalid_argument("date format '" + std::string(format) +
                                    "' has the unsupported code '%" + format[i] + "'");
    }
    // Whether a format has a time depends on its codes, not on the cell: a midnight read with
    // '%H:%M' still counts as having a time, and so does a date read with only '%z' beside it.
    switch (field) {
      case Field::HOUR:
      case Field::HOUR_OF_HALF_DAY:
      case Field::MINUTE:
      case Field::SECOND:
      case Field::FRACTION:
      case Field::OFFSET:
      case Field::HALF_OF_DAY:
        has_time_ = true;
        break;
      default:
        break;
    }
    pieces_.push_back({field, {}});
  }
  // Offsets are bytes: formats wider than that read piece by piece.
  std::size_t width = 0;
  // Lays the pieces out at fixed offsets, with each number at its full width. '%Y-%m-%d' gets
  // width 10, fields at 0, 5 and 8, and literals at 4 and 7.
  for (const Piece& piece : pieces_) {
    if (width > 200) return;
    const auto at = static_cast<std::uint8_t>(width);
    switch (piece.field) {
      case Field::YEAR:
      case Field::YEAR_OF_CENTURY:
      case Field::MONTH:
      case Field::DAY:
      case Field::HOUR:
      case Field::MINUTE:
      case Field::SECOND: {
        fixed_fields_.push_back({piece.field, at});
        const std::size_t digits = piece.field == Field::YEAR ? 4 : 2;
        for (std::size_t i = 0; i < digits; ++i) {
          fixed_digits_.push_back(static_cast<std::uint8_t>(width + i));
        }
        width += digits;
        break;
      }
      case Field::LITERAL:
        for (const char c : piece.literal) {
          fixed_literals_.emplace_back(static_cast<std::uint8_t>(width++), c);
        }
        break;
      case Field::SPACE:
        fixed_spaces_.push_back(at);
        ++width;
        break;
      default:
        return;
    }
  }
  fixed_width_ = width;
}

// The text must be exactly fixed_width_ bytes long, since the offsets are used without bounds
// checks. All the bytes are tested before any is turned into a number, because `two` is meaningful
// only on digits.
bool DateFormat::read_fixed_width(std::string_view text, Moment& moment) const {
  const char* p = text.data();
  bool ok = true;
  for (const std::uint8_t at : fixed_digits_) ok &= is_digit(p[at]);
  for (const auto& [at, c] : fixed_literals_) ok &= lower_ascii(p[at]) == c;
  for (const std::uint8_t at : fixed_spaces_) ok &= is_ascii_space(p[at]);
  if (!ok) return false;
  const auto two = [p](std::size_t at) { return (p[at] - '0') * 10 + (p[at + 1] - '0'); };
  Fields f;
  for (const FixedField& field : fixed_fields_) {
    const std::size_t at = field.offset;
    switch (field.field) {
      case Field::YEAR:
        f.year = two(at) * 100 + two(at + 2);
        break;
      case Field::YEAR_OF_CENTURY:
        f.year = two(at);
        // Two-digit years pivot at 69: "68" is 2068 and "69" is 1969. The piecewise reader must
        // use the same pivot, or a cell's year would depend on the path taken.
        f.year += f.year >= 69 ? 1900 : 2000;
        break;
      case Field::MONTH:
        f.month = two(at);
        break;
      case Field::DAY:
        f.day = two(at);
        break;
      case Field::HOUR:
        f.hour = two(at);
        break;
      case Field::MINUTE:
        f.minute = two(at);
        break;
      // SECOND is the only field left that the constructor puts in fixed_fields_.
      default:
        f.second = two(at);
        break;
    }
  }
  return to_moment(f, has_time_, moment);
}

bool DateFormat::read(std::string_view text, Moment& moment) const {
  text = trim_ascii_space(text);
  // A failure here is not final, since a cell of the same length may be spaced differently: with
  // '%d %m %Y', "1  12 2024" is also 10 bytes, fails on the digits, and is read piece by piece
  // below.
  if (fixed_width_ != 0 && text.size() == fixed_width_ && read_fixed_width(text, moment)) {
    return true;
  }
  Fields f;
  std::size_t at = 0;
  int half_hour = -1;  // the %I hour, resolved with %p at the end
  bool afternoon = false;
  // Each piece takes as much as it can and is never retried with less. With '%H%M', "930" gives
  // hour 93 and minute 0, which to_moment then refuses.
  for (const Piece& piece : pieces_) {
    bool ok = true;
    switch (piece.field) {
      case Field::YEAR:
        ok = take_fixed(text, at, 4, f.year);
        break;
      case Field::YEAR_OF_CENTURY:
        ok = take_fixed(text, at, 2, f.year);
        f.year += f.year >= 69 ? 1900 : 2000;
        break;
      case Field::MONTH:
        ok = take_number(text, at, 1, 2, f.month);
        break;
      case Field::DAY:
        ok = take_number(text, at, 1, 2, f.day);
        break;
      case Field::HOUR:
        ok = take_number(text, at, 1, 2, f.hour);
        break;
      case Field::HOUR_OF_HALF_DAY:
        ok = take_number(text, at, 1, 2, half_hour) && half_hour >= 1 && half_hour <= 12;
        break;
      case Field::MINUTE:
        ok = take_number(text, at, 1, 2, f.minute);
        break;
      case Field::SECOND:
        ok = take_number(text, at, 1, 2, f.second);
        break;
      case Field::FRACTION:
        ok = take_fraction(text, at, 6, f.micros);
        break;
      case Field::OFFSET:
        // Unlike the ISO reader, this needs the minutes: "+0200" and "+02:00" are read, "+02" is
        // not.
        ok = take_offset(text, at, false, f.offset_seconds);
        f.has_offset = true;
        break;
      case Field::MONTH_ABBREVIATION:
        ok = take_month_name(text, at, true, f.month);
        break;
      case Field::MONTH_NAME:
        ok = take_month_name(text, at, false, f.month);
        break;
      case Field::HALF_OF_DAY:
        if (take_word(text, at, "pm")) {
          afternoon = true;
        } else {
          ok = take_word(text, at, "am");
        }
        break;
      case Field::LITERAL:
        ok = take_word(text, at, piece.literal);
        break;
      case Field::SPACE: {
        const std::size_t start = at;
        while (at < text.size() && is_ascii_space(text[at])) ++at;
        ok = at > start;
        break;
      }
    }
    if (!ok) return false;
  }
  if (at != text.size()) return false;
  // The remainder turns 12 into 0 before the afternoon is added: 12 am is 0, 12 pm is 12 and 3 pm
  // is 15. Without %p the hour counts as morning; without %I, %p leaves the %H hour as it is.
  if (half_hour >= 0) f.hour = half_hour % 12 + (afternoon ? 12 : 0);
  return to_moment(f, has_time_, moment);
}

bool read_iso_moment(std::string_view text, Moment& moment) {
  text = trim_ascii_space(text);
  Fields f;
  std::size_t at = 0;
  // Widths are strict here: "2024-1-5" is refused, though a '%Y-%m-%d' format would read it.
  if (!take_fixed(text, at, 4, f.year) || !take_char(text, at, '-') ||
      !take_fixed(text, at, 2, f.month) || !take_char(text, at, '-') ||
      !take_fixed(text, at, 2, f.day)) {
    return false;
  }
  bool has_time = false;
  if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
    ++at;
    // The separator alone decides this, so "2024-01-02 00:00" has a time and "2024-01-02" has
    // none. Trimming first keeps a trailing space from being taken for a separator.
    has_time = true;
    if (!take_fixed(text, at, 2, f.hour) || !take_char(text, at, ':') ||
        !take_fixed(text, at, 2, f.minute)) {
      return false;
    }
    if (take_char(text, at, ':')) {
      if (!take_fixed(text, at, 2, f.second)) return false;
      // A point or comma must be followed by at least one digit. Up to nine are accepted, and a
      // tenth is left over and makes the cell fail.
      if ((take_char(text, at, '.') || take_char(text, at, ',')) &&
          !take_fraction(text, at, 9, f.micros)) {
        return false;
      }
    }
    // Whatever follows the time has to be an offset, with no space before it. An offset is looked
    // for only after a time, so "2024-01-02Z" fails the length check below.
    if (at < text.size()) {
      if (!take_offset(text, at, true, f.offset_seconds)) return false;
      f.has_offset = true;
    }
  }
  if (at != text.size()) return false;
  return to_moment(f, has_time, moment);
}

}  // namespace pelto
