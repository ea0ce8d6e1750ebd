// The strip sets and the cut at both ends, one code point at a time past the ASCII bytes.
#include "text/text_strip.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "clean/byte_words.h"
#include "core/cpu_features.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

// Cuts a set of code points from both ends of a text and returns a view into that text, without
// copying. Set members below 128 sit in a lookup table and the rest in a sorted vector, so ASCII
// bytes are tested without decoding. The set is either the white space found by scanning ICU's
// properties or the code points of a given string.
bool is_python_space(UChar32 c) {
  const auto direction = u_charDirection(c);
  // Both tests are needed: a tab is a control character known only by its direction, while a
  // no-break space is known only by its category.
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

// The white space past ASCII that the vector cut finds by its bytes.
constexpr char32_t kVectorSpace[] = {0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
                                     0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                     0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

#if defined(__x86_64__)
#define PELTO_AVX512_BYTES __attribute__((target("avx512f,avx512bw,bmi,bmi2")))

PELTO_AVX512_BYTES __mmask64 equal_bytes(__m512i bytes, unsigned char value) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(value)));
}

PELTO_AVX512_BYTES __mmask64 bytes_from(__m512i bytes, unsigned char low, unsigned char high) {
  return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(low))),
                                _mm512_set1_epi8(static_cast<char>(high - low)));
}

// Marks every byte of the white space in `text` (up to 64 bytes): the ASCII ranges, and each
// byte of the sequences of kVectorSpace, found by their first byte and the bytes after it.
PELTO_AVX512_BYTES __mmask64 python_space_bytes(std::string_view text) {
  const __mmask64 in_text = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(text.size()));
  const __m512i first = _mm512_maskz_loadu_epi8(in_text, text.data());
  const __mmask64 ascii = bytes_from(first, 9, 13) | bytes_from(first, 28, 32);
  const __mmask64 leads = equal_bytes(first, 0xC2) | bytes_from(first, 0xE1, 0xE3);
  if ((leads & in_text) == 0) return ascii & in_text;
  const __m512i second = _mm512_maskz_loadu_epi8(in_text >> 1, text.data() + 1);
  const __m512i third = _mm512_maskz_loadu_epi8(in_text >> 2, text.data() + 2);
  const __mmask64 two =
      equal_bytes(first, 0xC2) & (equal_bytes(second, 0x85) | equal_bytes(second, 0xA0));
  const __mmask64 e2_80 = equal_bytes(first, 0xE2) & equal_bytes(second, 0x80) &
                          (bytes_from(third, 0x80, 0x8A) | equal_bytes(third, 0xA8) |
                           equal_bytes(third, 0xA9) | equal_bytes(third, 0xAF));
  const __mmask64 three =
      e2_80 | (equal_bytes(first, 0xE2) & equal_bytes(second, 0x81) & equal_bytes(third, 0x9F)) |
      (equal_bytes(first, 0xE1) & equal_bytes(second, 0x9A) & equal_bytes(third, 0x80)) |
      (equal_bytes(first, 0xE3) & equal_bytes(second, 0x80) & equal_bytes(third, 0x80));
  return (ascii | two | two << 1 | three | three << 1 | three << 2) & in_text;
}

bool cpu_runs_vector_strip() {
  return cpu_has_avx512_bytes();
}
#else
bool cpu_runs_vector_strip() {
  return false;
}
#endif

}  // namespace

#if defined(__x86_64__)
PELTO_AVX512_BYTES std::string_view stripped_python_space(std::string_view text) {
  const __mmask64 in_text = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(text.size()));
  const __mmask64 kept = ~python_space_bytes(text) & in_text;
  if (kept == 0) return text.substr(text.size());  // all cut, as the byte loops cut it
  const auto front = static_cast<std::size_t>(_tzcnt_u64(kept));
  const auto end = static_cast<std::size_t>(64 - std::countl_zero(kept));
  return text.substr(front, end - front);
}

#else
std::string_view stripped_python_space(std::string_view text) {
  return text;
}
#endif

TextStrip::TextStrip(Version version) {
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
  by_vector_ =
      by_words_ && version == Version::CHOSEN && cpu_runs_vector_strip() &&
      std::equal(others_.begin(), others_.end(), std::begin(kVectorSpace), std::end(kVectorSpace));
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

std::string_view TextStrip::stripped_by_bytes(std::string_view text) const {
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
