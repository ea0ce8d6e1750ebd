// Frame: name index, lookups, deep copies and column appends.
#include "core/frame.h"

#include <stdexcept>

namespace pelto {

// Keeps the columns in a vector and maps each name to a position, so a lookup by name goes through
// column_index and then the vector. The index is built from the names at construction and extended
// by add_column. Renaming a column through mutable_column does not touch it, so rebuild_index must
// run before the new name can be found.
Frame::Frame(std::vector<Column> columns) : columns_(std::move(columns)) {
  rebuild_index();
}

std::uint64_t Frame::memory_usage() const {
  // sizeof(Frame) covers the index_ object itself but not the nodes and name copies it keeps on
  // the heap.
  std::uint64_t total = sizeof(Frame);
  for (const auto& column : columns_) total += column.memory_usage();
  return total;
}

const Column& Frame::column(std::uint64_t i) const {
  if (i >= columns_.size()) throw std::out_of_range(kColumnIndexOutOfRange);
  return columns_[i];
}

Column& Frame::mutable_column(std::uint64_t i) {
  if (i >= columns_.size()) throw std::out_of_range(kColumnIndexOutOfRange);
  return columns_[i];
}

const Column& Frame::column(const std::string& name) const {
  return columns_[column_index(name)];
}

std::uint64_t Frame::column_index(const std::string& name) const {
  const auto found = index_.find(name);
  if (found == index_.end()) throw std::out_of_range(kColumnNotFound + name);
  return found->second;
}

std::vector<std::string> Frame::column_names() const {
  std::vector<std::string> names;
  names.reserve(columns_.size());
  for (const auto& column : columns_) names.push_back(column.name());
  return names;
}

std::unordered_map<std::string, std::string> Frame::dtypes() const {
  std::unordered_map<std::string, std::string> types;
  for (const auto& column : columns_) types[column.name()] = dtype_name(column.dtype());
  return types;
}

void Frame::rebuild_index() {
  index_.clear();
  // Positions ascend, so a later duplicate overwrites an earlier one: names a, b, a give a = 2 and
  // b = 1.
  for (std::uint64_t i = 0; i < columns_.size(); ++i) index_[columns_[i].name()] = i;
}

Frame Frame::clone() const {
  std::vector<Column> copies;
  copies.reserve(columns_.size());
  for (const auto& column : columns_) copies.push_back(column.clone());
  return Frame(std::move(copies));
}

void Frame::add_column(Column column) {
  // Append first, then index: if the index cannot grow the column is removed again, so no
  // entry ever points past the last column.
  const std::uint64_t position = columns_.size();
  // This may reallocate the vector, so references obtained from column or mutable_column must not
  // be used afterwards.
  columns_.push_back(std::move(column));
  try {
    index_[columns_.back().name()] = position;
  } catch (...) {
    columns_.pop_back();
    throw;
  }
}

}  // namespace pelto
