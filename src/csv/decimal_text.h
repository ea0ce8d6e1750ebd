// Plain decimal numbers read without the C library. Every function here answers only for the
// forms it fully understands and reports anything else as "not plain", so callers fall back to
// strtoll/strtod and results stay bit-identical to theirs.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelto {

enum class DecimalForm {
  NOT_PLAIN,  // anything else: whitespace, '+', hex, inf/nan, NUL, >18 digits, junk
  INTEGER,    // -?[0-9]{1,18}
  FLOAT,      // -?(digits[.digits*] | .digits)([eE][+-]?digits)?, not an INTEGER
};

DecimalForm plain_decimal_form(std::string_view text);

// The value of an INTEGER form; false for any other text. `value` changes only on success.
bool plain_int64(std::string_view text, std::int64_t& value);

// The correctly rounded value of an INTEGER or FLOAT form; false for any other text and
// where std::from_chars reports a range error. `value` changes only on success.
bool plain_double(std::string_view text, double& value);

// Whether strtoll/strtod could consume anything of a text starting with `first`.
bool may_start_number(char first);

}  // namespace pelto
