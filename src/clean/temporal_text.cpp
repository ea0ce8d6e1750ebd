// Digits written straight into the text, one typed loop per column.
#include "clean/temporal_text.h"

#include <stdexcept>

#include "clean/cell_conversion.h"
#include "clean/civil_calendar.h"
#include "clean/named_columns.h"

namespace pelto {

namespace {

// Division yields the lowest digit first, so digits are collected in the buffer and copied out
// backwards. The width is a minimum: 7 at width 2 gives 07, while 12345 at width 4 keeps all five
// digits.
void append_digits(std::string& out, std::uint64_t value, int width) {
  // Enough for any value, since the largest 64-bit unsigned number has 20 digits.
  char buffer[24];
  int count = 0;
  // The body runs before the test so that zero still yields one digit.
  do {
    buffer[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) out += '0';
  while (count > 0) out += buffer[--count];
}

// Floor division by a positive divisor, so times before 1970 fall on the day before.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Day counts past some billions of years (which no reader or parser makes) are written as
// the plain number rather than overflow the calendar arithmetic.
constexpr std::int64_t kCalendarLimit = std::int64_t{1} << 40;

void append_date(std::string& out, std::int64_t days) {
  if (days > kCalendarLimit || days < -kCalendarLimit) {
    out += std::to_string(days);
    return;
  }
  const CivilDate date = civil_from_days(days);
  // The sign is written apart from the padded digits, so year -5 becomes -0005.
  if (date.year < 0) out += '-';
  append_digits(out, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
  out += '-';
  append_digits(out, date.month, 2);
  out += '-';
  append_digits(out, date.day, 2);
}

// A sink of one text per row, written in place; a null leaves its slot empty, and the result
// keeps the source's null mask.
struct StringSlots {
  explicit StringSlots(std::size_t rows) : values(rows) {}
  std::string& append_string() { return values[next++]; }
  void append_null() { ++next; }

  StringVector values;
  std::size_t next = 0;
};

}  // namespace

void throw_not_temporal_storage(const std::string& column, const std::string& type_name,
                                TemporalKind kind) {
  throw std::invalid_argument("column '" + column + "' is " + type_name +
                              ", not int64 storage of a " + temporal_kind_name(kind));
}

void append_temporal_text(std::string& out, std::int64_t value, TemporalKind kind) {
  if (kind == TemporalKind::DATE) {
    append_date(out, value);
    return;
  }
  // Day and remainder must round the same way, so that days * kMicrosPerDay + remainder equals the
  // value. For -1 the day is -1 and the remainder one microsecond short of a full day, giving
  // 1969-12-31T23:59:59.999999.
  const std::int64_t days = floor_div(value, kMicrosPerDay);
  std::int64_t remainder = value % kMicrosPerDay;
  if (remainder < 0) remainder += kMicrosPerDay;
  const auto of_day = static_cast<std::uint64_t>(remainder);
  append_date(out, days);
  const std::uint64_t seconds = of_day / kMicrosPerSecond;
  out += 'T';
  append_digits(out, seconds / 3600, 2);
  out += ':';
  append_digits(out, seconds / 60 % 60, 2);
  out += ':';
  append_digits(out, seconds % 60, 2);
  // Padding to six digits keeps the place value: 5000 microseconds are written as .005000.
  if (const std::uint64_t micros = of_day % kMicrosPerSecond; micros != 0) {
    out += '.';
    append_digits(out, micros, 6);
  }
  if (kind == TemporalKind::TIMESTAMP_UTC) out += 'Z';
}

Frame format_temporal(const Frame& frame, const KindMapping& kinds) {
  std::vector<std::string> names;
  for (const auto& entry : kinds) names.push_back(entry.first);
  const auto positions = named_column_positions(frame, names);
  // Columns not named keep an empty entry, which the overload below skips.
  ColumnKinds by_position(frame.num_cols());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    by_position[positions[i]] = required_temporal_kind(kinds[i].second, names[i]);
  }
  return format_temporal(frame, by_position);
}

Frame format_temporal(const Frame& frame, const ColumnKinds& kinds) {
  std::vector<std::uint64_t> positions;
  std::vector<Column> texts;
  for (std::uint64_t i = 0; i < kinds.size() && i < frame.num_cols(); ++i) {
    if (!kinds[i]) continue;
    const Column& source = frame.column(i);
    if (source.dtype() != DType::INT64) {
      throw_not_temporal_storage(source.name(), dtype_name(source.dtype()), *kinds[i]);
    }
    const auto& values = std::get<Int64Vector>(source.data());
    StringSlots texts_of_rows(values.size());
    temporal_texts(values, source.null_mask(), *kinds[i], texts_of_rows);
    positions.push_back(i);
    texts.push_back(source.with_values(DType::STRING, std::move(texts_of_rows.values)));
  }
  return with_replaced_columns(frame, positions, std::move(texts));
}

}  // namespace pelto
