// Calendar arithmetic: the proleptic Gregorian days-to-civil conversion on 400-year eras.
#include "interop/arrow_text.h"

#include <cstdio>
#include <cstring>

namespace pelto {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// C++ division truncates toward zero, while times before 1970 need rounding down. With divisor
// 86400 the value -1 gives quotient 0 and a remainder, so the result is -1, the day before the
// epoch.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes 719468:
// era 4, day_of_era 135080, year_of_era 369, day_of_year 306, month_index 10, which is 1970-01-01.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = floor_div(days, 146097);
  // Rounding the era down keeps this within 0 to 146096, also for negative days, so the unsigned
  // arithmetic below cannot wrap.
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months are counted from March as 0. Any five months in a row from March or August have 153
  // days, which lets one linear formula give the month starts.
  const unsigned month_index = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * month_index + 2) / 5 + 1;
  const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
  return {year, month, day};
}

int fraction_digits(std::int64_t units_per_second) {
  int digits = 0;
  // Counts the powers of ten: 1000 gives 3 digits, and 1 gives 0, which leaves out the fraction.
  for (std::int64_t unit = units_per_second; unit > 1; unit /= 10) ++digits;
  return digits;
}

}  // namespace

std::string date_text(std::int64_t days_since_epoch) {
  const CivilDate date = civil_from_days(days_since_epoch);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year),
                date.month, date.day);
  return text;
}

std::string timestamp_text(std::int64_t value, std::int64_t units_per_second, bool zoned) {
  const std::int64_t seconds = floor_div(value, units_per_second);
  // Never negative, because seconds was rounded down. The value -1 in milliseconds gives second -1
  // and fraction 999, printed as 1969-12-31 23:59:59.999.
  const std::int64_t fraction = value - seconds * units_per_second;
  const std::int64_t days = floor_div(seconds, kSecondsPerDay);
  const std::int64_t second_of_day = seconds - days * kSecondsPerDay;
  std::string text = date_text(days);
  char clock[48];
  std::snprintf(
      clock, sizeof clock, " %02lld:%02lld:%02lld", static_cast<long long>(second_of_day / 3600),
      static_cast<long long>(second_of_day / 60 % 60), static_cast<long long>(second_of_day % 60));
  text += clock;
  const int digits = fraction_digits(units_per_second);
  if (digits > 0) {
    std::snprintf(clock, sizeof clock, ".%0*lld", digits, static_cast<long long>(fraction));
    text += clock;
  }
  if (zoned) text += 'Z';
  return text;
}

std::string decimal128_text(const std::uint8_t* bytes, int scale) {
  unsigned __int128 magnitude;
  // Copying the bytes means the value need not be aligned for a 128-bit load.
  std::memcpy(&magnitude, bytes, sizeof magnitude);
  const bool negative = (bytes[15] & 0x80) != 0;
  // Negating in unsigned arithmetic also works for the smallest value, whose magnitude has no
  // signed 128-bit form.
  if (negative) magnitude = ~magnitude + 1;
  std::string digits;
  // The body runs at least once, so zero gives "0" and not an empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  if (scale > 0) {
    const auto places = static_cast<std::size_t>(scale);
    // Pads until one digit stands before the point: magnitude 5 with scale 2 becomes "005", then
    // "0.05".
    if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
    digits.insert(digits.size() - places, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

}  // namespace pelto
