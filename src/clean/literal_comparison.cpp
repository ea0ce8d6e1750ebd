// The vector loops compare eight numbers (or four views) per instruction into a mask that is
// one byte (or nibble) of the word; the last, partial word goes to the portable loop.
#include "clean/literal_comparison.h"

#include <algorithm>
#include <cstring>

#include "core/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pelto {

// Turns a column compared with a literal into one bit per row, packed 64 rows to a word. An
// operator symbol is first mapped to a comparison, and the entry points then allocate zeroed words
// and fill them. On x86-64 with AVX-512 the vector loops write the full words and the portable
// loop finishes the rows left over; elsewhere the portable loop writes them all. Text views are
// matched the same way, by their raw bytes. No null mask is read here, so rows that are null get a
// bit from whatever value they store.
Comparison comparison_of(const std::string& symbol, bool mirrored) {
  if (symbol == "==") return Comparison::EQUAL;
  if (symbol == "!=") return Comparison::NOT_EQUAL;
  // Swapping the operands reverses the direction but keeps the equality part: `5 < x` arrives as
  // "<" with `mirrored` set, gives false here and becomes GREATER, that is x > 5. Equality is
  // symmetric, which is why it returned earlier.
  const bool less = (symbol[0] == '<') != mirrored;
  const bool or_equal = symbol.size() == 2;
  if (less) return or_equal ? Comparison::LESS_EQUAL : Comparison::LESS;
  return or_equal ? Comparison::GREATER_EQUAL : Comparison::GREATER;
}

