// One hash lookup per cell; the storage is copied only from the first cell that changes.
#include "clean/replace_values.h"

#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "clean/cell_conversion.h"
#include "clean/named_columns.h"
#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/double_identity.h"
#include "core/overloaded.h"

namespace pelto {

namespace {

// Replaces cell values by from/to pairs, column by column. replace_column_values checks the pairs
// against the column's type, then sends text to replace_strings and other values to replace_in,
// which builds a typed map for the loop in replaced_column. A pair whose `from` is None is held
// apart from the map and applies to null rows. When nothing changes, the source column itself is
// returned.
template <class Value>
struct Replacement {
  // When set, `value` is not used: the cell stores a default Value{} under its null bit.
  bool to_null = false;
  Value value{};
};

// The column after the replacements; the source itself when nothing changes.
template <class Vector, class Value, class Find>
Column replaced_column(const Column& source, const Vector& values, const Find& find,
                       const std::optional<Replacement<Value>>& for_null) {
  const BitReader nulls(source.null_mask());
  const std::size_t rows = nulls.size();
  std::optional<Vector> result;
  std::vector<BitWord> result_nulls;  // filled when a null appears or goes
  const auto apply = [&](std::size_t row, const Replacement<Value>& replacement) {
    // The first change copies the whole column, so later rows need writing only where they differ.
    if (!result) result.emplace(values);
    (*result)[row] = replacement.to_null ? Value{} : replacement.value;
    // The mask needs work only when the row's null state flips; a value replaced by a value leaves
    // it alone.
    if (nulls.bit(row) == replacement.to_null) return;
    // Emptiness can stand for "not copied yet" because apply runs only with at least one row, so a
    // filled mask has at least one word.
    if (result_nulls.empty()) {
      result_nulls.resize(word_count(rows));
      for (std::size_t w = 0; w < result_nulls.size(); ++w) result_nulls[w] = nulls.word(w);
    }
    const BitWord bit = BitWord{1} << (row % kWordBits);
    result_nulls[row / kWordBits] = replacement.to_null ? result_nulls[row / kWordBits] | bit
                                                        : result_nulls[row / kWordBits] & ~bit;
  };
  for (std::size_t row = 0; row < rows; ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    // A null row's stored placeholder is not looked up, so a pair from 0 to 5 cannot turn a null
    // into 5.
    if (nulls.bit(row)) {
      if (for_null) apply(row, *for_null);
    } else if (const Replacement<Value>* replacement = find(values[row])) {
      // The lookup reads the source values, not the result, so replacements do not chain: with 1
      // to 2 and 2 to 3, the cells {1, 2} become {2, 3}.
      apply(row, *replacement);
    }
  }
  if (!result) return source;
  // No null appeared or went, so no new mask is passed.
  if (result_nulls.empty()) return source.with_values(source.dtype(), std::move(*result));
  return Column(source.name(), source.dtype(), std::move(*result),
                bits_from_words(result_nulls, rows));
}

// Typed maps from the pairs, then the column loop. `Key` turns a value into its map key.
template <class Value, class Vector, class KeyOf>
Column replace_in(const Column& source, const Vector& values,
                  const std::vector<std::pair<CellValue, CellValue>>& pairs, const KeyOf& key_of) {
  using Key = decltype(key_of(std::declval<const Value&>()));
  // Cells and `from` values go through the same key_of, so they match by its result rather than by
  // the values' own equality.
  std::unordered_map<Key, Replacement<Value>> map;
  std::optional<Replacement<Value>> for_null;
  for (const auto& [from, to] : pairs) {
    Replacement<Value> replacement;
    replacement.to_null = to.index() == CELL_NONE;
    // std::get throws if the pair holds another type, so check_replacement_cells has to run before
    // this.
    if (!replacement.to_null) replacement.value = std::get<Value>(to);
    if (from.index() == CELL_NONE) {
      for_null = replacement;
    } else {
      // String keys view the text held by `pairs`, which outlives the map.
      map.emplace(key_of(std::get<Value>(from)), replacement);
    }
  }
  if (map.empty() && !for_null) return source;
  const auto find = [&](const Value& value) -> const Replacement<Value>* {
    // With just a null replacement, valued cells skip the hashing altogether.
    if (map.empty()) return nullptr;
    const auto found = map.find(key_of(value));
    return found == map.end() ? nullptr : &found->second;
  };
  return replaced_column<Vector, Value>(source, values, find, for_null);
}

Column replace_strings(const Column& source, const ValuePairs& pairs) {
  const TextSwaps swaps = text_swaps(pairs);
  const auto& texts = std::get<StringVector>(source.data());
  StringVectorSink sink(texts.size());
  // A false result means no cell changed, and the sink's contents are dropped.
  if (!replace_texts(StringVectorCells(texts, source.null_mask()), swaps, sink)) return source;
  return Column(source.name(), DType::STRING, std::move(sink.values()), std::move(sink.nulls()));
}

}  // namespace

void check_replacement_cells(const std::string& column, DType type, const ValuePairs& pairs) {
  const std::size_t expected = storage_index(type);
  for (const auto& [from, to] : pairs) {
    for (const CellValue* cell : {&from, &to}) {
      // None is allowed on either side for any type. Other cells must match the column's storage
      // exactly, so an integer is refused for a float64 column rather than converted.
      if (cell->index() != CELL_NONE && cell->index() != expected) {
        throw std::invalid_argument("column '" + column + "' is " + dtype_name(type) +
                                    "; cannot replace with '" + value_text(*cell) + "'");
      }
    }
  }
}

TextSwaps text_swaps(const ValuePairs& pairs) {
  TextSwaps swaps;
  for (const auto& [from, to] : pairs) {
    TextSwap swap;
    swap.to_null = to.index() == CELL_NONE;
    if (!swap.to_null) swap.text = std::get<std::string>(to);
    if (from.index() == CELL_NONE) {
      swaps.add_for_null(swap);
    } else {
      swaps.add(std::get<std::string>(from), swap);
    }
  }
  return swaps;
}

Column replace_column_values(const Column& source, const ValuePairs& pairs) {
  // Runs before the dispatch because both the text path and replace_in take the pairs' values with
  // std::get.
  check_replacement_cells(source.name(), source.dtype(), pairs);
  const ColumnData& data = source.data();
  return std::visit(
      Overloaded{
          // no values to replace; nulls stay nulls, as the column can hold nothing else
          [&](const NoValue&) { return source; },
          [&](const StringVector&) { return replace_strings(source, pairs); },
          [&](const Int64Vector& values) {
            return replace_in<std::int64_t>(source, values, pairs,
                                            [](std::int64_t value) { return value; });
          },
          [&](const Float64Vector& values) {
            return replace_in<double>(source, values, pairs, value_identity);
          },
          [&](const BoolVector& values) {
            return replace_in<bool>(source, values, pairs, [](bool value) { return value; });
          },
      },
      data);
}

Frame replace_values(const Frame& frame, const std::vector<ColumnReplacements>& replacements) {
  std::vector<std::string> names;
  for (const auto& entry : replacements) names.push_back(entry.column);
  // All names are resolved before any column is replaced, including those of repeated entries that
  // are skipped below.
  const auto all_positions = named_column_positions(frame, names);
  std::vector<std::uint64_t> positions;
  std::vector<Column> columns;
  // Names were gathered in list order, so `i` indexes `replacements` as well as `all_positions`.
  // If a column is listed twice, the pairs of its later entry are neither applied nor
  // type-checked.
  for (const std::size_t i : first_listings(all_positions)) {
    // Pushed together with the column, so both lists stay parallel for with_replaced_columns.
    positions.push_back(all_positions[i]);
    columns.push_back(replace_column_values(frame.column(all_positions[i]), replacements[i].pairs));
  }
  return with_replaced_columns(frame, positions, std::move(columns));
}

}  // namespace pelto
