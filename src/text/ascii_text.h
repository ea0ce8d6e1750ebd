// ASCII text eight bytes at a time: the test that lets a Unicode rule take its byte fast
// path, and the case change of ASCII letters that the byte case maps and the Unicode case
// rules share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clean/byte_words.h"

namespace pelto {

inline bool is_ascii(std::string_view text) {
  using namespace byte_words;
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) high |= load(text.data() + i, 8);
  high |= load(text.data() + i, text.size() - i);
  return (high & kHighs) == 0;
}

// The eight bytes of `word` with the ASCII letters from `first_letter` ('A' or 'a') to
// first_letter + 25 moved to the other case; every other byte, non-ASCII ones included, kept.
inline std::uint64_t ascii_case_word(std::uint64_t word, unsigned char first_letter) {
  using namespace byte_words;
  const std::uint64_t letters = bytes_between(word, first_letter, first_letter + 25);
  return word ^ (letters >> 2);  // 0x80 >> 2 is the case bit
}

// Appends `text` with ASCII letters from `first_letter` to first_letter + 25 in the other case,
// a word at a time: the last word may overlap the one before, converting bytes twice alike.
template <class Text>
void append_ascii_case(std::string_view text, unsigned char first_letter, Text& out) {
  using namespace byte_words;
  const std::size_t size = text.size();
  const std::size_t start = out.size();
  out.resize(start + size);
  char* to = out.data() + start;
  const char* from = text.data();
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      store(to + i, ascii_case_word(load(from + i, 8), first_letter));
    }
    store(to + size - 8, ascii_case_word(load(from + size - 8, 8), first_letter));
    return;
  }
  const std::uint64_t word = ascii_case_word(load(from, size), first_letter);
  for (std::size_t i = 0; i < size; ++i) to[i] = static_cast<char>(word >> (8 * i));
}

}  // namespace pelto