namespace {

// The words of rows [first, first + rows) of `test`, written from `words[first / 64]`.
template <class Test>
void test_words_into(std::size_t first, std::size_t rows, const Test& test, BitWord* words) {
  // `first` must be a multiple of 64, because bit k of a word stands for row start + k. With no
  // rows the loop writes nothing.
  for (std::size_t start = first; start < first + rows; start += kWordBits) {
    const std::size_t count = std::min(kWordBits, first + rows - start);
    BitWord word = 0;
    for (std::size_t k = 0; k < count; ++k) {
      word |= static_cast<BitWord>(test(start + k)) << k;
    }
    // Assigned rather than merged, so a word must be written by one loop only. Bits from `count`
    // up stay 0.
    words[start / kWordBits] = word;
  }
}

template <class T>
void compare_rows(std::span<const T> values, std::size_t first, Comparison comparison, T literal,
                  BitWord* words) {
  // The operator is chosen once, outside the row loop, so each comparison gets its own loop
  // without a switch per row.
  with_comparison_operator<T>(comparison, [&](const auto& compare) {
    test_words_into(
        first, values.size() - first,
        [&](std::size_t row) { return compare(values[row], literal); }, words);
  });
}

void same_view_rows(std::span<const TextView> views, std::size_t first, const TextView& wanted,
                    bool equal, BitWord* words) {
  test_words_into(
      first, views.size() - first,
      [&](std::size_t row) { return same_view_bytes(views[row], wanted) == equal; }, words);
}

#if defined(__x86_64__)
// Enables these instruction sets for the marked functions alone. bmi2 is there for the _pext_u32
// of the view loop.
#define PELTO_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,bmi2")))

// Eight compares fill one word; the predicate is a template argument (an immediate).
template <int kPredicate, class Compare>
PELTO_AVX512 void vector_words(std::size_t whole_words, const Compare& compare, BitWord* words) {
  for (std::size_t w = 0; w < whole_words; ++w) {
    BitWord word = 0;
    for (std::size_t lane = 0; lane < kWordBits; lane += 8) {
      // Each mask covers eight rows: w = 1 and lane = 8 reads rows 72 to 79 into bits 8 to 15 of
      // word 1.
      word |= static_cast<BitWord>(compare.template mask<kPredicate>(w * kWordBits + lane)) << lane;
    }
    words[w] = word;
  }
}

// The predicate immediates of the comparisons, in the order of Comparison, as the lanes'
// compare instruction reads them.
struct IntLanes {
  // Integers have no unordered case, so "not less or equal" serves as greater and "not less than"
  // as greater or equal.
  static constexpr int kPredicates[] = {_MM_CMPINT_EQ, _MM_CMPINT_NE,  _MM_CMPINT_LT,
                                        _MM_CMPINT_LE, _MM_CMPINT_NLE, _MM_CMPINT_NLT};
  const std::int64_t* values;
  __m512i literal;
  template <int kPredicate>
  PELTO_AVX512 __mmask8 mask(std::size_t row) const {
    // Reads eight values from `row` on, with no alignment needed; all eight must exist, which is
    // why callers pass whole words only.
    return _mm512_cmp_epi64_mask(_mm512_loadu_si512(values + row), literal, kPredicate);
  }
};

// The ordered predicates are false for NaN, and "not equal" is true for it, as in C++.
struct DoubleLanes {
  static constexpr int kPredicates[] = {_CMP_EQ_OQ, _CMP_NEQ_UQ, _CMP_LT_OQ,
                                        _CMP_LE_OQ, _CMP_GT_OQ,  _CMP_GE_OQ};
  const double* values;
  __m512d literal;
  template <int kPredicate>
  PELTO_AVX512 __mmask8 mask(std::size_t row) const {
    return _mm512_cmp_pd_mask(_mm512_loadu_pd(values + row), literal, kPredicate);
  }
};

// The comparison as a template argument, so that each loop compares with an immediate.
template <class Lanes>
PELTO_AVX512 void compared_lanes(Comparison comparison, std::size_t whole_words, const Lanes& lanes,
                                 BitWord* words) {
  // The indexes below follow the declaration order of Comparison; reordering either predicate
  // table would silently swap operators.
  constexpr const int* p = Lanes::kPredicates;
  switch (comparison) {
    case Comparison::EQUAL:
      return vector_words<p[0]>(whole_words, lanes, words);
    case Comparison::NOT_EQUAL:
      return vector_words<p[1]>(whole_words, lanes, words);
    case Comparison::LESS:
      return vector_words<p[2]>(whole_words, lanes, words);
    case Comparison::LESS_EQUAL:
      return vector_words<p[3]>(whole_words, lanes, words);
    case Comparison::GREATER:
      return vector_words<p[4]>(whole_words, lanes, words);
    case Comparison::GREATER_EQUAL:
      return vector_words<p[5]>(whole_words, lanes, words);
  }
}

PELTO_AVX512 void int_words_avx512(std::span<const std::int64_t> values, Comparison comparison,
                                   std::int64_t literal, BitWord* words) {
  // For 130 values, two whole words are compared here and the portable loop starts at row 128 to
  // write word 2 with its two rows. When the size is a multiple of 64, that loop has nothing to
  // do.
  const std::size_t whole = values.size() / kWordBits;
  compared_lanes(comparison, whole, IntLanes{values.data(), _mm512_set1_epi64(literal)}, words);
  compare_rows(values, whole * kWordBits, comparison, literal, words);
}

PELTO_AVX512 void double_words_avx512(std::span<const double> values, Comparison comparison,
                                      double literal, BitWord* words) {
  const std::size_t whole = values.size() / kWordBits;
  compared_lanes(comparison, whole, DoubleLanes{values.data(), _mm512_set1_pd(literal)}, words);
  compare_rows(values, whole * kWordBits, comparison, literal, words);
}

// Four views a register: a view matches where both of its lanes do.
PELTO_AVX512 void view_words_avx512(std::span<const TextView> views, const TextView& wanted,
                                    bool equal, BitWord* words) {
  const std::size_t whole = views.size() / kWordBits;
  // A view is compared as two 64-bit halves. The set call lists lanes from highest to lowest, so
  // halves[0] lands in the even lanes, matching the order in memory.
  std::uint64_t halves[2];
  std::memcpy(halves, &wanted, sizeof halves);
  // Set lane by lane: GCC 12 warns inside its own header's broadcast.
  const __m512i literal = _mm512_set_epi64(halves[1], halves[0], halves[1], halves[0], halves[1],
                                           halves[0], halves[1], halves[0]);
  const auto* lanes = reinterpret_cast<const unsigned char*>(views.data());
  // The loop finds equal views; XOR with all ones turns that into "differs". Only full words are
  // flipped, so no bit past the last row gets set.
  const BitWord flip = equal ? 0 : ~BitWord{0};
  for (std::size_t w = 0; w < whole; ++w) {
    BitWord word = 0;
    for (std::size_t view = 0; view < kWordBits; view += 4) {
      const __m512i four = _mm512_loadu_si512(lanes + (w * kWordBits + view) * sizeof(TextView));
      const unsigned same = _mm512_cmpeq_epi64_mask(four, literal);
      // Lane pairs (2k, 2k + 1) both set give bit k.
      const unsigned both = same & (same >> 1);
      // Keeps the even bits, one per view. If views 0 and 2 match, `same` is 0x33, `both` is 0x11
      // and the result is 0b0101. Two neighbouring halves of different views can also set a bit in
      // `both`, but an odd one, which 0x55 drops.
      const unsigned packed = _pext_u32(both, 0x55);
      word |= static_cast<BitWord>(packed) << view;
    }
    words[w] = word ^ flip;
  }
  same_view_rows(views, whole * kWordBits, wanted, equal, words);
}

// Must be true before a PELTO_AVX512 function is called: on a processor without these instructions
// it would fault.
bool vector_loops() {
  return cpu_has_avx512_words();
}
#endif

// The words of `rows` rows, filled by fill(words).
template <class Fill>
std::vector<BitWord> filled_words(std::size_t rows, const Fill& fill) {
  // Sized up front, since the loops write through a bare pointer and never grow the vector.
  std::vector<BitWord> words(word_count(rows), 0);
  fill(words.data());
  return words;
}

}  // namespace

