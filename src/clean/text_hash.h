// A fast hash of a text for tables private to one operation (never stored, never compared
// across builds): equal texts hash alike, and the bits of the result are spread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "clean/row_identity.h"

namespace pelto {

namespace text_hash_detail {

template <class Word>
Word load_word(const char* at) {
  Word word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace text_hash_detail

// Eight bytes at a time, each word folded in by one multiplication, the last (partial) word
// read with overlapping loads as small hashes do: texts of a column are mostly short, where
// this takes a few instructions and std::hash several dozen. Tables only need equal texts to
// hash alike and the bits spread over the whole word.
inline std::uint64_t text_hash(std::string_view text) {
  using text_hash_detail::load_word;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::uint64_t hash = size * 0x9e3779b97f4a7c15ULL;
  std::size_t at = 0;
  for (; at + 8 < size; at += 8) {
    hash = (hash ^ load_word<std::uint64_t>(data + at)) * 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 29;
  }
  std::uint64_t last = 0;  // the final 1 to 8 bytes
  if (size >= 8) {
    last = load_word<std::uint64_t>(data + size - 8);
  } else if (size >= 4) {
    last = std::uint64_t{load_word<std::uint32_t>(data)} << 32 |
           load_word<std::uint32_t>(data + size - 4);
  } else if (size > 0) {
    const auto byte = [data](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(data[i])};
    };
    last = byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1);
  }
  return mix_hash((hash ^ last) * 0xbf58476d1ce4e5b9ULL);
}

}  // namespace pelto
