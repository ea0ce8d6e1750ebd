// A text is first checked 32 bytes at a time with AVX2 byte lookups, sixteen with SSSE3 where
// the processor lacks AVX2 (the method of Keiser and Lemire, "Validating UTF-8 In Less Than
// One Instruction Per Byte", as simdjson writes it); a kilobyte of ASCII is passed over at
// once. Only a text found invalid is walked
// byte by byte, under the Unicode table of well-formed sequences, to find where.
#include "io/utf8_text.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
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

#ifdef __SSE2__
bool has_byte_lookup() {
  static const bool supported = __builtin_cpu_supports("ssse3");
  return supported;
}

bool has_wide_byte_lookup() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

// Error classes of a byte and the byte before it; a pair is invalid when the three lookups
// (high and low half of the first byte, high half of the second) share a class.
constexpr char kTooShort = 1 << 0;   // a lead not followed by a continuation
constexpr char kTooLong = 1 << 1;    // a continuation after ASCII
constexpr char kOverlong3 = 1 << 2;  // E0 80..9F
constexpr char kTooLarge = 1 << 3;   // F4 90..BF, F5 and above
constexpr char kSurrogate = 1 << 4;  // ED A0..BF
constexpr char kOverlong2 = 1 << 5;  // C0, C1
constexpr char kTooLarge1000 = 1 << 6;
constexpr char kOverlong4 = 1 << 6;  // F0 80..8F
constexpr char kTwoConts = static_cast<char>(1 << 7);
constexpr char kCarry = kTooShort | kTooLong | kTwoConts;

struct Utf8Blocks {
  __m128i error = _mm_setzero_si128();
  __m128i previous = _mm_setzero_si128();
  __m128i incomplete = _mm_setzero_si128();  // the previous block ends inside a sequence
};

// The three lookup tables, indexed by a nibble: the high and low half of the first byte of a
// pair, the high half of the second.
struct Utf8Tables {
  __m128i first_high;
  __m128i first_low;
  __m128i second_high;
};

inline Utf8Tables utf8_tables() {
  return {
      _mm_setr_epi8(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
                    kTooLong, kTwoConts, kTwoConts, kTwoConts, kTwoConts,
                    kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
                    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
      _mm_setr_epi8(
          kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
          kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
          kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
          kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
          kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
          kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
          kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000),
      _mm_setr_epi8(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                    kTooShort, kTooShort,
                    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort,
                    kTooShort, kTooShort, kTooShort)};
}

// The most a byte may be in each of the last three places of a block without needing bytes
// past it.
constexpr char kLastComplete[3] = {static_cast<char>(0xEF), static_cast<char>(0xDF),
                                   static_cast<char>(0xBF)};

__attribute__((target("ssse3"))) inline void check_block(Utf8Blocks& state, __m128i input) {
  if (_mm_movemask_epi8(input) == 0) {  // ASCII: only a sequence left open is wrong
    state.error = _mm_or_si128(state.error, state.incomplete);
    return;
  }
  static const Utf8Tables tables = utf8_tables();
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  const __m128i previous1 = _mm_alignr_epi8(input, state.previous, 15);
  const __m128i first_high = _mm_shuffle_epi8(
      tables.first_high, _mm_and_si128(_mm_srli_epi16(previous1, 4), low_nibble));
  const __m128i first_low =
      _mm_shuffle_epi8(tables.first_low, _mm_and_si128(previous1, low_nibble));
  const __m128i second_high = _mm_shuffle_epi8(
      tables.second_high, _mm_and_si128(_mm_srli_epi16(input, 4), low_nibble));
  const __m128i special = _mm_and_si128(_mm_and_si128(first_high, first_low), second_high);
  // The third and fourth bytes of a sequence must be continuations: two continuations in a row
  // are wrong everywhere else.
  const __m128i previous2 = _mm_alignr_epi8(input, state.previous, 14);
  const __m128i previous3 = _mm_alignr_epi8(input, state.previous, 13);
  const __m128i third = _mm_subs_epu8(previous2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m128i fourth = _mm_subs_epu8(previous3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m128i must_continue =
      _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
  state.error = _mm_or_si128(state.error, _mm_xor_si128(must_continue, special));
  // A lead in the last three bytes that needs more bytes than the block has left.
  const __m128i last_complete = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                              kLastComplete[0], kLastComplete[1], kLastComplete[2]);
  state.incomplete = _mm_subs_epu8(input, last_complete);
  state.previous = input;
}

// The same check 32 bytes at a time where the processor has AVX2, each 64 bytes of ASCII
// passed over at once: on text that mixes ASCII and other letters, the test for ASCII in every
// sixteen bytes is what costs, as it is mispredicted.
struct WideUtf8Blocks {
  __m256i error;
  __m256i previous;
  __m256i incomplete;
};

__attribute__((target("avx2"))) inline __m256i both_lanes(__m128i table) {
  return _mm256_broadcastsi128_si256(table);
}

__attribute__((target("avx2"))) inline void check_wide_block(WideUtf8Blocks& state,
                                                             __m256i input) {
  static const Utf8Tables narrow = utf8_tables();
  const __m256i first_high_table = both_lanes(narrow.first_high);
  const __m256i first_low_table = both_lanes(narrow.first_low);
  const __m256i second_high_table = both_lanes(narrow.second_high);
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  // The block before this one's lanes: the last bytes of `previous`, then this block's first.
  const __m256i before = _mm256_permute2x128_si256(state.previous, input, 0x21);
  const __m256i previous1 = _mm256_alignr_epi8(input, before, 15);
  const __m256i first_high = _mm256_shuffle_epi8(
      first_high_table, _mm256_and_si256(_mm256_srli_epi16(previous1, 4), low_nibble));
  const __m256i first_low =
      _mm256_shuffle_epi8(first_low_table, _mm256_and_si256(previous1, low_nibble));
  const __m256i second_high = _mm256_shuffle_epi8(
      second_high_table, _mm256_and_si256(_mm256_srli_epi16(input, 4), low_nibble));
  const __m256i special =
      _mm256_and_si256(_mm256_and_si256(first_high, first_low), second_high);
  const __m256i previous2 = _mm256_alignr_epi8(input, before, 14);
  const __m256i previous3 = _mm256_alignr_epi8(input, before, 13);
  const __m256i third =
      _mm256_subs_epu8(previous2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth =
      _mm256_subs_epu8(previous3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth),
                                                 _mm256_set1_epi8(static_cast<char>(0x80)));
  state.error = _mm256_or_si256(state.error, _mm256_xor_si256(must_continue, special));
  const __m256i last_complete = _mm256_setr_epi8(
      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
      -1, -1, -1, -1, -1, -1, kLastComplete[0], kLastComplete[1], kLastComplete[2]);
  state.incomplete = _mm256_subs_epu8(input, last_complete);
  state.previous = input;
}

__attribute__((target("avx2"))) inline bool any_wide_bit(__m256i bits) {
  return !_mm256_testz_si256(bits, bits);
}

inline bool any_bit(__m128i bits) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF;
}

// Whether `text` is valid UTF-8 that ends at a sequence's end, where the processor lacks AVX2.
__attribute__((target("ssse3"))) bool valid_by_blocks(std::string_view text) {
  const auto* p = bytes_of(text);
  const auto* const end = p + text.size();
  Utf8Blocks state;
  for (std::size_t blocks = 0; end - p >= 16; p += 16, ++blocks) {
    check_block(state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    // A few blocks are enough to see a text that is not UTF-8: the walk then finds where.
    if (blocks % 64 == 63 && any_bit(state.error)) return false;
  }
  if (p < end) {
    alignas(16) unsigned char last[16] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    check_block(state, _mm_load_si128(reinterpret_cast<const __m128i*>(last)));
  }
  return !any_bit(_mm_or_si128(state.error, state.incomplete));
}

__attribute__((target("avx2"))) inline void check_wide_step(WideUtf8Blocks& state,
                                                            const unsigned char* at) {
  check_wide_block(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
  check_wide_block(state, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)));
}

// Text is passed over as ASCII a kilobyte at a time: a test per sixteen or 64 bytes would be
// mispredicted wherever ASCII and other letters mix, and cost more than the check it spares.
constexpr std::size_t kAsciiRun = 1024;

__attribute__((target("avx2"))) inline bool ascii_run(const unsigned char* at) {
  __m256i any = _mm256_setzero_si256();
  for (std::size_t i = 0; i < kAsciiRun; i += 32)
    any = _mm256_or_si256(any, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i)));
  return _mm256_movemask_epi8(any) == 0;
}

