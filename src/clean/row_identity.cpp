// Row hashes, built column by column, and typed cell comparison.
#include "clean/row_identity.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace pelto {

namespace {

constexpr std::uint64_t kNullCell = 0x6a09e667f3bcc909ULL;

// Equal for every NaN of one sign; 0.0 and -0.0 keep distinct bits.
std::uint64_t double_identity(double value) {
  if (std::isnan(value))
    value = std::signbit(value) ? -std::numeric_limits<double>::quiet_NaN()
                                : std::numeric_limits<double>::quiet_NaN();
  return std::bit_cast<std::uint64_t>(value);
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t cell_hash(const std::string& value) {
  return std::hash<std::string_view>{}(value);
}
std::uint64_t cell_hash(std::int64_t value) {
  return static_cast<std::uint64_t>(value);
}
std::uint64_t cell_hash(double value) {
  return double_identity(value);
}
std::uint64_t cell_hash(bool value) {
  return value ? 2 : 1;
}

bool same_cell(const std::string& a, const std::string& b) {
  return a == b;
}
bool same_cell(std::int64_t a, std::int64_t b) {
  return a == b;
}
bool same_cell(double a, double b) {
  return double_identity(a) == double_identity(b);
}
bool same_cell(bool a, bool b) {
  return a == b;
}

template <class Vector>
void add_column_hashes(const Vector& values, const NullMask& mask,
                       std::vector<std::uint64_t>& hashes) {
  auto is_null = mask.begin();
  for (std::size_t row = 0; row < hashes.size(); ++row, ++is_null) {
    const std::uint64_t cell =
        *is_null ? kNullCell
                 : mix(cell_hash(static_cast<typename Vector::value_type>(values[row])));
    hashes[row] = std::rotl(hashes[row], 23) ^ cell;
  }
}

}  // namespace

RowIdentity::RowIdentity(const std::vector<const Column*>& columns, std::uint64_t row_count)
    : hashes_(row_count, 0) {
  for (const Column* column : columns) {
    const ColumnData& data = column->data();
    // Every cell of a NULL_TYPE column reads as null, alike in all rows: it decides nothing.
    if (data.index() == 0) continue;
    sources_.push_back({&column->null_mask(), &data});
    std::visit(
        [&](const auto& values) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
            add_column_hashes(values, column->null_mask(), hashes_);
          }
        },
        data);
  }
  for (auto& hash : hashes_) hash = mix(hash);
}

bool RowIdentity::same(std::uint64_t a, std::uint64_t b) const {
  for (const auto& source : sources_) {
    const bool a_null = (*source.mask)[a];
    if (a_null != (*source.mask)[b]) return false;
    if (a_null) continue;
    const bool equal = std::visit(
        [a, b](const auto& values) {
          if constexpr (std::is_same_v<std::decay_t<decltype(values)>, NoValue>) {
            return true;
          } else {
            using Value = typename std::decay_t<decltype(values)>::value_type;
            return same_cell(static_cast<Value>(values[a]), static_cast<Value>(values[b]));
          }
        },
        *source.data);
    if (!equal) return false;
  }
  return true;
}

}  // namespace pelto
