// Words rather than a byte per row: the filter needs only "true" per row, which a comparison
// gives with the null mask cleared out, so no null byte mask or three-valued pass is built.
// A condition compiles to one function per node, each giving the words of a block of rows.
#include "clean/condition_rows.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "clean/column_reading.h"
#include "clean/literal_comparison.h"
#include "clean/named_columns.h"
#include "kernels/text_cells.h"

namespace pelto {

namespace {

using Words = BlockCondition::Words;
using Evaluation = BlockCondition::Evaluation;

// The words of rows [begin, end), bit r set where test(begin + r).
template <class Test>
Words test_words(std::size_t begin, std::size_t end, const Test& test) {
  const std::size_t rows = end - begin;
  Words words(word_count(rows), 0);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::size_t first = w * kWordBits;
    const std::size_t count = std::min(kWordBits, rows - first);
    BitWord word = 0;
    for (std::size_t k = 0; k < count; ++k) {
      word |= static_cast<BitWord>(test(begin + first + k)) << k;
    }
    words[w] = word;
  }
  return words;
}

// Clears the words of rows from `begin` on where `valid` (indexed from row 0) is clear.
void keep_valid(Words& words, const BitWord* valid, std::size_t begin) {
  if (valid == nullptr) return;
  const BitWord* from = valid + begin / kWordBits;
  for (std::size_t w = 0; w < words.size(); ++w) words[w] &= from[w];
}

void clear_nulls(Words& words, const BitWord* nulls, std::size_t begin) {
  if (nulls == nullptr) return;
  const BitWord* from = nulls + begin / kWordBits;
  for (std::size_t w = 0; w < words.size(); ++w) words[w] &= ~from[w];
}

// The null words of a column, nullptr where it has no null.
const BitWord* null_words(const Column& column) {
  const BitReader nulls(column.null_mask());
  return nulls.any() ? nulls.words() : nullptr;
}

// The true rows of a bool (or all-null) column; `what` names the operator for the message of
// a column of another type.
Words true_words(const Column& column, const char* what) {
  if (column.dtype() == DType::NULL_TYPE) return Words(word_count(column.size()), 0);
  if (column.dtype() != DType::BOOL) {
    throw std::invalid_argument(std::string(what) + dtype_name(column.dtype()));
  }
  const BitReader values(std::get<BoolVector>(column.data()));
  Words words(word_count(column.size()));
  for (std::size_t w = 0; w < words.size(); ++w) words[w] = values.word(w);
  clear_nulls(words, null_words(column), 0);
  return words;
}

bool is_comparison(const std::string& symbol) {
  return symbol == "==" || symbol == "!=" || symbol == "<" || symbol == "<=" || symbol == ">" ||
         symbol == ">=";
}

// Whether the text equals the literal, every byte compared in line without an early exit:
// which rows match is random, so a branch per byte mispredicted (30 ms of 80 on 10 M rows of
// 8 country codes), as did a call to memcmp per row.
bool same_text(std::string_view text, std::string_view literal) {
  if (text.size() != literal.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    differ |= static_cast<unsigned char>(text[i] ^ literal[i]);
  }
  return differ == 0;
}

// A literal of up to 12 bytes against the views themselves (see same_view_bytes).
Evaluation equal_views(const TextColumn& column, bool equal, std::string_view literal) {
  const TextView wanted = TextView::inline_text(literal);
  return [views = column.views(), wanted, equal](std::size_t begin, std::size_t end) {
    return same_view_words(views.subspan(begin, end - begin), wanted, equal);
  };
}

template <TextCells Cells>
Evaluation compare_text_cells(const Cells& cells, const std::string& symbol, bool mirrored,
                              const std::string& literal) {
  if (symbol == "==" || symbol == "!=") {
    const bool equal = symbol == "==";
    if constexpr (std::is_same_v<Cells, TextColumnCells>) {
      if (literal.size() <= static_cast<std::size_t>(TextView::kMaxInline)) {
        return equal_views(cells.column(), equal, literal);
      }
    }
    return [cells, equal, literal](std::size_t begin, std::size_t end) {
      return test_words(begin, end, [&](std::size_t row) {
        return same_text(cells.text(row), literal) == equal;
      });
    };
  }
  return [cells, comparison = comparison_of(symbol, mirrored), literal](std::size_t begin,
                                                                        std::size_t end) {
    Words words;
    with_comparison_operator<std::string_view>(comparison, [&](const auto& compare) {
      words = test_words(begin, end,
                         [&](std::size_t row) { return compare(cells.text(row), literal); });
    });
    return words;
  };
}

// Rows of a number column compared with a literal; `stand_in` keeps the placeholders an
// all-null column reads as alive.
template <class T>
Evaluation compare_numbers(const T* values, Comparison comparison, T literal,
                           std::shared_ptr<const ColumnData> stand_in) {
  return [values, comparison, literal, stand_in](std::size_t begin, std::size_t end) {
    return compared_words(std::span<const T>(values + begin, end - begin), comparison, literal);
  };
}

// `evaluation`'s words with the rows where `null_bits` is set cleared.
Evaluation without_nulls(Evaluation evaluation, const BitWord* null_bits) {
  if (null_bits == nullptr) return evaluation;
  return [evaluation = std::move(evaluation), null_bits](std::size_t begin, std::size_t end) {
    Words words = evaluation(begin, end);
    clear_nulls(words, null_bits, begin);
    return words;
  };
}

// A column compared with a literal of its own type (or a float64 column with an int64
// literal, compared as float64 as the evaluator does); nullopt for any other pairing.
std::optional<Evaluation> compare_with_literal(const AnyColumn& source, const std::string& symbol,
                                               bool mirrored, const CellValue& literal) {
  const auto* text_literal = std::get_if<std::string>(&literal);
  if (source.text != nullptr) {
    if (text_literal == nullptr) return std::nullopt;
    const TextColumn& text = *source.text;
    Evaluation compare = compare_text_cells(TextColumnCells(text), symbol, mirrored, *text_literal);
    if (text.validity() == nullptr) return compare;
    return [compare = std::move(compare), valid = text.validity()->data()](std::size_t begin,
                                                                           std::size_t end) {
      Words words = compare(begin, end);
      keep_valid(words, valid, begin);
      return words;
    };
  }
  const Column& column = *source.values;
  auto stand_in = std::make_shared<ColumnData>();
  const Comparison comparison = comparison_of(symbol, mirrored);
  const auto* int_literal = std::get_if<std::int64_t>(&literal);
  const auto* float_literal = std::get_if<double>(&literal);
  std::optional<Evaluation> evaluation;
  if (column.dtype() == DType::INT64 && int_literal != nullptr) {
    const auto& values = std::get<Int64Vector>(storage_of_value_rows(column, *stand_in));
    evaluation = compare_numbers(values.data(), comparison, *int_literal, stand_in);
  } else if (column.dtype() == DType::FLOAT64 && (int_literal || float_literal)) {
    const double value = float_literal ? *float_literal : static_cast<double>(*int_literal);
    const auto& values = std::get<Float64Vector>(storage_of_value_rows(column, *stand_in));
    evaluation = compare_numbers(values.data(), comparison, value, stand_in);
  } else if (column.dtype() == DType::STRING && text_literal != nullptr) {
    const auto& texts = std::get<StringVector>(storage_of_value_rows(column, *stand_in));
    evaluation = compare_text_cells(StringVectorCells(texts, column.null_mask()), symbol, mirrored,
                                    *text_literal);
  }
  if (!evaluation) return std::nullopt;
  return without_nulls(std::move(*evaluation), null_words(column));
}

// The typed loop for `column op literal` (or `literal op column`), when the node is one.
std::optional<Evaluation> column_literal_words(const ExpressionColumns& columns,
                                               const ExpressionNode& node) {
  if (node.op != ExpressionOp::COMPARE || node.children.size() != 2 ||
      !is_comparison(node.symbol)) {
    return std::nullopt;
  }
  const ExpressionNode& left = node.children[0];
  const ExpressionNode& right = node.children[1];
  const bool mirrored = left.op == ExpressionOp::LITERAL;
  const ExpressionNode& named = mirrored ? right : left;
  const ExpressionNode& literal = mirrored ? left : right;
  if (named.op != ExpressionOp::COLUMN || literal.op != ExpressionOp::LITERAL) return std::nullopt;
  return compare_with_literal(columns(named.name), node.symbol, mirrored, literal.literal);
}

struct Condition {
  std::size_t rows;
  const ExpressionColumns& columns;
  std::vector<std::string>& read_per_block;
};

Evaluation compiled(const Condition& table, const ExpressionNode& node, const char* what);

// Three-valued `and` is true where both operands are, `or` where either is.
Evaluation compiled_logic(const Condition& table, const ExpressionNode& node) {
  const bool is_and = node.op == ExpressionOp::AND;
  if (node.children.size() < 2) throw std::invalid_argument("expression lacks an operand");
  const char* what = is_and ? "and takes bool operands, not " : "or takes bool operands, not ";
  Evaluation left = compiled(table, node.children[0], what);
  Evaluation right = compiled(table, node.children[1], what);
  return [left = std::move(left), right = std::move(right), is_and](std::size_t begin,
                                                                    std::size_t end) {
    Words words = left(begin, end);
    const Words other = right(begin, end);
    for (std::size_t w = 0; w < words.size(); ++w) {
      words[w] = is_and ? (words[w] & other[w]) : (words[w] | other[w]);
    }
    return words;
  };
}

// Any other node is evaluated over every row now; a block reads its share of the words.
Evaluation evaluated_in_full(const Condition& table, const ExpressionNode& node, const char* what) {
  auto words = std::make_shared<const Words>(
      true_words(evaluate_expression(table.rows, node, "", table.columns), what));
  return [words](std::size_t begin, std::size_t end) {
    const auto first = words->begin() + static_cast<std::ptrdiff_t>(begin / kWordBits);
    return Words(first, first + static_cast<std::ptrdiff_t>(word_count(end - begin)));
  };
}

Evaluation compiled(const Condition& table, const ExpressionNode& node, const char* what) {
  if (node.op == ExpressionOp::AND || node.op == ExpressionOp::OR) {
    return compiled_logic(table, node);
  }
  if (auto evaluation = column_literal_words(table.columns, node)) {
    const ExpressionNode& named = node.children[node.children[0].op == ExpressionOp::LITERAL];
    table.read_per_block.push_back(named.name);
    return std::move(*evaluation);
  }
  return evaluated_in_full(table, node, what);
}

}  // namespace

BlockCondition::BlockCondition(std::size_t rows, const ExpressionNode& condition,
                               const ExpressionColumns& columns)
    : root_(compiled({rows, columns, read_per_block_}, condition,
                     "a condition must be bool, not ")) {}

std::vector<BitWord> BlockCondition::true_rows(std::size_t begin, std::size_t end) const {
  return root_(begin, end);
}

std::vector<BitWord> condition_true_rows(std::size_t rows, const ExpressionNode& condition,
                                         const ExpressionColumns& columns) {
  return BlockCondition(rows, condition, columns).true_rows(0, rows);
}

std::vector<BitWord> condition_true_rows(const Frame& frame, const ExpressionNode& condition) {
  return condition_true_rows(frame.num_rows(), condition, frame_columns(frame));
}

}  // namespace pelto