// Whether `text` is valid UTF-8 that ends at a sequence's end.
__attribute__((target("avx2"))) bool valid_by_wide_blocks(std::string_view text) {
  const auto* p = bytes_of(text);
  const auto* const end = p + text.size();
  WideUtf8Blocks state{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (; static_cast<std::size_t>(end - p) >= kAsciiRun; p += kAsciiRun) {
    if (ascii_run(p)) {  // only a sequence left open is wrong
      state.error = _mm256_or_si256(state.error, state.incomplete);
      continue;
    }
    for (std::size_t i = 0; i < kAsciiRun; i += 64) check_wide_step(state, p + i);
    if (any_wide_bit(state.error)) return false;
  }
  for (; end - p >= 64; p += 64) check_wide_step(state, p);
  if (p < end) {
    alignas(32) unsigned char last[64] = {};
    std::memcpy(last, p, static_cast<std::size_t>(end - p));
    check_wide_step(state, last);
  }
  return !any_wide_bit(_mm256_or_si256(state.error, state.incomplete));
}
#endif

// Whether `text` is valid UTF-8 ending at a sequence's end, found the fast way; false may also
// mean that no fast way is there.
bool valid_fast(std::string_view text) {
#ifdef __SSE2__
  if (has_wide_byte_lookup()) return valid_by_wide_blocks(text);
  return has_byte_lookup() && valid_by_blocks(text);
#else
  (void)text;
  return false;
#endif
}

// Where the last sequence of `text` starts when `text` cuts it short; text.size() otherwise.
std::size_t cut_sequence_start(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if (byte < 0x80) return text.size();
    if (byte < 0xC0) continue;  // a continuation: its lead is further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

}  // namespace

bool valid_utf8_head(std::string_view text) {
  return scan(bytes_of(text), bytes_of(text) + text.size()).stop != Stop::INVALID;
}

std::size_t first_invalid_utf8(std::string_view text) {
  if (valid_fast(text)) return text.size();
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
  const std::size_t whole = cut_sequence_start(piece);
  const std::size_t checked = valid_fast(piece.substr(0, whole)) ? whole : 0;
  const Scan found = scan(begin + checked, begin + piece.size());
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
  const std::size_t whole = cut_sequence_start(piece);
  if (valid_fast(piece.substr(0, whole))) {
    std::memcpy(o, p, whole);
    o += whole;
    p += whole;
  }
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
