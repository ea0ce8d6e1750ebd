// The vector loop compresses eight lanes in a register and stores the whole register, moving
// on by the kept count: storing a compression straight to memory is microcoded and slow on
// the Zen 4 cores that have AVX-512, and so, measured, are loads masked to the kept rows
// (a filter of two text columns took twice as long). So whole words are loaded whole, a null
// row's value is cleared in the register, and the last, partial word goes to the portable
// loop, which reads nothing past the last row.
#include "table/kept_elements.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelto {

namespace {

constexpr BitWord kAllRows = ~BitWord{0};
constexpr std::size_t kValueBytes = 8;

BitWord valid_word(const BitWord* nulls, std::size_t w) {
  return nulls == nullptr ? kAllRows : ~nulls[w];
}

// Every bit set where `condition` holds, none otherwise: a mask that selects without a branch.
std::uint64_t all_bits_if(bool condition) {
  return std::uint64_t{0} - static_cast<std::uint64_t>(condition);
}

}  // namespace

// Every row's value is written at the next free place, which moves on only for a kept row: no
// branch on the mask, which mispredicts on random masks.
std::size_t compact_values_by_loop(const void* values, std::size_t rows,
                                   std::span<const BitWord> kept, const BitWord* nulls, void* out) {
  const auto* in = static_cast<const unsigned char*>(values);
  auto* to = static_cast<unsigned char*>(out);
  std::size_t next = 0;
  for (std::size_t w = 0; w < kept.size(); ++w) {
    const BitWord keep = kept[w];
    if (keep == 0) continue;
    const std::size_t first = w * kWordBits;
    const BitWord valid_bits = valid_word(nulls, w);
    if (keep == kAllRows && valid_bits == kAllRows) {
      std::memcpy(to + next * kValueBytes, in + first * kValueBytes, kWordBits * kValueBytes);
      next += kWordBits;
      continue;
    }
    const std::size_t count = std::min(kWordBits, rows - first);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint64_t value = 0;
      std::memcpy(&value, in + (first + k) * kValueBytes, kValueBytes);
      value &= all_bits_if(((valid_bits >> k) & 1) != 0);
      std::memcpy(to + next * kValueBytes, &value, kValueBytes);
      next += (keep >> k) & 1;
    }
  }
  return next;
}

std::size_t compact_views_by_loop(const TextView* views, std::size_t rows,
                                  std::span<const BitWord> kept, TextView* out,
                                  std::uint64_t* block_bytes) {
  std::size_t next = 0;
  std::uint64_t bytes = 0;
  for (std::size_t w = 0; w < kept.size(); ++w) {
    const BitWord keep = kept[w];
    if (keep == 0) continue;
    const std::size_t first = w * kWordBits;
    const std::size_t count = std::min(kWordBits, rows - first);
    for (std::size_t k = 0; k < count; ++k) {
      const BitWord taken = (keep >> k) & 1;
      out[next] = views[first + k];
      // Only where asked: the count costs a short text column as much as its copy.
      if (block_bytes != nullptr) {
        bytes += views[first + k].bytes_in_block() & all_bits_if(taken != 0);
      }
      next += taken;
    }
  }
  if (block_bytes != nullptr) *block_bytes += bytes;
  return next;
}

