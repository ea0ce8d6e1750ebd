// Record counting over bit masks of quotes, line feeds and carriage returns.
#include "csv/record_count.h"

#include <cstring>
#include <stdexcept>

#include "csv/csv_errors.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef PELTO_WIDE_RECORD_COUNT
#include <immintrin.h>
#endif

namespace pelto {

namespace {

// How far ahead the input is fetched into the cache: without it the hardware prefetcher was
// seen to halve the speed of this walk on the benchmark machine.
constexpr std::size_t kPrefetchDistance = 2048;

RecordCounter::ByteMasks masks_of(const char* block, bool delimiters, char delimiter) {
  RecordCounter::ByteMasks masks{0, 0, 0, 0};
#ifdef __SSE2__
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i delimiter_bytes = _mm_set1_epi8(delimiter);
  for (int lane = 0; lane < 4; ++lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * lane));
    const auto bits = [&](__m128i wanted) {
      return static_cast<std::uint64_t>(
                 static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
             << (16 * lane);
    };
    masks.quotes |= bits(quote);
    masks.line_feeds |= bits(line_feed);
    masks.carriage_returns |= bits(carriage_return);
    if (delimiters) masks.delimiters |= bits(delimiter_bytes);
  }
#else
  for (std::size_t i = 0; i < RecordCounter::kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == '"') masks.quotes |= bit;
    if (block[i] == '\n') masks.line_feeds |= bit;
    if (block[i] == '\r') masks.carriage_returns |= bit;
    if (delimiters && block[i] == delimiter) masks.delimiters |= bit;
  }
#endif
  return masks;
}

// Bit i set when an odd number of bits at or below i are set in `bits`.
std::uint64_t prefix_parity(std::uint64_t bits) {
  for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
  return bits;
}

// Without a popcnt instruction to rely on, a few word operations.
int bit_count(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
}

// The highest set bit of a non-zero word and every bit below it.
std::uint64_t highest_bit_and_below(std::uint64_t bits) {
  return ~std::uint64_t{0} >> __builtin_clzll(bits);
}

}  // namespace

// `valid` marks the bytes of the block that belong to the region.
template <bool kCuts>
void RecordCounter::add_block(const char* block, std::uint64_t valid) {
  const ByteMasks masks = masks_of(block, dialect_ == Dialect::FIELD_START, delimiter_);
  const std::uint64_t parity = prefix_parity(masks.quotes & valid);
  records_ +=
      static_cast<std::uint64_t>(bit_count(settle_block<kCuts>(block, masks, parity, valid)));
}

// Parity is exact where every quote that opens a section stands at a field start, as in most
// files; a block with a quote elsewhere outside quotes (text under FIELD_START) is walked byte
// by byte.
std::uint64_t RecordCounter::inside_of(const char* block, const ByteMasks& masks,
                                       std::uint64_t parity, std::uint64_t valid) {
  const std::uint64_t inside = parity ^ (in_quotes_ ? ~std::uint64_t{0} : 0);
  if (dialect_ != Dialect::FIELD_START) return inside;
  if (masks.quotes == 0) {  // most blocks: nothing opens, and only the last byte matters next
    const char last = block[kBlock - 1];
    can_open_ = last == delimiter_ || last == '\n' || last == '\r';
    return inside;
  }
  const std::uint64_t boundaries =
      masks.delimiters | masks.line_feeds | masks.carriage_returns | masks.quotes;
  const std::uint64_t may_open = (boundaries << 1) | (can_open_ ? 1 : 0);
  if ((masks.quotes & valid & inside & ~may_open) == 0) {
    can_open_ = (boundaries >> 63) != 0;
    return inside;
  }
  return walked_inside(block, valid);
}

