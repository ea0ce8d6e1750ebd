// The checks walk ASCII sixty-four bytes at a time, which is most of any real file, and each
// other sequence byte by byte under the Unicode table of well-formed sequences.
#include "io/utf8_text.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pelto {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

enum class Stop { END, INVALID, CUT };

struct Scan {
  const unsigned char* at;  // the first byte not taken
  Stop stop;
  unsigned subpart;  // bytes of the maximal invalid subpart at `at` (INVALID)
};

inline bool in(unsigned char b, unsigned char low, unsigned char high) {
  return b >= low && b <= high;
}

// One sequence at p: its length when valid; else INVALID with the length of its maximal
// subpart, or CUT when every byte up to `end` is a valid start of one.
inline Scan sequence_at(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  unsigned length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return {p + 1, Stop::END, 0};
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;  // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {p, Stop::INVALID, 1};
  }
  for (unsigned i = 1; i < length; ++i) {
    if (p + i >= end) return {p, Stop::CUT, i};
    const bool fits = i == 1 ? in(p[i], low, high) : in(p[i], 0x80, 0xBF);
    if (!fits) return {p, Stop::INVALID, i};
  }
  return {p + length, Stop::END, 0};
}

// Whether the 64 bytes at p are all ASCII.
inline bool ascii_block(const unsigned char* p) {
#ifdef __SSE2__
  const auto load = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i); };
  const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_or_si128(load(2), load(3)));
  return _mm_movemask_epi8(any) == 0;
#else
  std::uint64_t words[8];
  std::memcpy(words, p, sizeof(words));
  std::uint64_t any = 0;
  for (const std::uint64_t word : words) any |= word;
  return (any & 0x8080808080808080ULL) == 0;
#endif
}

// Valid text from p on, up to the first sequence that is invalid or cut by `end`.
Scan scan(const unsigned char* p, const unsigned char* end) {
  while (p < end) {
    while (end - p >= 64 && ascii_block(p)) p += 64;
    const unsigned char* const stop = end - p > 64 ? p + 64 : end;
    while (p < stop) {
      if (*p < 0x80) {
        ++p;
        continue;
      }
      const Scan step = sequence_at(p, end);
      if (step.stop != Stop::END) return step;
      p = step.at;
    }
  }
  return {end, Stop::END, 0};
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

bool valid_utf8_head(std::string_view text) {
  return scan(bytes_of(text), bytes_of(text) + text.size()).stop != Stop::INVALID;
}

std::size_t first_invalid_utf8(std::string_view text) {
  const Scan found = scan(bytes_of(text), bytes_of(text) + text.size());
  if (found.stop == Stop::END) return text.size();
  return static_cast<std::size_t>(found.at - bytes_of(text));
}

Utf8Pieces::Joined Utf8Pieces::join_carried(std::string_view& piece, std::string& sequence) {
  std::string joined = carried_;
  joined.append(piece.substr(0, kMaxCarried));
  const auto* const begin = bytes_of(joined);
  const Scan step = sequence_at(begin, begin + joined.size());
  if (step.stop == Stop::CUT) {  // the piece was too short to finish it
    carried_ = joined;
    piece = {};
    return Joined::WAITING;
  }
  const bool valid = step.stop == Stop::END;
  const std::size_t length = valid ? static_cast<std::size_t>(step.at - begin) : step.subpart;
  piece.remove_prefix(length - carried_.size());
  carried_.clear();
  if (valid) sequence = joined.substr(0, length);
  return valid ? Joined::VALID : Joined::INVALID;
}

void Utf8Pieces::check(std::string_view piece) {
  const std::uint64_t piece_offset = offset_;
  offset_ += piece.size();
  if (!carried_.empty()) {
    const std::uint64_t carried_at = piece_offset - carried_.size();
    const auto lead = static_cast<unsigned char>(carried_[0]);
    std::string sequence;
    const Joined joined = join_carried(piece, sequence);
    if (joined == Joined::WAITING) return;
    if (joined == Joined::INVALID) throw InvalidUtf8(carried_at, lead);
  }
  const std::uint64_t at = offset_ - piece.size();
  const auto* const begin = bytes_of(piece);
  const Scan found = scan(begin, begin + piece.size());
  const auto position = static_cast<std::size_t>(found.at - begin);
  if (found.stop == Stop::INVALID) throw InvalidUtf8(at + position, *found.at);
  if (found.stop == Stop::CUT) carried_.assign(piece.substr(position));
}

std::size_t Utf8Pieces::repair(std::string_view piece, char* const out) {
  offset_ += piece.size();
  char* o = out;
  if (!carried_.empty()) {
    std::string sequence;
    const Joined joined = join_carried(piece, sequence);
    if (joined == Joined::WAITING) return 0;
    const std::string_view written = joined == Joined::VALID ? sequence : kReplacement;
    std::memcpy(o, written.data(), written.size());
    o += written.size();
  }
  const auto* p = bytes_of(piece);
  const auto* const end = p + piece.size();
  while (p < end) {
    const Scan found = scan(p, end);
    const auto valid = static_cast<std::size_t>(found.at - p);
    std::memcpy(o, p, valid);
    o += valid;
    if (found.stop == Stop::END) break;
    if (found.stop == Stop::CUT) {
      carried_.assign(reinterpret_cast<const char*>(found.at),
                      static_cast<std::size_t>(end - found.at));
      break;
    }
    std::memcpy(o, kReplacement.data(), kReplacement.size());
    o += kReplacement.size();
    p = found.at + found.subpart;
  }
  return static_cast<std::size_t>(o - out);
}

void Utf8Pieces::finish_check() const {
  if (!carried_.empty())
    throw InvalidUtf8(offset_ - carried_.size(), static_cast<unsigned char>(carried_[0]));
}

std::size_t Utf8Pieces::finish_repair(char* out) {
  if (carried_.empty()) return 0;
  carried_.clear();
  std::memcpy(out, kReplacement.data(), kReplacement.size());
  return kReplacement.size();
}

}  // namespace pelto
