// A bool's text: the words every writer prints (the CSV writer, casts to text, a cell's text)
// and the ways text is read back as a bool.
#pragma once

#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pelto {

constexpr std::string_view kTrueText = "true";
constexpr std::string_view kFalseText = "false";

constexpr std::string_view bool_word(bool value) {
  return value ? kTrueText : kFalseText;
}

// The module's bool words: "true" or "false" after each byte went through the C library's
// tolower (ASCII letters in the default locale), nothing trimmed. `lower` gives a byte's
// tolower: the call itself, or a table read from it once for a loop over a column.
struct CLibraryLower {
  unsigned char operator()(unsigned char byte) const {
    return static_cast<unsigned char>(std::tolower(byte));
  }
};

template <class Lower = CLibraryLower>
bool equals_lowered(std::string_view text, std::string_view word, const Lower& lower = {}) {
  if (text.size() != word.size()) return false;
  // The usual spelling skips the calls (tolower keeps lowercase letters); a table needs no skip.
  if constexpr (std::is_same_v<Lower, CLibraryLower>) {
    if (text == word) return true;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(word[i]))
      return false;
  }
  return true;
}

template <class Lower>
bool is_true_text(std::string_view text, const Lower& lower) {
  return equals_lowered(text, kTrueText, lower);
}

template <class Lower>
bool is_bool_text(std::string_view text, const Lower& lower) {
  return is_true_text(text, lower) || equals_lowered(text, kFalseText, lower);
}

// The reader's inference and its bool parsing: out of line, off the walk's hot code.
bool is_true_text(std::string_view text);
bool is_bool_text(std::string_view text);

// Casts and fills of the module also read the digits: "true" or "1" is true, "false" or "0"
// false, any other text neither (a cast reads it as false).
template <class Lower = CLibraryLower>
bool is_true_or_one(std::string_view text, const Lower& lower = {}) {
  return is_true_text(text, lower) || equals_lowered(text, "1", lower);
}

template <class Lower = CLibraryLower>
std::optional<bool> bool_word_or_digit(std::string_view text, const Lower& lower = {}) {
  if (is_true_or_one(text, lower)) return true;
  if (equals_lowered(text, kFalseText, lower) || equals_lowered(text, "0", lower)) return false;
  return std::nullopt;
}

// The package's strict reading, as a user writes a bool: surrounding ASCII white space dropped,
// ASCII letters in any case (never the locale's), no digits.
std::optional<bool> strict_bool(std::string_view text);

}  // namespace pelto
