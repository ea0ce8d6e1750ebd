/*
 * Evaluates expressions by handing the module's evaluator a lookup from column name to table
 * storage, then wraps the result as a table column. Filtering passes the same lookup to a
 * block-wise condition, so no full result column is built here first.
 */
#include "table/table_expressions.h"

#include <stdexcept>

#include "clean/condition_rows.h"
#include "table/blocked_filter.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

const TableColumn& named_column(const TableData& table, const std::string& name) {
  return table.column(table_column_positions(table, {name}).front());
}

LogicalType result_type(const Column& values, std::optional<LogicalType> wanted) {
  const LogicalType stored = logical_type_of(values.dtype(), std::nullopt);
  // A wanted type only relabels values: int64 results may become a date, while float64 results
  // asked for as a date throw.
  if (!wanted || *wanted == stored) return stored;
  if (storage_type_of(*wanted) != values.dtype()) {
    throw std::invalid_argument("an expression of " + logical_type_name(stored) + " cannot be " +
                                logical_type_name(*wanted));
  }
  return *wanted;
}

}  // namespace

ExpressionColumns table_expression_columns(const TableData& table) {
  // The lookup captures the table by reference, so it must not outlive it.
  return [&table](const std::string& name) { return any_column(named_column(table, name)); };
}

TableColumn evaluate_expression(const TableData& table, const ExpressionNode& node,
                                const std::string& name, std::optional<LogicalType> type) {
  // A bare column skips the evaluator, and `type` is not consulted for it.
  if (node.op == ExpressionOp::COLUMN) {
    TableColumn column = named_column(table, node.name);
    column.name = name;
    return column;
  }
  Column values =
      evaluate_expression(table.num_rows(), node, name, table_expression_columns(table));
  const LogicalType logical = result_type(values, type);
  // Only a text literal gives text here: no operator makes text from a column.
  if (values.dtype() == DType::STRING) return {name, logical, text_column_of(values)};
  return {name, logical, std::move(values)};
}

TableData filter_by_condition(const TableData& table, const ExpressionNode& condition) {
  return filter_in_blocks(
      table, BlockCondition(table.num_rows(), condition, table_expression_columns(table)));
}

}  // namespace pelto
