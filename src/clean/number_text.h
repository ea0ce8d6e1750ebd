// Numbers as people write them in exports: thousands groups, a chosen decimal mark, currency
// symbols, accounting parentheses and percentages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelto {

struct NumberFormat {
  std::string thousands = ",";  // may be empty: no grouping
  std::string decimal = ".";
};

struct NumberValue {
  double value = 0.0;
  std::int64_t whole = 0;  // the value, when is_whole
  // Written with digits only (no decimal part, exponent or percent) and within int64.
  bool is_whole = false;
};

// std::invalid_argument for separators that cannot be told apart from each other or from
// the number itself.
void check_number_format(const NumberFormat& format);

class NumberReader {
 public:
  explicit NumberReader(NumberFormat format) : format_(std::move(format)) {}

  // The whole text (ASCII white space around it aside) as a number:
  //   [(] [sign] [currency] [sign] digits-with-groups [decimal digits] [e[sign]digits]
  //   [currency] [%] [)]
  // where groups are 1-3 digits then thousands-separated runs of exactly three; currency is
  // one of $ € £ ¥, before or after, with spaces allowed around it; parentheses make the
  // value negative (no sign inside them), and a currency may stand before them ("$(5.00)");
  // % divides by 100. False for anything else, and for a value beyond the double range.
  bool read(std::string_view text, NumberValue& number);
  // Whether read() would take the text, without computing its value.
  bool accepts(std::string_view text);

 private:
  // Checks the text and rewrites it into normal_; `whole` as in NumberValue, range aside.
  bool rewrite(std::string_view text, bool& whole);

  NumberFormat format_;
  std::string normal_;  // the number rewritten as [-]digits[.digits][e[-]digits], reused
};

}  // namespace pelto
