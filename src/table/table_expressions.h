// Expressions over a TableData: the module's evaluator reading the table's own storage (text
// through its views), results with their logical types.
#pragma once

#include <optional>
#include <string>

#include "clean/expression_eval.h"
#include "table/table_data.h"

namespace pelto {

// The table's columns for the evaluator; a repeated name means its last column.
ExpressionColumns table_expression_columns(const TableData& table);

// The expression's value in every row, as a column named `name`. A bare column comes back
// sharing its storage and keeping its type; any other result has the type of its storage,
// or `type` (a date or timestamp over int64) when given. The errors of evaluate_expression.
TableColumn evaluate_expression(const TableData& table, const ExpressionNode& node,
                                const std::string& name,
                                std::optional<LogicalType> type = std::nullopt);

// The rows where the condition is true (a null keeps no row); views and values copied, no
// text byte.
TableData filter_by_condition(const TableData& table, const ExpressionNode& condition);

}  // namespace pelto
