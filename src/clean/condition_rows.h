// The rows where a condition is true, as bits: what a filter keeps. `and` and `or` combine
// their operands' words (a row is true under three-valued logic exactly when both, or either,
// are true), and a column compared with a literal is one typed loop writing a word per 64
// rows; any other node is evaluated as a column.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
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
  // The columns true_rows reads (the others were read in full up front): a block's rows of
  // them are still in cache right after it.
  const std::vector<std::string>& columns_read_per_block() const { return read_per_block_; }

  using Words = std::vector<BitWord>;
  using Evaluation = std::function<Words(std::size_t begin, std::size_t end)>;

 private:
  std::vector<std::string> read_per_block_;
  Evaluation root_;
};

// One bit per row of `frame`, set where `condition` is true (not false, not null); the bits
// past the last row are clear. The errors of BlockCondition.
std::vector<BitWord> condition_true_rows(const Frame& frame, const ExpressionNode& condition);
// The same over `rows` rows of any table's columns.
std::vector<BitWord> condition_true_rows(std::size_t rows, const ExpressionNode& condition,
                                         const ExpressionColumns& columns);

}  // namespace pelto
