// Row keys over typed column storage: rows are grouped on their cells first, and keys are
// written only for the rows that stand for a group.
#include "clean/row_keys.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "clean/row_identity.h"
#include "clean/subset.h"
#include "core/bit_words.h"

namespace pelto {

namespace {

constexpr char kNullTag = 0;

template <class Value>
void append_bytes(std::string& key, const Value& value) {
  char bytes[sizeof(Value)];
  std::memcpy(bytes, &value, sizeof(Value));
  key.append(bytes, sizeof(Value));
}

// Seven bits a byte, low bits first; the high bit marks that more follow. Short strings, the
// common case, spend one byte on their length.
void append_length(std::string& key, std::uint64_t length) {
  while (length >= 0x80) {
    key.push_back(static_cast<char>((length & 0x7f) | 0x80));
    length >>= 7;
  }
  key.push_back(static_cast<char>(length));
}

// Writes the cells of one column into keys; its type, storage and nulls are looked up once.
// The rows must be within the column (distinct_rows checks its length).
class CellWriter {
 public:
  explicit CellWriter(const Column& column)
      : type_(column.dtype()),
        tag_(static_cast<char>(1 + static_cast<int>(type_))),
        data_(column.data()),
        nulls_(column.null_mask()) {}

  void append(std::string& key, std::uint64_t row) const {
    if (type_ == DType::NULL_TYPE || nulls_.bit(row)) {
      key.push_back(kNullTag);
      return;
    }
    key.push_back(tag_);
    switch (type_) {
      case DType::STRING: {
        const std::string& text = std::get<StringVector>(data_)[row];
        append_length(key, text.size());
        key.append(text);
        break;
      }
      case DType::INT64:
        append_bytes(key, std::get<Int64Vector>(data_)[row]);
        break;
      case DType::FLOAT64:
        append_bytes(key, double_identity(std::get<Float64Vector>(data_)[row]));
        break;
      default:
        key.push_back(std::get<BoolVector>(data_)[row] ? 1 : 0);
        break;
    }
  }

 private:
  DType type_;
  char tag_;
  const ColumnData& data_;
  BitReader nulls_;
};

// Room for all keys, judged from the first ones, so the key bytes are seldom moved.
void reserve_for_keys(DistinctRows& result, std::size_t written) {
  constexpr std::size_t kSample = 1024;
  if (written != kSample || result.rows.size() <= kSample) return;
  const std::size_t per_key = result.data.size() / kSample + 1;
  result.data.reserve(per_key * result.rows.size() + result.rows.size() / 8);
}

// Fills the groups of `result` (rows, counts) from the frame's cells.
template <class Index>
void group_rows(const RowIdentity& identity, std::uint64_t row_count, bool keep_last,
                DistinctRows& result) {
  std::vector<Index> group_of(row_count);
  visit_row_groups<Index>(identity, row_count, false, [&](std::uint64_t row, std::uint64_t first) {
    if (first == row) {
      group_of[row] = static_cast<Index>(result.rows.size());
      result.rows.push_back(static_cast<std::int64_t>(row));
      result.counts.push_back(1);
      return;
    }
    const Index group = group_of[first];
    ++result.counts[group];
    if (keep_last) result.rows[group] = static_cast<std::int64_t>(row);
  });
}

}  // namespace

DistinctRows distinct_rows(const Frame& frame,
                           const std::optional<std::vector<std::string>>& subset, bool keep_last) {
  const std::vector<const Column*> columns = distinct_columns(frame, resolve_subset(frame, subset));
  const std::uint64_t row_count = frame.num_rows();
  for (const Column* column : columns) {
    column->assert_type_consistency();
    // A frame built by hand may hold a column shorter than its first.
    if (column->size() < row_count) throw std::out_of_range(kColumnIndexOutOfRange);
  }
  DistinctRows result;
  const RowIdentity identity(columns, row_count);
  with_row_index(row_count,
                 [&]<class Index>() { group_rows<Index>(identity, row_count, keep_last, result); });

  result.offsets.reserve(result.rows.size() + 1);
  result.hashes.reserve(result.rows.size());
  result.offsets.push_back(0);
  std::vector<CellWriter> writers;
  writers.reserve(columns.size());
  for (const Column* column : columns) writers.emplace_back(*column);
  for (const std::int64_t row : result.rows) {
    for (const CellWriter& writer : writers)
      writer.append(result.data, static_cast<std::uint64_t>(row));
    reserve_for_keys(result, result.offsets.size());
    result.offsets.push_back(static_cast<std::int64_t>(result.data.size()));
    // The cells' hash, already at hand, stands for the key's: equal keys have equal cells.
    result.hashes.push_back(identity.hash(static_cast<std::uint64_t>(row)));
  }
  return result;
}

namespace {

// Keys compared byte for byte, found through their hashes.
class KeyIdentity {
 public:
  explicit KeyIdentity(const KeyRows& keys) : keys_(keys) {}
  std::uint64_t hash(std::uint64_t row) const { return keys_.hashes[row]; }
  bool same(std::uint64_t a, std::uint64_t b) const { return key(a) == key(b); }

 private:
  std::string_view key(std::uint64_t row) const {
    const auto begin = static_cast<std::size_t>(keys_.offsets[row]);
    return keys_.data.substr(begin, static_cast<std::size_t>(keys_.offsets[row + 1]) - begin);
  }
  const KeyRows& keys_;
};

void check_key_rows(const KeyRows& keys) {
  const std::size_t rows = keys.places.size();
  if (keys.offsets.size() != rows + 1 || keys.counts.size() != rows || keys.hashes.size() != rows)
    throw std::invalid_argument("keys, places and counts differ in length");
  if (keys.offsets[0] < 0) throw std::invalid_argument("key offsets out of range");
  for (std::size_t row = 0; row < rows; ++row) {
    if (keys.offsets[row] > keys.offsets[row + 1] ||
        static_cast<std::uint64_t>(keys.offsets[row + 1]) > keys.data.size())
      throw std::invalid_argument("key offsets out of range");
  }
}

template <class Index>
KeyGroups group_key_rows(const KeyRows& keys, bool keep_last) {
  const std::size_t rows = keys.places.size();
  const KeyIdentity identity(keys);
  GroupTable<Index, KeyIdentity> table(identity, rows);
  std::vector<Index> group_of(rows);
  KeyGroups groups;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row + table.kLookAhead < rows) table.prefetch(row + table.kLookAhead);
    const std::uint64_t first = table.find_or_insert(row);
    if (first == row) {
      group_of[row] = static_cast<Index>(groups.rows.size());
      groups.rows.push_back(static_cast<std::int64_t>(row));
      groups.places.push_back(keys.places[row]);
      groups.counts.push_back(keys.counts[row]);
      continue;
    }
    const Index group = group_of[first];
    groups.counts[group] += keys.counts[row];
    const std::int64_t place = keys.places[row];
    if (keep_last ? place > groups.places[group] : place < groups.places[group]) {
      groups.rows[group] = static_cast<std::int64_t>(row);
      groups.places[group] = place;
    }
  }
  return groups;
}

}  // namespace

KeyGroups group_keys(const KeyRows& keys, bool keep_last) {
  check_key_rows(keys);
  return with_row_index(keys.places.size(),
                        [&]<class Index>() { return group_key_rows<Index>(keys, keep_last); });
}

}  // namespace pelto
