// ASCII text eight bytes at a time: the test that lets a Unicode rule take its byte fast
// path, and the case change of ASCII letters that the byte case maps and the Unicode case
// rules share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "clean/byte_words.h"

namespace pelto {

// Whether `text` equals the lowercase `lower` with its ASCII letters in any case; other bytes
// compare as they are, whatever the locale.
inline bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != lower[i]) return false;
  }
  return true;
}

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

// convert_ascii_case of a text past 12 bytes. Out of line, so that the compiler does not look
// for stores past a short text's end in writes into a 12-byte view.
void convert_long_ascii_case(const char* from, std::size_t size, char* to,
                             unsigned char first_letter);

// Writes the `size` bytes at `from` to `to` with ASCII letters from `first_letter` to
// first_letter + 25 in the other case, a word at a time: the last word may overlap the one
// before, converting bytes twice alike.
inline void convert_ascii_case(const char* from, std::size_t size, char* to,
                               unsigned char first_letter) {
  using namespace byte_words;
  const auto write_bytes = [to](std::size_t at, std::uint64_t word, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) to[at + i] = static_cast<char>(word >> (8 * i));
  };
  if (size <= 12) {  // a view's inline size: no store past `size`
    const std::size_t head = size < 8 ? size : 8;
    write_bytes(0, ascii_case_word(load(from, head), first_letter), head);
    if (size > 8) write_bytes(8, ascii_case_word(load(from + 8, size - 8), first_letter), size - 8);
    return;
  }
  convert_long_ascii_case(from, size, to, first_letter);
}

// Appends `text` with ASCII letters from `first_letter` to first_letter + 25 in the other case.
template <class Text>
void append_ascii_case(std::string_view text, unsigned char first_letter, Text& out) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  convert_ascii_case(text.data(), text.size(), out.data() + start, first_letter);
}

// The 12 bytes at `bytes` as two words (the last four bytes in the low half of the second):
// a short text of storage that pads it with zero bytes to 12, read without a byte loop.
struct TwelveBytes {
  std::uint64_t low;
  std::uint64_t high;
};

inline TwelveBytes load_twelve(const char* bytes) {
  std::uint32_t tail;
  std::memcpy(&tail, bytes + 8, 4);
  if constexpr (std::endian::native == std::endian::big) tail = __builtin_bswap32(tail);
  return {byte_words::load(bytes, 8), tail};
}

inline void store_twelve(char* to, TwelveBytes words) {
  byte_words::store(to, words.low);
  auto tail = static_cast<std::uint32_t>(words.high);
  if constexpr (std::endian::native == std::endian::big) tail = __builtin_bswap32(tail);
  std::memcpy(to + 8, &tail, 4);
}

// What one pass over a text finds: whether it is ASCII, and whether it holds a letter from
// `first_letter` to first_letter + 25 (one that a case change of ASCII text changes).
struct AsciiLetters {
  bool ascii;
  bool letters;
};

inline AsciiLetters scan_ascii_letters(std::string_view text, unsigned char first_letter) {
  using namespace byte_words;
  std::uint64_t high = 0;
  std::uint64_t letters = 0;
  const auto scan = [&](std::uint64_t word) {
    high |= word;
    letters |= bytes_between(word, first_letter, first_letter + 25);
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) scan(load(text.data() + i, 8));
  if (i < text.size()) {
    // The last eight bytes, overlapping bytes seen already, rather than a byte loop whose
    // length varies from text to text.
    scan(text.size() >= 8 ? load(text.data() + text.size() - 8, 8)
                          : load(text.data() + i, text.size() - i));
  }
  return {(high & kHighs) == 0, letters != 0};
}

}  // namespace pelto
