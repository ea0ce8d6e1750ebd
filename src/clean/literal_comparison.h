// A number column compared with a literal, and text views with one literal view, as bit words
// (bit r set where row r holds): the loops behind a condition's `column op literal`. An
// AVX-512 loop, chosen once per process where the processor has it, and the portable loop
// give the same words.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/bit_words.h"
#include "table/text_column.h"

namespace pelto {

enum class Comparison { EQUAL, NOT_EQUAL, LESS, LESS_EQUAL, GREATER, GREATER_EQUAL };

// The comparison `symbol` (==, !=, <, <=, >, >=) of a column value with a literal, the literal
// having been on the left when `mirrored`.
Comparison comparison_of(const std::string& symbol, bool mirrored);

// visit(op) with the standard function object of the comparison over T.
template <class T, class Visit>
void with_comparison_operator(Comparison comparison, const Visit& visit) {
  switch (comparison) {
    case Comparison::EQUAL:
      return visit(std::equal_to<T>{});
    case Comparison::NOT_EQUAL:
      return visit(std::not_equal_to<T>{});
    case Comparison::LESS:
      return visit(std::less<T>{});
    case Comparison::LESS_EQUAL:
      return visit(std::less_equal<T>{});
    case Comparison::GREATER:
      return visit(std::greater<T>{});
    case Comparison::GREATER_EQUAL:
      return visit(std::greater_equal<T>{});
  }
}

// Bits past the last value are clear. Comparisons of doubles follow IEEE: NaN is unequal to
// everything and neither less nor greater.
std::vector<BitWord> compared_words(std::span<const std::int64_t> values, Comparison comparison,
                                    std::int64_t literal);
std::vector<BitWord> compared_words(std::span<const double> values, Comparison comparison,
                                    double literal);
std::vector<BitWord> compared_words_by_loop(std::span<const std::int64_t> values,
                                            Comparison comparison, std::int64_t literal);
std::vector<BitWord> compared_words_by_loop(std::span<const double> values, Comparison comparison,
                                            double literal);

// Where the view's 16 bytes equal `wanted`'s (with `equal`), or differ (without).
std::vector<BitWord> same_view_words(std::span<const TextView> views, const TextView& wanted,
                                     bool equal);
std::vector<BitWord> same_view_words_by_loop(std::span<const TextView> views,
                                             const TextView& wanted, bool equal);

}  // namespace pelto
