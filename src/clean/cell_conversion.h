// The loop shared by the value conversions of the package (strict casts, number and date
// parsing): one pass over a column's rows into new typed storage, where a cell that does not
// convert is either the error that names column, row and text, or a null that is counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/frame.h"

namespace pelto {

// What the conversions return: the new frame and, per converted column in the order asked
// for, how many cells became nulls because they did not convert.
struct ConversionResult {
  Frame frame;
  std::vector<std::pair<std::string, std::uint64_t>> failures;
};

class CellFailures {
 public:
  // Messages read "column 'c', row 3: cannot <action> '<text>' <target>".
  CellFailures(std::string column, bool to_null, std::string_view action, std::string target)
      : column_(std::move(column)),
        to_null_(to_null),
        action_(action),
        target_(std::move(target)) {}

  // Counts the failure under the null policy; throws std::invalid_argument otherwise.
  void record(std::uint64_t row, std::string_view text);
  std::uint64_t count() const { return count_; }
  const std::string& column() const { return column_; }

 private:
  std::string column_;
  bool to_null_;
  std::string_view action_;
  std::string target_;
  std::uint64_t count_ = 0;
};

enum class Converted {
  VALUE,   // the value was written
  BLANK,   // a text of white space only: no value to convert, so a null, not a failure
  FAILED,  // reported to the failures, then a null
};

// A column named as `source`, of type `target` with storage of `Value`, holding for each
// non-null row what convert(row, value&) writes. text_of(row) gives the text a failure quotes.
// The source's null mask is shared when no new null arises.
template <class Value, class Convert, class TextOf>
Column converted_rows(const Column& source, DType target, const Convert& convert,
                      const TextOf& text_of, CellFailures& failures) {
  constexpr bool kBits = std::is_same_v<Value, bool>;
  const BitReader nulls(source.null_mask());
  const std::size_t rows = nulls.size();
  std::conditional_t<kBits, std::vector<BitWord>, std::vector<Value>> values(
      kBits ? word_count(rows) : rows);
  std::vector<BitWord> result_nulls;  // filled on the first new null
  const auto add_null = [&](std::size_t row) {
    if (result_nulls.empty()) {
      result_nulls.resize(word_count(rows));
      for (std::size_t w = 0; w < result_nulls.size(); ++w) result_nulls[w] = nulls.word(w);
    }
    set_bit(result_nulls, row);
  };
  for (std::size_t w = 0; w < word_count(rows); ++w) {
    if (w % (kRowsBetweenChecks / kWordBits) == 0) throw_if_cancelled();
    const BitWord null_word = nulls.word(w);
    const std::size_t end = std::min(rows, (w + 1) * kWordBits);
    for (std::size_t row = w * kWordBits; row < end; ++row) {
      if ((null_word >> (row % kWordBits)) & 1) continue;
      Value value{};
      const Converted outcome = convert(row, value);
      if (outcome == Converted::VALUE) {
        if constexpr (kBits) {
          if (value) set_bit(values, row);
        } else {
          values[row] = std::move(value);
        }
        continue;
      }
      if (outcome == Converted::FAILED) failures.record(row, text_of(row));
      add_null(row);
    }
  }
  ColumnData data;
  if constexpr (kBits) {
    data = bits_from_words(values, rows);
  } else {
    data = std::move(values);
  }
  if (result_nulls.empty()) return source.with_values(target, std::move(data));
  return Column(source.name(), target, std::move(data), bits_from_words(result_nulls, rows));
}

// A column of `target` named as `source` whose every row is null.
Column all_null_column(const Column& source, DType target);

// The frame with the columns at `positions` replaced, every other column shared.
Frame with_replaced_columns(const Frame& frame, const std::vector<std::uint64_t>& positions,
                            std::vector<Column> replacements);

}  // namespace pelto
