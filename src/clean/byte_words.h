// Text handled eight bytes at a time in a 64-bit word (first byte lowest). Each test marks
// the bytes it finds with 0x80 and leaves every other bit clear, with no carry between bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace pelto::byte_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Up to eight bytes; missing bytes read as 0.
inline std::uint64_t load(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  if (count == 8) {
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
  }
  return word;
}

inline void store(char* bytes, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(bytes, &word, 8);
}

// The high bits of the first `count` bytes (count at most 8).
constexpr std::uint64_t first_bytes(std::size_t count) {
  return count >= 8 ? kHighs : kHighs & ((std::uint64_t{1} << (8 * count)) - 1);
}

constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return ~(((word & ~kHighs) + ~kHighs) | word | ~kHighs);
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char value) {
  return zero_bytes(word ^ (kOnes * value));
}

// Bytes from `low` to `high`, both ASCII (below 0x80); bytes from 0x80 up never match.
constexpr std::uint64_t bytes_between(std::uint64_t word, unsigned char low, unsigned char high) {
  const std::uint64_t seven_bits = word & ~kHighs;
  const std::uint64_t at_least_low = seven_bits + kOnes * (0x80 - low);
  const std::uint64_t above_high = seven_bits + kOnes * (0x7F - high);
  return at_least_low & ~above_high & ~word & kHighs;
}

// A text shorter than 16 bytes whose 16 bytes at data() may be read whole: a string owns
// capacity() + 1 bytes there, and the inline buffer gives every string a capacity of at least
// 15. Bytes past the size are unspecified; callers mask them or leave them unused.
inline constexpr std::size_t kShortText = 16;
inline bool short_text_readable(const std::string& text) {
  return text.size() < kShortText && text.capacity() + 1 >= kShortText;
}

// Position of the first or last marked byte of a non-zero test result.
inline std::size_t first_marked(std::uint64_t marks) {
  return std::countr_zero(marks) / 8;
}
inline std::size_t last_marked(std::uint64_t marks) {
  return (63 - std::countl_zero(marks)) / 8;
}

}  // namespace pelto::byte_words