std::uint64_t RecordCounter::walked_inside(const char* block, std::uint64_t valid) {
  bool quoted = in_quotes_;
  bool can_open = can_open_;
  std::uint64_t inside = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (((valid >> i) & 1) != 0) {
      const char c = block[i];
      if (quoted) {
        if (c == '"') {
          quoted = false;
          can_open = true;  // a quote right after the closing one is a doubled quote
        }
      } else if (c == '"') {
        quoted = can_open;  // anywhere else a quote is text
      } else {
        can_open = c == delimiter_ || c == '\n' || c == '\r';
      }
    }
    if (quoted) inside |= std::uint64_t{1} << i;
  }
  can_open_ = can_open;
  return inside;
}

// The block's record ends, with `parity` the prefix parity of its quotes. Returns the ends
// that close a non-blank record in the plain way, for the caller to count; counts the others.
template <bool kCuts>
std::uint64_t RecordCounter::settle_block(const char* block, const ByteMasks& masks,
                                          std::uint64_t parity, std::uint64_t valid) {
  const std::uint64_t inside = inside_of(block, masks, parity, valid);
  const std::uint64_t quotes = masks.quotes & valid;
  if (const std::uint64_t openers = quotes & inside; openers != 0) {
    // A quote right after a closing one continues the section it closed.
    const std::uint64_t fresh = openers & ~((quotes << 1) | (last_was_quote_ ? 1 : 0));
    if (fresh != 0) section_start_ = fed_ + static_cast<std::uint64_t>(63 - __builtin_clzll(fresh));
  }
  last_was_quote_ = (quotes >> 63) != 0;
  in_quotes_ = (inside >> 63) != 0;
  const std::uint64_t carriage_returns = masks.carriage_returns & valid;
  const std::uint64_t line_feeds = masks.line_feeds & valid;
  std::uint64_t ends = 0;
  std::uint64_t content = 0;
  if (dialect_ == Dialect::MODULE) {
    ends = line_feeds & ~inside;
    content = valid & ~carriage_returns & ~ends;
  } else {
    // A carriage return before a line feed is part of that line end. One in the last byte is
    // taken as an end of its own: a line feed after it is then a blank record, not counted.
    const std::uint64_t lone = carriage_returns & ~(line_feeds >> 1);
    ends = (line_feeds | lone) & ~inside;
    content = valid & ~((line_feeds | carriage_returns) & ~inside);
  }
  // Anything but a carriage return or a record end makes its record non-blank.
  // An end right after content, or after one carriage return (that ends nothing) after
  // content, closes a non-blank record. The few others (blank lines, runs of carriage returns,
  // ends in the first two bytes of the block) are looked at one by one.
  const std::uint64_t plain =
      ends & ((content << 1) | (((carriage_returns & ~ends) << 1) & (content << 2)));
  for (std::uint64_t others = ends & ~plain; others != 0; others &= others - 1) {
    const std::uint64_t before = (others & (~others + 1)) - 1;
    const std::uint64_t earlier_ends = ends & before;
    const bool non_blank = earlier_ends == 0
                               ? pending_content_ || (content & before) != 0
                               : (content & before & ~highest_bit_and_below(earlier_ends)) != 0;
    if (non_blank) ++records_;
  }
  if constexpr (kCuts) {
    if (next_target_ - 1 < fed_ + kBlock) note_cuts(ends);
  }
  if (ends == 0) {
    pending_content_ = pending_content_ || content != 0;
  } else {
    pending_content_ = (content & ~highest_bit_and_below(ends)) != 0;
    whole_records_size_ = fed_ + static_cast<std::uint64_t>(64 - __builtin_clzll(ends));
  }
  fed_ += kBlock;
  return plain;
}

// The record starts after the block's `ends` that are the first at or after a target's
// byte before it; several targets may fall in one block.
void RecordCounter::note_cuts(std::uint64_t ends) {
  while (next_target_ - 1 < fed_ + kBlock) {
    const std::uint64_t look_from = next_target_ - 1;
    const std::uint64_t later =
        ends & (~std::uint64_t{0} << (look_from > fed_ ? look_from - fed_ : 0));
    if (later == 0) return;
    const std::uint64_t cut = fed_ + static_cast<std::uint64_t>(__builtin_ctzll(later)) + 1;
    cuts_.push_back(cut);
    while (next_target_ <= cut) next_target_ += cut_step_;
  }
}

