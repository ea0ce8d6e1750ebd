// Whole-text reads of numbers and bools, as Python's int() and float() read them (ASCII white
// space around the text allowed, nothing else around it): no prefix is ever taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/bool_text.h"  // strict_bool, the bool of the same reads

namespace pelto {

// [+-]?[0-9]+ within the int64 range.
std::optional<std::int64_t> strict_int64(std::string_view text);

// [+-]?(digits[.digits*] | .digits)([eE][+-]?digits)?, or inf, infinity, nan in any case
// with an optional sign; correctly rounded. Beyond the double range: +-inf or +-0.0, as
// float() gives them. No hexadecimal forms, no underscores.
std::optional<double> strict_float64(std::string_view text);

// A correctly rounded double of a text already known to be of the decimal form above (no
// white space, an optional '-', no '+'). For the value parsers, which build such texts.
double decimal_form_value(std::string_view text);

}  // namespace pelto
