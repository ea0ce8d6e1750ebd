// concat: tables' rows one after the other, columns matched by name.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "table/table_data.h"

namespace pelto {

// A name whose columns' types do not combine; the caller words the message.
class ConcatTypeMismatch : public std::invalid_argument {
 public:
  ConcatTypeMismatch(std::string name, LogicalType known, LogicalType other);
  const std::string& name() const { return name_; }
  LogicalType known() const { return known_; }
  LogicalType other() const { return other_; }

 private:
  std::string name_;
  LogicalType known_;
  LogicalType other_;
};

// Columns in order of first appearance, each name's column of a table being its last of that
// name. A column's type is the one its tables share; null combines with any type, int64 with
// float64 gives float64 (values widened), any other pair is ConcatTypeMismatch. A table
// lacking a column gives nulls there; a column null in every table is text. Text keeps its
// blocks: views are moved past the blocks of the tables before, no byte is copied.
TableData concat_tables(const std::vector<TableData>& tables);

}  // namespace pelto
