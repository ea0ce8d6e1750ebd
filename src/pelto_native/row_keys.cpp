// Row keys over typed column storage, one typed loop per column.
#include "pelto_native/row_keys.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace pelto::native {

namespace {

// Writes each row as a run of bytes and finds equal rows by comparing those bytes. row_keys lays
// the keys end to end in one buffer with offsets and a hash for each; group_keys takes the same
// layout of offsets and data, with a place and a count per row, and merges the rows whose bytes
// match. It compares the bytes themselves and does not use the hashes of RowKeys. Each cell starts
// with a tag, this one for a null or 1 plus the dtype's number for a value.
constexpr char kNullTag = 0;

template <class Value>
void append_bytes(std::string& key, const Value& value) {
  // The bytes keep the machine's own order, so keys are comparable only between machines of the
  // same byte order.
  char bytes[sizeof(Value)];
  std::memcpy(bytes, &value, sizeof(Value));
  key.append(bytes, sizeof(Value));
}

// Every NaN of one sign gets one bit pattern; all other doubles keep theirs, -0.0 included.
std::uint64_t double_identity(double value) {
  if (std::isnan(value)) {
    const double canonical = std::numeric_limits<double>::quiet_NaN();
    return std::bit_cast<std::uint64_t>(std::signbit(value) ? -canonical : canonical);
  }
  return std::bit_cast<std::uint64_t>(value);
}

// Appends the cell of `row` of `column` to `key`.
void append_cell(std::string& key, const Column& column, std::uint64_t row) {
  // A column of NULL_TYPE writes the same tag as a null in a typed column, so the two match across
  // frames whose column types differ.
  if (column.is_null(row) || column.dtype() == DType::NULL_TYPE) {
    key.push_back(kNullTag);
    return;
  }
  key.push_back(static_cast<char>(1 + static_cast<int>(column.dtype())));
  const ColumnData& data = column.data();
  switch (column.dtype()) {
    case DType::STRING: {
      const std::string& text = std::get<StringVector>(data)[row];
      // The length comes before the text because a text may hold any byte, including ones that
      // look like the next cell's tag; with it, the cells "ab", "c" and "a", "bc" already differ
      // in the first length, 2 against 1.
      append_bytes(key, static_cast<std::uint64_t>(text.size()));
      key.append(text);
      break;
    }
    case DType::INT64:
      append_bytes(key, std::get<Int64Vector>(data)[row]);
      break;
    case DType::FLOAT64:
      append_bytes(key, double_identity(std::get<Float64Vector>(data)[row]));
      break;
    default:
      key.push_back(std::get<BoolVector>(data)[row] ? 1 : 0);
      break;
  }
}

}  // namespace

RowKeys row_keys(const Frame& frame, const std::optional<std::vector<std::string>>& subset) {
  std::vector<const Column*> columns;
  if (subset) {
    // Cells are written in the order of the names, so keys of two frames match only when both
    // calls list the columns in the same order.
    for (const auto& name : *subset) columns.push_back(&frame.column(name));
  } else {
    for (const auto& column : frame.columns()) columns.push_back(&column);
  }
  // append_cell picks the storage vector by dtype, so the two must agree before the row loop
  // starts.
  for (const Column* column : columns) column->assert_type_consistency();

  const std::uint64_t rows = frame.num_rows();
  RowKeys keys;
  keys.offsets.reserve(rows + 1);
  keys.hashes.reserve(rows);
  // The leading 0 makes rows + 1 offsets, so key i needs no special case; a frame without rows
  // gives just {0}.
  keys.offsets.push_back(0);
  for (std::uint64_t row = 0; row < rows; ++row) {
    const std::size_t begin = keys.data.size();
    for (const Column* column : columns) append_cell(keys.data, *column, row);
    keys.offsets.push_back(static_cast<std::int64_t>(keys.data.size()));
    // The view is made after the row's last append and used before the next one, since a growing
    // buffer may move. std::hash promises equal results for equal keys only within one run of the
    // program.
    const std::string_view key(keys.data.data() + begin, keys.data.size() - begin);
    keys.hashes.push_back(std::hash<std::string_view>{}(key));
  }
  return keys;
}

}  // namespace pelto::native

namespace pelto::native {

KeyGroups group_keys(std::span<const std::int64_t> offsets, std::string_view data,
                     std::span<const std::int64_t> places, std::span<const std::int64_t> counts,
                     bool keep_last) {
  const std::size_t rows = places.size();
  if (offsets.size() != rows + 1 || counts.size() != rows)
    throw std::invalid_argument("keys, places and counts differ in length");
  KeyGroups groups;
  // The map's keys are views into data, so grouping copies no key bytes.
  std::unordered_map<std::string_view, std::size_t> group_of;
  group_of.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const auto begin = static_cast<std::size_t>(offsets[row]);
    const auto end = static_cast<std::size_t>(offsets[row + 1]);
    // A negative offset becomes a huge unsigned number in the cast, so these two comparisons
    // refuse it too.
    if (begin > end || end > data.size()) throw std::invalid_argument("key offsets out of range");
    // The value offered is the index the new group will have, read before the group is pushed.
    const auto [entry, is_new] =
        group_of.try_emplace(data.substr(begin, end - begin), groups.rows.size());
    if (is_new) {
      groups.rows.push_back(static_cast<std::int64_t>(row));
      groups.places.push_back(places[row]);
      groups.counts.push_back(counts[row]);
      continue;
    }
    const std::size_t group = entry->second;
    groups.counts[group] += counts[row];
    // The comparisons are strict, so of rows with equal places the first one seen stays. For one
    // key at places 7, 3, 5 the group ends with row 1 and place 3, or with keep_last row 0 and
    // place 7; the counts are summed either way.
    if (keep_last ? places[row] > groups.places[group] : places[row] < groups.places[group]) {
      groups.rows[group] = static_cast<std::int64_t>(row);
      groups.places[group] = places[row];
    }
  }
  return groups;
}

}  // namespace pelto::native
