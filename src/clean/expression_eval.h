// Expressions over a frame's columns, compiled once into a tree of typed column kernels: each
// node runs one loop over whole columns (a column compared with a literal is one typed loop),
// nulls travel in a mask beside the values, and logic is three-valued as in SQL.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clean/any_column.h"
#include "core/cell_value.h"
#include "core/frame.h"

namespace pelto {

enum class ExpressionOp {
  COLUMN,      // `name`
  LITERAL,     // `literal`, the same in every row; NoValue is a null
  COMPARE,     // `symbol` is ==, !=, <, <=, > or >=
  ARITHMETIC,  // `symbol` is +, -, * or /
  AND,         // three-valued: false and null is false
  OR,          // three-valued: true or null is true
  NOT,
  IS_NULL,
  IS_NOT_NULL,
  IS_IN,        // `values`, which hold no null
  CONTAINS,     // `text`, a literal or (with `regex`) a pattern found anywhere
  STARTS_WITH,  // `text`
  ENDS_WITH,    // `text`
  LENGTH,       // in code points
};

struct ExpressionNode {
  ExpressionOp op = ExpressionOp::LITERAL;
  std::string name;               // COLUMN
  std::string symbol;             // COMPARE, ARITHMETIC
  std::string text;               // CONTAINS, STARTS_WITH, ENDS_WITH
  bool regex = false;             // CONTAINS
  CellValue literal;              // LITERAL
  std::vector<CellValue> values;  // IS_IN
  std::vector<ExpressionNode> children;
};

// The column of a name, which must outlive the evaluation; UnknownColumn for a name the table
// lacks.
using ExpressionColumns = std::function<AnyColumn(const std::string&)>;

ExpressionColumns frame_columns(const Frame& frame);

// The expression's value in each of `rows` rows, reading `columns`: the one evaluator behind
// both tables' versions. A bare column is evaluated like any node (its values copied).
Column evaluate_expression(std::size_t rows, const ExpressionNode& node, const std::string& name,
                           const ExpressionColumns& columns);

// The expression's value in every row of `frame`, as a column named `name`. A bare column
// comes back sharing its storage. Types are checked before any row is read
// (std::invalid_argument naming both types); an int64 overflow is std::overflow_error naming
// the row; an unknown column UnknownColumn.
Column evaluate_expression(const Frame& frame, const ExpressionNode& node, const std::string& name);

// The rows where the condition is true (a null keeps no row). std::invalid_argument when the
// condition is not bool.
Frame filter_by_condition(const Frame& frame, const ExpressionNode& condition);

}  // namespace pelto
