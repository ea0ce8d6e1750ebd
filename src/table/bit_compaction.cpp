// The parallel bit extract, chosen once per process: BMI2's instruction is one cycle on most
// processors that have it, but microcoded and slower than the loop on the first two Zen cores.
#include "table/bit_compaction.h"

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

namespace {

#if defined(__x86_64__)
__attribute__((target("bmi2"))) BitWord extract_by_instruction(BitWord bits, BitWord keep) {
  return _pext_u64(bits, keep);
}

bool instruction_pays() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("znver1") &&
         !__builtin_cpu_is("znver2");
}
#endif

using Extract = BitWord (*)(BitWord, BitWord);

Extract chosen_extract() {
#if defined(__x86_64__)
  if (instruction_pays()) return extract_by_instruction;
#endif
  return extract_bits_by_loop;
}

}  // namespace

BitWord extract_bits(BitWord bits, BitWord keep) {
  static const Extract extract = chosen_extract();
  return extract(bits, keep);
}

}  // namespace pelto
