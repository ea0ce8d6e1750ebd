// Helpers over the storage variant.
#include "core/column_data.h"

#include <bit>

#include "core/bit_words.h"
#include "core/overloaded.h"

namespace pelto {

// Must pair types with alternatives exactly as storage_index does, since Column's type test
// compares the two; NULL_TYPE and invalid tags both end in the default, index 0.
ColumnData empty_storage(DType type) {
  switch (type) {
    case DType::STRING:
      return StringVector{};
    case DType::INT64:
      return Int64Vector{};
    case DType::FLOAT64:
      return Float64Vector{};
    case DType::BOOL:
      return BoolVector{};
    default:
      return NoValue{};
  }
}

std::size_t storage_size(const ColumnData& data) {
  return std::visit(
      [](const auto& values) -> std::size_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
          return 0;
        } else {
          return values.size();
        }
      },
      data);
}

namespace {

// Walks the mask word by word and visits only its set bits, so rows without nulls cost no value
// reads. Needs one value per mask bit, because the slot index is not checked here.
template <class Vector, class IsPlaceholder>
bool all_null_slots(const Vector& values, const NullMask& mask, IsPlaceholder is_placeholder) {
  bool clean = true;
  const BitReader nulls(mask);
  // A mismatch ends the walk only after its word is finished.
  for (std::size_t w = 0; w < word_count(nulls.size()) && clean; ++w) {
    // Clearing the lowest set bit steps to the next null: in word 0, 0b10100 visits slot 2, then
    // 4.
    for (BitWord word = nulls.word(w); word != 0; word &= word - 1) {
      clean &= is_placeholder(values[w * kWordBits + std::countr_zero(word)]);
    }
  }
  return clean;
}

}  // namespace

bool null_slots_are_placeholders(const ColumnData& data, const NullMask& mask) {
  // This test also keeps the indexing below in range. Storage without values under a non-empty
  // mask returns here; under an empty mask it reaches the NoValue branch.
  if (storage_size(data) != mask.size()) return true;
  return std::visit(
      Overloaded{
          [](const NoValue&) { return true; },
          [&mask](const StringVector& texts) {
            return all_null_slots(texts, mask,
                                  [](const std::string& text) { return text.empty(); });
          },
          [&mask](const Int64Vector& values) {
            return all_null_slots(values, mask, [](std::int64_t value) { return value == 0; });
          },
          [&mask](const Float64Vector& values) {  // -0.0 is no placeholder: its bits differ
            return all_null_slots(values, mask, [](double value) {
              return std::bit_cast<std::uint64_t>(value) == 0;
            });
          },
          [&mask](const BoolVector& values) {
            return all_null_slots(values, mask, [](bool value) { return !value; });
          },
      },
      data);
}

}  // namespace pelto
