// The strip sets and the cut at both ends, one code point at a time past the ASCII bytes.
#include "text/text_strip.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <stdexcept>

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

std::string_view TextStrip::stripped(std::string_view text) const {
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