std::vector<BitWord> compared_words_by_loop(std::span<const std::int64_t> values,
                                            Comparison comparison, std::int64_t literal) {
  return filled_words(values.size(),
                      [&](BitWord* words) { compare_rows(values, 0, comparison, literal, words); });
}

std::vector<BitWord> compared_words_by_loop(std::span<const double> values, Comparison comparison,
                                            double literal) {
  return filled_words(values.size(),
                      [&](BitWord* words) { compare_rows(values, 0, comparison, literal, words); });
}

std::vector<BitWord> same_view_words_by_loop(std::span<const TextView> views,
                                             const TextView& wanted, bool equal) {
  return filled_words(views.size(),
                      [&](BitWord* words) { same_view_rows(views, 0, wanted, equal, words); });
}

std::vector<BitWord> compared_words(std::span<const std::int64_t> values, Comparison comparison,
                                    std::int64_t literal) {
  return filled_words(values.size(), [&](BitWord* words) {
#if defined(__x86_64__)
    // Returns from the lambda only, with the words already filled; otherwise control falls through
    // to the portable loop.
    if (vector_loops()) return int_words_avx512(values, comparison, literal, words);
#endif
    compare_rows(values, 0, comparison, literal, words);
  });
}

std::vector<BitWord> compared_words(std::span<const double> values, Comparison comparison,
                                    double literal) {
  return filled_words(values.size(), [&](BitWord* words) {
#if defined(__x86_64__)
    if (vector_loops()) return double_words_avx512(values, comparison, literal, words);
#endif
    compare_rows(values, 0, comparison, literal, words);
  });
}

std::vector<BitWord> same_view_words(std::span<const TextView> views, const TextView& wanted,
                                     bool equal) {
  return filled_words(views.size(), [&](BitWord* words) {
#if defined(__x86_64__)
    if (vector_loops()) return view_words_avx512(views, wanted, equal, words);
#endif
    same_view_rows(views, 0, wanted, equal, words);
  });
}

}  // namespace pelto
