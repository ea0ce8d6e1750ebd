// Field texts that the CSV reader reads back to the same value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelto {

// Room enough for any formatted number or bool ("-1.7976931348623157e+308", INT64_MIN).
inline constexpr std::size_t kMaxScalarChars = 32;

// Integers in full.
char* format_int64(char* out, std::int64_t value);
// The shortest text that reads back to the same double; a whole number gets ".0", so that a
// float column of whole numbers reads back as floats (and -0.0 keeps its sign). nan, inf and
// -inf as the reader's number typing accepts them.
char* format_float64(char* out, double value);
char* format_bool(char* out, bool value);

// Quotes a text when the reader would otherwise split or change it: when it holds the
// delimiter, a double quote, CR or LF (quotes doubled inside).
class FieldQuoting {
 public:
  explicit FieldQuoting(char delimiter);

  bool needs_quotes(std::string_view text) const;
  // Writes the field; `out` needs room for 2 * size + 2 bytes.
  char* write(char* out, std::string_view text) const;
  // Always quotes, for texts the reader would change for other reasons.
  char* write_quoted(char* out, std::string_view text) const;
  // Writes a text that must read back as text, not as a missing value: the empty string is "".
  char* write_nonempty(char* out, std::string_view text) const;
  static std::size_t max_size(std::size_t text_size) { return 2 * text_size + 2; }

  // Whether formatted numbers and bools can hold the delimiter (a digit, '.', 'e' and the like
  // chosen as delimiter) and so need the same test as texts.
  bool quotes_scalars() const { return quotes_scalars_; }

 private:
  std::array<bool, 256> special_{};
  bool quotes_scalars_;
};

}  // namespace pelto
