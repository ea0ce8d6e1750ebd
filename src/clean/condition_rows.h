// The rows where a condition is true, as bits: what a filter keeps. `and` and `or` combine
// their operands' words (a row is true under three-valued logic exactly when both, or either,
// are true), and a column compared with a literal is one typed loop writing a word per 64
// rows; any other node is evaluated as a column.
#pragma once

#include <vector>

#include "clean/expression_eval.h"
#include "core/bit_words.h"

namespace pelto {

// One bit per row of `frame`, set where `condition` is true (not false, not null); the bits
// past the last row are clear. The errors of evaluate_expression, and std::invalid_argument
// when the condition is not bool.
std::vector<BitWord> condition_true_rows(const Frame& frame, const ExpressionNode& condition);
// The same over `rows` rows of any table's columns.
std::vector<BitWord> condition_true_rows(std::size_t rows, const ExpressionNode& condition,
                                         const ExpressionColumns& columns);

}  // namespace pelto
