// Dates and times read from text: strftime-style formats, and ISO 8601 without one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

struct Moment {
  std::int64_t micros = 0;  // since 1970-01-01 00:00, converted to UTC where an offset was given
  bool has_time = false;    // a time of day was part of the text (or of its format)
  bool has_offset = false;
};

// A format of the codes %Y %m %d %H %M %S %f %z %b %B %y %I %p and %%, with literal text
// between them. Reads as Python's strptime does: numbers of one or two digits where it takes
// them (%Y four, %y two with 69-99 in the 1900s, %f one to six), month names in English in
// any case, letters of the literal text in any case, a run of white space in the format
// matching one or more white space bytes; %I without %p reads 12 as 0 hours. Fields a format
// lacks default to 1900-01-01 00:00:00.
class DateFormat {
 public:
  // std::invalid_argument for an unknown code or a format that ends in a lone '%'.
  explicit DateFormat(std::string_view format);

  // The whole text (ASCII white space around it aside) as a valid date and time.
  bool read(std::string_view text, Moment& moment) const;
  bool has_time() const { return has_time_; }

 private:
  enum class Field {
    YEAR,
    YEAR_OF_CENTURY,
    MONTH,
    DAY,
    HOUR,
    HOUR_OF_HALF_DAY,
    MINUTE,
    SECOND,
    FRACTION,
    OFFSET,
    MONTH_ABBREVIATION,
    MONTH_NAME,
    HALF_OF_DAY,
    LITERAL,
    SPACE,
  };
  struct Piece {
    Field field;
    std::string literal;
  };
  std::vector<Piece> pieces_;
  bool has_time_ = false;
};

// ISO 8601: YYYY-MM-DD, optionally followed by T (or a space) and HH:MM, HH:MM:SS or
// HH:MM:SS.f (one to nine digits; digits past microseconds are dropped), then optionally Z,
// +HH:MM, +HHMM or +HH (or -).
bool read_iso_moment(std::string_view text, Moment& moment);

}  // namespace pelto
