// The strip sets and the cut at both ends, one code point at a time past the ASCII bytes.
#include "text/text_strip.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "clean/byte_words.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

bool is_python_space(UChar32 c) {
  const auto direction = u_charDirection(c);
  return direction == U_WHITE_SPACE_NEUTRAL || direction == U_BLOCK_SEPARATOR ||
         direction == U_SEGMENT_SEPARATOR || u_charType(c) == U_SPACE_SEPARATOR;
}

// Python's white space, read once from ICU's properties: a few dozen code points.
const std::vector<char32_t>& python_space() {
  static const std::vector<char32_t> spaces = [] {
    std::vector<char32_t> found;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
      if (is_python_space(c)) found.push_back(static_cast<char32_t>(c));
    }
    return found;
  }();
  return spaces;
}

// The ASCII bytes of Python's white space, tab to carriage return and the separators from
// \x1c to the space, are two ranges: eight bytes are tested at once.
constexpr bool is_ascii_python_space(unsigned c) {
  return (c >= 9 && c <= 13) || (c >= 28 && c <= 32);
}
std::uint64_t ascii_python_space_bytes(std::uint64_t word) {
  return byte_words::bytes_between(word, 9, 13) | byte_words::bytes_between(word, 28, 32);
}

}  // namespace

TextStrip::TextStrip() {
  for (const char32_t c : python_space()) {
    if (c < 128) {
      ascii_[c] = true;
    } else {
      others_.push_back(c);
    }
  }
  index_others();
  by_words_ = true;
  for (unsigned c = 0; c < 128; ++c) by_words_ = by_words_ && ascii_[c] == is_ascii_python_space(c);
}

void TextStrip::index_others() {
  for (const char32_t c : others_) {
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    first_bytes_[bytes[0]] = true;
    last_bytes_[bytes[length - 1]] = true;
  }
}

TextStrip::TextStrip(std::string_view characters) {
  if (!is_valid_utf8(characters)) throw std::invalid_argument("chars is not valid UTF-8");
  const auto* bytes = reinterpret_cast<const uint8_t*>(characters.data());
  const auto size = static_cast<int32_t>(characters.size());
  for (int32_t i = 0; i < size;) {
    UChar32 c;
    U8_NEXT_UNSAFE(bytes, i, c);
    if (c < 128) {
      ascii_[c] = true;
    } else {
      others_.push_back(static_cast<char32_t>(c));
    }
  }
  std::sort(others_.begin(), others_.end());
  index_others();
}

bool TextStrip::contains(char32_t c) const {
  return c < 128 ? ascii_[c] : std::binary_search(others_.begin(), others_.end(), c);
}

// The cut found from the first and last eight bytes; none when an end holds eight white space
// bytes or more, or its first byte kept may begin (or end) a code point of the set.
std::optional<std::string_view> TextStrip::stripped_by_words(std::string_view text) const {
  using namespace byte_words;
  const std::uint64_t head_kept = ~ascii_python_space_bytes(load(text.data(), 8)) & kHighs;
  const std::uint64_t tail_kept =
      ~ascii_python_space_bytes(load(text.data() + text.size() - 8, 8)) & kHighs;
  if (head_kept == 0 || tail_kept == 0) return std::nullopt;
  const std::size_t front = first_marked(head_kept);
  const std::size_t back = 7 - last_marked(tail_kept);
  const auto first = static_cast<unsigned char>(text[front]);
  const auto last = static_cast<unsigned char>(text[text.size() - 1 - back]);
  if ((first >= 0x80 && first_bytes_[first]) || (last >= 0x80 && last_bytes_[last])) {
    return std::nullopt;
  }
  return text.substr(front, text.size() - front - back);
}

std::string_view TextStrip::stripped(std::string_view text) const {
  // Only past a view's inline bytes: for short texts of varying length the branch cost more
  // than the byte loop, which mostly stops at the first and last byte.
  if (by_words_ && text.size() > 12) {
    if (const auto cut = stripped_by_words(text)) return *cut;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t begin = 0;
  auto end = static_cast<int32_t>(text.size());
  while (begin < end) {
    if (bytes[begin] < 0x80) {
      if (!ascii_[bytes[begin]]) break;
      ++begin;
      continue;
    }
    if (!first_bytes_[bytes[begin]]) break;
    int32_t next = begin;
    UChar32 c;
    U8_NEXT_UNSAFE(bytes, next, c);
    if (!contains(static_cast<char32_t>(c))) break;
    begin = next;
  }
  while (end > begin) {
    if (bytes[end - 1] < 0x80) {
      if (!ascii_[bytes[end - 1]]) break;
      --end;
      continue;
    }
    if (!last_bytes_[bytes[end - 1]]) break;
    int32_t previous = end;
    UChar32 c;
    U8_PREV_UNSAFE(bytes, previous, c);
    if (!contains(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return text.substr(begin, end - begin);
}

}  // namespace pelto
