// Python's replacement template read into literal pieces and group references.
#include "text/text_replacement.h"

#include <cctype>

#include "text/digits.h"

namespace pelto {

namespace {

// Reads a replacement once into pieces, each a literal text or a group number, which append then
// walks for each match. TemplateReading goes from backslash to backslash and gathers plain text
// and decoded escapes in literal_; a group reference first flushes that text, so pieces stay in
// template order. Group numbers are checked here against the pattern, which lets append index the
// groups of a match directly.
bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

class TemplateReading {
 public:
  TemplateReading(std::string_view text, const TextPattern& pattern)
      : text_(text), pattern_(pattern) {}

  std::vector<std::pair<std::string, int>> run() {
    while (i_ < text_.size()) {
      const std::size_t backslash = text_.find('\\', i_);
      // Without a further backslash the count is huge and substr clamps it, so the whole tail is
      // taken.
      literal_.append(text_.substr(i_, backslash - i_));
      if (backslash == std::string_view::npos) break;
      i_ = backslash;
      escape();
    }
    flush();
    return pieces_;
  }

 private:
  char at(std::size_t ahead) const { return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0'; }

  [[noreturn]] void fail(const std::string& what) const {
    std::string message = "replacement '";
    message.append(text_);
    throw PatternError(message + "': " + what + " at position " + std::to_string(i_));
  }

  void flush() {
    if (!literal_.empty()) pieces_.emplace_back(std::move(literal_), -1);
    // A moved-from string has an unspecified value, so it is emptied before more text is gathered.
    literal_.clear();
  }

  void group(int number, std::size_t length) {
    if (number > pattern_.group_count()) fail("invalid group reference " + std::to_string(number));
    flush();
    pieces_.emplace_back(std::string(), number);
    i_ += length;
  }

  void escape() {
    const char next = at(1);
    if (next == 'g') return named_group();
    // Tested before group references: \101 is the character 65, while \400 exceeds one byte and
    // reads as group 40 followed by "0".
    if (is_octal(next) && is_octal(at(2)) && is_octal(at(3)) && (next == '0' || next <= '3')) {
      return octal(3);
    }
    if (next == '0') return octal(is_octal(at(2)) ? 2 : 1);
    if (is_digit(next)) {
      const bool two = is_digit(at(2));
      return group(two ? (next - '0') * 10 + (at(2) - '0') : next - '0', two ? 3 : 2);
    }
    static constexpr std::string_view kEscapes = "n\nt\tr\rf\fv\va\ab\b\\\\";
    for (std::size_t k = 0; k < kEscapes.size(); k += 2) {
      if (kEscapes[k] == next) {
        literal_ += kEscapes[k + 1];
        i_ += 2;
        return;
      }
    }
    // at() also returns zero past the end, so the position tells a trailing backslash from a real
    // zero byte.
    if (next == '\0' && i_ + 1 >= text_.size()) fail("bad escape (end of replacement)");
    if (std::isalpha(static_cast<unsigned char>(next)) != 0) {
      fail(std::string("bad escape \\") + next);
    }
    literal_ += '\\';  // kept as written, as Python does for other escapes
    ++i_;
  }

  void octal(std::size_t digits) {
    int value = 0;
    for (std::size_t k = 1; k <= digits; ++k) value = value * 8 + (at(k) - '0');
    // A code point below U+0100, written as UTF-8.
    if (value < 0x80) {
      literal_ += static_cast<char>(value);
    } else {
      // \351 is 233, written as the bytes 0xC3 0xA9.
      literal_ += static_cast<char>(0xC0 | (value >> 6));
      literal_ += static_cast<char>(0x80 | (value & 0x3F));
    }
    i_ += 1 + digits;
  }

  void named_group() {
    if (at(2) != '<') fail("missing < after \\g");
    const std::size_t close = text_.find('>', i_ + 3);
    if (close == std::string_view::npos) fail("missing >, unterminated name");
    const std::string_view name = text_.substr(i_ + 3, close - i_ - 3);
    const std::size_t length = close + 1 - i_;
    if (name.empty()) fail("missing group name");
    if (name.find_first_not_of("0123456789") == std::string_view::npos) {
      // Nine digits fit an int, so std::stoi cannot overflow.
      if (name.size() > 9) fail("invalid group reference " + std::string(name));
      return group(std::stoi(std::string(name)), length);
    }
    const int number = pattern_.group_number(name);
    if (number < 0) fail("unknown group name '" + std::string(name) + "'");
    group(number, length);
  }

  std::string_view text_;
  const TextPattern& pattern_;
  // Stays on the backslash until an escape is fully read, because at() and the position in errors
  // count from it.
  std::size_t i_ = 0;
  std::string literal_;
  std::vector<std::pair<std::string, int>> pieces_;
};

}  // namespace

TextReplacement TextReplacement::literal(std::string_view text) {
  TextReplacement replacement;
  replacement.pieces_.push_back(Piece{std::string(text), -1});
  return replacement;
}

TextReplacement TextReplacement::python_template(std::string_view text,
                                                 const TextPattern& pattern) {
  TextReplacement replacement;
  // run() returns its pieces by value, so they outlive the temporary reader and their texts can be
  // moved.
  for (auto& [literal, group] : TemplateReading(text, pattern).run()) {
    replacement.pieces_.push_back(Piece{std::move(literal), group});
  }
  return replacement;
}

}  // namespace pelto
