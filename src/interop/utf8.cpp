// UTF-8 validation with an eight-byte ASCII fast path: most text in frames is ASCII.
#include "interop/utf8.h"

#include <cstdint>
#include <cstring>

namespace pelto {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence starting at text[i], or 0 when it is not valid.
std::size_t sequence_length(const unsigned char* text, std::size_t i, std::size_t size) {
  const unsigned char lead = text[i];
  const std::size_t left = size - i;
  if (lead >= 0xC2 && lead <= 0xDF) {
    return left >= 2 && is_continuation(text[i + 1]) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !is_continuation(text[i + 1]) || !is_continuation(text[i + 2])) return 0;
    if (lead == 0xE0 && text[i + 1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && text[i + 1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !is_continuation(text[i + 1]) || !is_continuation(text[i + 2]) ||
        !is_continuation(text[i + 3])) {
      return 0;
    }
    if (lead == 0xF0 && text[i + 1] < 0x90) return 0;   // overlong
    if (lead == 0xF4 && text[i + 1] >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view view) noexcept {
  const auto* text = reinterpret_cast<const unsigned char*>(view.data());
  const std::size_t size = view.size();
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text + i, 8);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    if (text[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = sequence_length(text, i, size);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace pelto