#ifdef PELTO_WIDE_RECORD_COUNT
namespace {

// Bit i set where byte i of the 64 bytes in `low` and `high` equals the byte in `wanted`.
__attribute__((target("avx2"))) inline std::uint64_t wide_bits(__m256i low, __m256i high,
                                                               __m256i wanted) {
  const auto low_bits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  const auto high_bits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return static_cast<std::uint64_t>(low_bits) | (static_cast<std::uint64_t>(high_bits) << 32);
}

}  // namespace

// The same walk with 32-byte compares, a carry-less multiply for the quote parity and the
// popcnt instruction, on processors that have them.
template <bool kCuts>
__attribute__((target("avx2,pclmul,popcnt"))) const char* RecordCounter::add_wide_blocks(
    const char* p, const char* end) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i line_feed = _mm256_set1_epi8('\n');
  const __m256i carriage_return = _mm256_set1_epi8('\r');
  const __m256i delimiter = _mm256_set1_epi8(delimiter_);
  const __m128i all_ones = _mm_set1_epi8(static_cast<char>(0xFF));
  for (; end - p >= static_cast<std::ptrdiff_t>(kBlock); p += kBlock) {
    __builtin_prefetch(p + kPrefetchDistance);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    ByteMasks masks{wide_bits(low, high, quote), wide_bits(low, high, line_feed),
                    wide_bits(low, high, carriage_return), 0};
    // Delimiters matter only to tell where a quote may open a section (inside_of).
    if (dialect_ == Dialect::FIELD_START && masks.quotes != 0)
      masks.delimiters = wide_bits(low, high, delimiter);
    // Multiplying by all ones without carries gives each bit the parity of the bits below
    // and at it.
    const auto parity = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
        _mm_set_epi64x(0, static_cast<long long>(masks.quotes)), all_ones, 0)));
    records_ += static_cast<std::uint64_t>(
        __builtin_popcountll(settle_block<kCuts>(p, masks, parity, ~std::uint64_t{0})));
  }
  return p;
}

namespace {

bool has_wide_instructions() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
         __builtin_cpu_supports("popcnt");
}

}  // namespace
#endif

void RecordCounter::add(const char* bytes, std::size_t size) {
  if (cut_step_ == 0) {
    add_blocks<false>(bytes, size);
  } else {
    add_blocks<true>(bytes, size);
  }
}

template <bool kCuts>
void RecordCounter::add_blocks(const char* bytes, std::size_t size) {
  const char* p = bytes;
  const char* const end = bytes + size;
#ifdef PELTO_WIDE_RECORD_COUNT
  static const bool wide = has_wide_instructions();
  if (wide && walk_ == Walk::FASTEST) p = add_wide_blocks<kCuts>(p, end);
#endif
  for (; end - p >= static_cast<std::ptrdiff_t>(kBlock); p += kBlock) {
    __builtin_prefetch(p + kPrefetchDistance);
    add_block<kCuts>(p, ~std::uint64_t{0});
  }
  if (p < end) {
    char tail[kBlock] = {};
    const auto rest = static_cast<std::size_t>(end - p);
    std::memcpy(tail, p, rest);
    add_block<kCuts>(tail, (std::uint64_t{1} << rest) - 1);
  }
}

std::uint64_t RecordCounter::finish() const {
  if (in_quotes_) throw CsvInputError(kUnterminatedQuote, section_start_);
  return records_ + (pending_content_ ? 1 : 0);
}

std::uint64_t count_records(std::string_view data, std::size_t start) {
  return count_records(data, start, SpecialBytes('"'));
}

std::uint64_t count_records(std::string_view data, std::size_t start, const SpecialBytes& special) {
  RecordCounter counter(special);
  if (start < data.size()) counter.add(data.data() + start, data.size() - start);
  try {
    return counter.finish();
  } catch (const CsvInputError& error) {
    throw CsvInputError(error.what(), start + *error.offset());
  }
}

}  // namespace pelto
