// The bit loops, chosen once per process: BMI2's parallel bit extract is one cycle on most
// processors that have it, but microcoded and slower than the loop on the first two Zen
// cores; the generic x86-64 build has no popcount instruction (std::popcount calls a
// library routine), and AVX-512 packs 64 bools with one compare.
#include "table/bit_compaction.h"

#include <bit>
#include <cstring>

#include "core/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelto {

BitWord extract_bits_by_loop(BitWord bits, BitWord keep) {
  BitWord packed = 0;
  unsigned count = 0;
  for (BitWord rest = keep; rest != 0; rest &= rest - 1) {
    packed |= ((bits >> std::countr_zero(rest)) & 1) << count++;
  }
  return packed;
}

// Eight bools (bytes of 0 or 1) are read as one integer whose multiple by kGatherBytes holds
// byte i's bit at bit 56 + i.
std::vector<BitWord> packed_mask_by_loop(std::span<const bool> mask) {
  constexpr std::uint64_t kGatherBytes = 0x0102040810204080;
  std::vector<BitWord> words(word_count(mask.size()), 0);
  const std::size_t whole_bytes = mask.size() / 8;
  for (std::size_t i = 0; i < whole_bytes; ++i) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, mask.data() + i * 8, sizeof eight);
    words[i / 8] |= ((eight * kGatherBytes) >> 56) << (i % 8 * 8);
  }
  for (std::size_t row = whole_bytes * 8; row < mask.size(); ++row) {
    words[row / kWordBits] |= static_cast<BitWord>(mask[row]) << (row % kWordBits);
  }
  return words;
}

namespace {

ExtractedBits extract_by_loop(BitWord bits, BitWord keep) {
  return {extract_bits_by_loop(bits, keep), static_cast<unsigned>(std::popcount(keep))};
}

std::uint64_t count_by_loop(std::span<const BitWord> words) {
  std::uint64_t count = 0;
  for (const BitWord word : words) count += static_cast<std::uint64_t>(std::popcount(word));
  return count;
}

#if defined(__x86_64__)
__attribute__((target("popcnt"))) ExtractedBits extract_counting(BitWord bits, BitWord keep) {
  return {extract_bits_by_loop(bits, keep), static_cast<unsigned>(_mm_popcnt_u64(keep))};
}

__attribute__((target("bmi2,popcnt"))) ExtractedBits extract_by_instruction(BitWord bits,
                                                                            BitWord keep) {
  return {_pext_u64(bits, keep), static_cast<unsigned>(_mm_popcnt_u64(keep))};
}

__attribute__((target("popcnt"))) std::uint64_t count_by_instruction(
    std::span<const BitWord> words) {
  std::uint64_t count = 0;
  for (const BitWord word : words) count += static_cast<std::uint64_t>(_mm_popcnt_u64(word));
  return count;
}

__attribute__((target("avx512f,avx512bw"))) std::vector<BitWord> packed_by_compare(
    std::span<const bool> mask) {
  std::vector<BitWord> words(word_count(mask.size()), 0);
  const std::size_t whole = mask.size() / kWordBits;
  for (std::size_t w = 0; w < whole; ++w) {
    const __m512i bools = _mm512_loadu_si512(mask.data() + w * kWordBits);
    words[w] = _mm512_test_epi8_mask(bools, bools);
  }
  for (std::size_t row = whole * kWordBits; row < mask.size(); ++row) {
    words[row / kWordBits] |= static_cast<BitWord>(mask[row]) << (row % kWordBits);
  }
  return words;
}

bool extract_instruction_pays() {
  return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") &&
         !__builtin_cpu_is("znver2");
}
#endif

struct BitLoops {
  ExtractedBits (*extract)(BitWord, BitWord) = extract_by_loop;
  std::uint64_t (*count)(std::span<const BitWord>) = count_by_loop;
  std::vector<BitWord> (*pack)(std::span<const bool>) = packed_mask_by_loop;
};

BitLoops chosen_loops() {
  BitLoops loops;
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("popcnt")) {
    loops.count = count_by_instruction;
    loops.extract = extract_instruction_pays() ? extract_by_instruction : extract_counting;
  }
  if (cpu_has_avx512_bytes()) loops.pack = packed_by_compare;
#endif
  return loops;
}

const BitLoops& bit_loops() {
  static const BitLoops loops = chosen_loops();
  return loops;
}

}  // namespace

ExtractedBits extract_kept_bits(BitWord bits, BitWord keep) {
  return bit_loops().extract(bits, keep);
}

std::uint64_t count_set_bits(std::span<const BitWord> words) {
  return bit_loops().count(words);
}

std::vector<BitWord> packed_mask(std::span<const bool> mask) {
  return bit_loops().pack(mask);
}

}  // namespace pelto
