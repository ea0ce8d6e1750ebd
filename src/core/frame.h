// A table: ordered columns plus a hash index from column name to position.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/column.h"

namespace pelto {

inline constexpr const char* kColumnNotFound = "Column not found: ";

class Frame {
 public:
  Frame() = default;
  // Takes the columns as they are; lengths and names are not checked.
  explicit Frame(std::vector<Column> columns);

  // The length of the first column; 0 without columns.
  std::uint64_t num_rows() const { return columns_.empty() ? 0 : columns_.front().size(); }
  std::uint64_t num_cols() const { return columns_.size(); }
  std::pair<std::uint64_t, std::uint64_t> shape() const { return {num_rows(), num_cols()}; }
  std::uint64_t memory_usage() const;

  const Column& column(std::uint64_t i) const;
  const Column& column(const std::string& name) const;
  const std::vector<Column>& columns() const { return columns_; }
  std::vector<std::string> column_names() const;
  bool has_column(const std::string& name) const { return index_.contains(name); }
  std::uint64_t column_index(const std::string& name) const;
  // Name to type name; a repeated name carries the type of its last column.
  std::unordered_map<std::string, std::string> dtypes() const;

  // For duplicate names the last column wins.
  void rebuild_index();
  Frame clone() const;
  void add_column(Column column);

  // Appending through a column reached from Python acts on the stored column itself.
  Column& mutable_column(std::uint64_t i);

 private:
  std::vector<Column> columns_;
  std::unordered_map<std::string, std::uint64_t> index_;
};

}  // namespace pelto
