// The instruction sets a kernel may choose at run time: the build targets plain x86-64, and a
// kernel compiled for more (`__attribute__((target(...)))`) runs only where the CPU has it.
#pragma once

namespace pelto {

// AVX-512 with byte lanes (F and BW), asked of the CPU once.
inline bool cpu_has_avx512_bytes() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

}  // namespace pelto