namespace {

#if defined(__x86_64__)
#define PELTO_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,popcnt,bmi2")))

// The lines of one word's values 4 KiB ahead of `in`: asked for before the hardware's own
// prefetcher, which stops at page ends, a filter of 1 M rows took 7% less time. A prefetch
// past the end of the storage is harmless.
void prefetch_ahead(const void* in, std::size_t word_bytes) {
  constexpr std::size_t kAhead = 4096;
  constexpr std::size_t kLine = 64;
  const auto* ahead = static_cast<const char*>(in) + kAhead;
  for (std::size_t line = 0; line < word_bytes; line += kLine) {
    _mm_prefetch(ahead + line, _MM_HINT_T0);
  }
}

PELTO_AVX512 std::size_t compact_values_avx512(const void* values, std::size_t rows,
                                               std::span<const BitWord> kept, const BitWord* nulls,
                                               void* to) {
  auto* out = static_cast<unsigned char*>(to);
  std::size_t next = 0;
  const std::size_t whole_words = rows / kWordBits;
  for (std::size_t w = 0; w < whole_words; ++w) {
    const BitWord keep = kept[w];
    if (keep == 0) continue;
    const auto* in = static_cast<const unsigned char*>(values) + w * kWordBits * kValueBytes;
    prefetch_ahead(in, kWordBits * kValueBytes);
    const BitWord loaded = keep & valid_word(nulls, w);
    if (keep == kAllRows && loaded == kAllRows) {
      std::memcpy(out + next * kValueBytes, in, kWordBits * kValueBytes);
      next += kWordBits;
      continue;
    }
    for (std::size_t lane = 0; lane < kWordBits; lane += 8) {
      const auto take = static_cast<__mmask8>(keep >> lane);
      // Nulls are cleared after the compression (their kept positions by a bit extract): a
      // clear before it would be folded into a masked load.
      const auto valid_kept = static_cast<__mmask8>(_pext_u32((loaded >> lane) & 0xFF, take));
      const __m512i kept_values =
          _mm512_maskz_compress_epi64(take, _mm512_loadu_si512(in + lane * kValueBytes));
      _mm512_storeu_si512(out + next * kValueBytes,
                          _mm512_maskz_mov_epi64(valid_kept, kept_values));
      next += static_cast<std::size_t>(_mm_popcnt_u32(take));
    }
  }
  if (whole_words == kept.size()) return next;
  const std::size_t first = whole_words * kWordBits;
  return next + compact_values_by_loop(
                    static_cast<const unsigned char*>(values) + first * kValueBytes, rows - first,
                    kept.subspan(whole_words), nulls == nullptr ? nullptr : nulls + whole_words,
                    out + next * kValueBytes);
}

#endif

using CompactValues = std::size_t (*)(const void*, std::size_t, std::span<const BitWord>,
                                      const BitWord*, void*);

CompactValues chosen_values_loop() {
#if defined(__x86_64__)
  if (cpu_has_avx512_words()) return compact_values_avx512;
#endif
  return compact_values_by_loop;
}

}  // namespace

std::size_t compact_values(const void* values, std::size_t rows, std::span<const BitWord> kept,
                           const BitWord* nulls, void* out) {
  static const CompactValues loop = chosen_values_loop();
  return loop(values, rows, kept, nulls, out);
}

namespace {

// The lines of one word's views 4 KiB ahead, for views read from memory (see prefetch_ahead).
// Views a caller has just read are in cache: there the requests only got in the way (a
// filter by condition took 15% longer).
void prefetch_views_ahead(const TextView* in) {
  constexpr std::size_t kAhead = 4096;
  constexpr std::size_t kLine = 64;
  const auto* ahead = reinterpret_cast<const char*>(in) + kAhead;
  for (std::size_t line = 0; line < kWordBits * sizeof(TextView); line += kLine) {
    __builtin_prefetch(ahead + line);
  }
}

// A walk over the set bits copies only the kept views, a whole word's at once where every row
// is kept. Measured on 10 M rows of short texts, it took a quarter less time than compressing
// four views a register (AVX-512) both with 11% and with 86% of the rows kept: views are
// large enough that the walk's one copy per kept row beats a compress and store per four
// rows, kept or not.
template <bool kFromMemory>
std::size_t compact_views_by_walk(const TextView* views, std::size_t rows,
                                  std::span<const BitWord> kept, TextView* out,
                                  std::uint64_t* block_bytes) {
  std::size_t next = 0;
  std::uint64_t bytes = 0;
  for (std::size_t w = 0; w < kept.size(); ++w) {
    const BitWord keep = kept[w];
    if (keep == 0) continue;
    const TextView* in = views + w * kWordBits;
    if constexpr (kFromMemory) prefetch_views_ahead(in);
    if (keep == kAllRows && rows - w * kWordBits >= kWordBits) {
      std::memcpy(static_cast<void*>(out + next), in, kWordBits * sizeof(TextView));
      if (block_bytes != nullptr) {
        for (std::size_t k = 0; k < kWordBits; ++k) bytes += in[k].bytes_in_block();
      }
      next += kWordBits;
      continue;
    }
    for (BitWord rest = keep; rest != 0; rest &= rest - 1) {
      const TextView& view = in[std::countr_zero(rest)];
      out[next++] = view;
      if (block_bytes != nullptr) bytes += view.bytes_in_block();
    }
  }
  if (block_bytes != nullptr) *block_bytes += bytes;
  return next;
}

}  // namespace

std::size_t compact_views(const TextView* views, std::size_t rows, std::span<const BitWord> kept,
                          TextView* out, std::uint64_t* block_bytes) {
  return compact_views_by_walk<true>(views, rows, kept, out, block_bytes);
}

std::size_t compact_cached_views(const TextView* views, std::size_t rows,
                                 std::span<const BitWord> kept, TextView* out,
                                 std::uint64_t* block_bytes) {
  return compact_views_by_walk<false>(views, rows, kept, out, block_bytes);
}

}  // namespace pelto
