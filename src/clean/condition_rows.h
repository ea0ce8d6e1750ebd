// The rows where a condition is true, as bits: what a filter keeps. `and` and `or` combine
// their operands' words (a row is true under three-valued logic exactly when both, or either,
// are true), and a column compared with a literal is one typed loop writing a word per 64
// rows; any other node is evaluated as a column.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "clean/expression_eval.h"
#include "core/bit_words.h"

namespace pelto {

// A condition prepared once for evaluation over blocks of rows, so that a filter can gather a
// block's rows while the columns the condition read are still in cache. Nodes other than
// `and`, `or` and a column compared with a literal are evaluated over every row here, with
// the errors of evaluate_expression, and std::invalid_argument when the condition is not bool.
class BlockCondition {
 public:
  BlockCondition(std::size_t rows, const ExpressionNode& condition,
                 const ExpressionColumns& columns);

  // One bit per row of [begin, end), set where the condition is true (not false, not null);
  // the bits past `end` are clear. `begin` is a multiple of kWordBits.
  std::vector<BitWord> true_rows(std::size_t begin, std::size_t end) const;

  using Words = std::vector<BitWord>;
  using Evaluation = std::function<Words(std::size_t begin, std::size_t end)>;

 private:
  Evaluation root_;
};

// One bit per row of `frame`, set where `condition` is true (not false, not null); the bits
// past the last row are clear. The errors of BlockCondition.
std::vector<BitWord> condition_true_rows(const Frame& frame, const ExpressionNode& condition);
// The same over `rows` rows of any table's columns.
std::vector<BitWord> condition_true_rows(std::size_t rows, const ExpressionNode& condition,
                                         const ExpressionColumns& columns);

}  // namespace pelto
