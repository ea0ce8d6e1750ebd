// Words rather than a byte per row: the filter needs only "true" per row, which a comparison
// gives with the null mask cleared out, so no null byte mask or three-valued pass is built.
#include "clean/condition_rows.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "clean/column_reading.h"
#include "clean/literal_comparison.h"
#include "clean/named_columns.h"
#include "kernels/text_cells.h"

namespace pelto {

namespace {

using Words = std::vector<BitWord>;

// The words of `rows` bits, bit r set where test(r).
template <class Test>
Words test_words(std::size_t rows, const Test& test) {
  Words words(word_count(rows), 0);
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::size_t first = w * kWordBits;
    const std::size_t count = std::min(kWordBits, rows - first);
    BitWord word = 0;
    for (std::size_t k = 0; k < count; ++k) {
      word |= static_cast<BitWord>(test(first + k)) << k;
    }
    words[w] = word;
  }
  return words;
}

void clear_nulls(Words& words, const NullMask& nulls) {
  const BitReader null_bits(nulls);
  for (std::size_t w = 0; w < words.size(); ++w) words[w] &= ~null_bits.word(w);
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
  clear_nulls(words, column.null_mask());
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
Words equal_views(const TextColumn& column, bool equal, std::string_view literal) {
  return same_view_words(column.views(), TextView::inline_text(literal), equal);
}

template <TextCells Cells>
Words compare_text_cells(const Cells& cells, const std::string& symbol, bool mirrored,
                         std::string_view literal) {
  if (symbol == "==" || symbol == "!=") {
    const bool equal = symbol == "==";
    if constexpr (std::is_same_v<Cells, TextColumnCells>) {
      if (literal.size() <= static_cast<std::size_t>(TextView::kMaxInline)) {
        return equal_views(cells.column(), equal, literal);
      }
    }
    return test_words(cells.size(), [&](std::size_t row) {
      return same_text(cells.text(row), literal) == equal;
    });
  }
  Words words;
  with_comparison_operator<std::string_view>(
      comparison_of(symbol, mirrored), [&](const auto& compare) {
        words = test_words(cells.size(),
                           [&](std::size_t row) { return compare(cells.text(row), literal); });
      });
  return words;
}

// Clears the words of a table's text column's null rows.
void clear_text_nulls(Words& words, const TextColumn& text) {
  if (text.validity() == nullptr) return;
  for (std::size_t w = 0; w < words.size(); ++w) words[w] &= (*text.validity())[w];
}

// A column compared with a literal of its own type (or a float64 column with an int64
// literal, compared as float64 as the evaluator does); nullopt for any other pairing.
std::optional<Words> compare_with_literal(const AnyColumn& source, const std::string& symbol,
                                          bool mirrored, const CellValue& literal) {
  const auto* text_literal = std::get_if<std::string>(&literal);
  if (source.text != nullptr) {
    if (text_literal == nullptr) return std::nullopt;
    Words words =
        compare_text_cells(TextColumnCells(*source.text), symbol, mirrored, *text_literal);
    clear_text_nulls(words, *source.text);
    return words;
  }
  const Column& column = *source.values;
  ColumnData stand_in;
  const std::size_t rows = column.size();
  std::optional<Words> words;
  const auto numbers = [&](const auto* values, auto value) {
    using T = decltype(value);
    words =
        compared_words(std::span<const T>(values, rows), comparison_of(symbol, mirrored), value);
  };
  const auto* int_literal = std::get_if<std::int64_t>(&literal);
  const auto* float_literal = std::get_if<double>(&literal);
  if (column.dtype() == DType::INT64 && int_literal != nullptr) {
    numbers(std::get<Int64Vector>(storage_of_value_rows(column, stand_in)).data(), *int_literal);
  } else if (column.dtype() == DType::FLOAT64 && (int_literal || float_literal)) {
    const double value = float_literal ? *float_literal : static_cast<double>(*int_literal);
    numbers(std::get<Float64Vector>(storage_of_value_rows(column, stand_in)).data(), value);
  } else if (column.dtype() == DType::STRING && text_literal != nullptr) {
    const auto& texts = std::get<StringVector>(storage_of_value_rows(column, stand_in));
    words = compare_text_cells(StringVectorCells(texts, column.null_mask()), symbol, mirrored,
                               *text_literal);
  }
  if (words) clear_nulls(*words, column.null_mask());
  return words;
}

// The typed loop for `column op literal` (or `literal op column`), when the node is one.
std::optional<Words> column_literal_words(const ExpressionColumns& columns,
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
};

Words words_of(const Condition& table, const ExpressionNode& node, const char* what);

// Three-valued `and` is true where both operands are, `or` where either is.
Words logic_words(const Condition& table, const ExpressionNode& node) {
  const bool is_and = node.op == ExpressionOp::AND;
  if (node.children.size() < 2) throw std::invalid_argument("expression lacks an operand");
  const char* what = is_and ? "and takes bool operands, not " : "or takes bool operands, not ";
  Words left = words_of(table, node.children[0], what);
  const Words right = words_of(table, node.children[1], what);
  for (std::size_t w = 0; w < left.size(); ++w) {
    left[w] = is_and ? (left[w] & right[w]) : (left[w] | right[w]);
  }
  return left;
}

Words words_of(const Condition& table, const ExpressionNode& node, const char* what) {
  if (node.op == ExpressionOp::AND || node.op == ExpressionOp::OR) return logic_words(table, node);
  if (auto words = column_literal_words(table.columns, node)) return std::move(*words);
  return true_words(evaluate_expression(table.rows, node, "", table.columns), what);
}

}  // namespace

std::vector<BitWord> condition_true_rows(std::size_t rows, const ExpressionNode& condition,
                                         const ExpressionColumns& columns) {
  return words_of({rows, columns}, condition, "a condition must be bool, not ");
}

std::vector<BitWord> condition_true_rows(const Frame& frame, const ExpressionNode& condition) {
  return condition_true_rows(frame.num_rows(), condition, frame_columns(frame));
}

}  // namespace pelto
