// Equal values of a column grouped by type: text by its hash, numbers by the row identity of
// duplicates (0.0 equals -0.0, NaN equals NaN), bools a word at a time.
#include "clean/column_groups.h"

#include <bit>
#include <optional>

#include "clean/row_identity.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

// Numbers are grouped by the bits `identity` gives them (the row identity's).
template <class Number, class Identity>
ValueGroups group_numbers(const std::vector<Number>& values, const BitReader& nulls,
                          const Identity& identity) {
  return group_values(
      nulls, nulls.size(), [&](std::uint64_t row) { return mix_hash(identity(values[row])); },
      [&](std::uint64_t a, std::uint64_t b) { return identity(values[a]) == identity(values[b]); });
}

// At most two groups, counted a word at a time.
ValueGroups group_bools(const BitReader& values, const BitReader& nulls) {
  std::uint64_t counts[2] = {0, 0};
  std::optional<std::uint64_t> firsts[2];
  const std::size_t words = word_count(nulls.size());
  for (std::size_t w = 0; w < words; ++w) {
    BitWord valued = ~nulls.word(w);
    if (const std::size_t tail = nulls.size() % kWordBits; w + 1 == words && tail != 0) {
      valued &= (BitWord{1} << tail) - 1;
    }
    const BitWord trues = valued & values.word(w);
    const BitWord falses = valued & ~values.word(w);
    for (const bool value : {false, true}) {
      const BitWord word = value ? trues : falses;
      counts[value] += static_cast<std::uint64_t>(std::popcount(word));
      if (!firsts[value] && word != 0) {
        firsts[value] = w * kWordBits + static_cast<std::uint64_t>(std::countr_zero(word));
      }
    }
  }
  ValueGroups groups;
  for (const bool value : {false, true}) {
    if (!firsts[value]) continue;
    const bool before = !groups.firsts.empty() && *firsts[value] < groups.firsts.front();
    groups.firsts.insert(before ? groups.firsts.begin() : groups.firsts.end(), *firsts[value]);
    groups.counts.insert(before ? groups.counts.begin() : groups.counts.end(), counts[value]);
  }
  return groups;
}

}  // namespace

ValueGroups group_column(const Column& column) {
  const BitReader nulls(column.null_mask());
  const ColumnData& data = column.data();
  return std::visit(
      Overloaded{
          [](const NoValue&) { return ValueGroups{}; },
          [&](const StringVector& texts) {
            return group_texts(StringVectorCells(texts, column.null_mask()), nulls);
          },
          [&nulls](const Int64Vector& values) {
            return group_numbers(values, nulls, [](std::int64_t value) {
              return static_cast<std::uint64_t>(value);
            });
          },
          [&nulls](const Float64Vector& values) {
            return group_numbers(values, nulls, double_identity);
          },
          [&nulls](const BoolVector& bits) { return group_bools(BitReader(bits), nulls); },
      },
      data);
}

}  // namespace pelto
