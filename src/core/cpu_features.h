// The instruction sets a kernel may choose at run time: the build targets plain x86-64, and a
// kernel compiled for more (`__attribute__((target(...)))`) runs only where the CPU has it.
// Each is asked once; __builtin_cpu_init first, since a choice may be made while the
// module's globals are set up, before the compiler's own start-up code has run.
#pragma once

namespace pelto {

// AVX-512 with byte lanes (F and BW) and the bit instructions those processors have (BMI1,
// BMI2): what the byte kernels are compiled for.
inline bool cpu_has_avx512_bytes() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool has = (__builtin_cpu_init(), true) && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2");
  return has;
#else
  return false;
#endif
}

// AVX-512 over lanes of every width with masks at any vector length (F, VL, BW, DQ), with
// BMI2 and POPCNT: what the compaction and comparison kernels are
// compiled for.
inline bool cpu_has_avx512_words() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool has = (__builtin_cpu_init(), true) && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2") &&
                          __builtin_cpu_supports("popcnt");
  return has;
#else
  return false;
#endif
}

}  // namespace pelto
