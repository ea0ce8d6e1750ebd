// drop_nulls ands the validity of the tested columns a word at a time, then takes the rows
// that stay; fill_nulls rewrites only the columns that hold a null.
#include "table/table_nulls.h"

#include "clean/fill_nulls.h"
#include "core/bit_words.h"
#include "kernels/fill_texts.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

// Clears in `stays` the bit of every row the column holds a null in.
void clear_null_rows(const TableColumn& column, std::vector<BitWord>& stays) {
  visit_text_or_values(
      column,
      [&stays](const TextColumn& text) {
        // No validity words means no nulls, so every row stays as it is.
        if (text.validity() == nullptr) return;
        const std::vector<BitWord>& valid = *text.validity();
        for (std::size_t w = 0; w < stays.size(); ++w) stays[w] &= valid[w];
      },
      [&stays](const Column& values) {
        const BitReader nulls(values.null_mask());
        // The null mask marks nulls with set bits, the reverse of the text validity above, hence
        // the inversion. It also sets the bits past the last row, which does no harm because the
        // `&=` can only clear bits in `stays`.
        for (std::size_t w = 0; w < stays.size(); ++w) stays[w] &= ~nulls.word(w);
      });
}

std::vector<std::uint64_t> tested_positions(const TableData& table,
                                            const std::optional<std::vector<std::string>>& subset) {
  // An absent subset tests every column, but a present and empty one gives no positions, so no row
  // is dropped.
  if (subset) return table_column_positions(table, *subset);
  std::vector<std::uint64_t> all(table.num_cols());
  for (std::uint64_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// The sink is built from the source column and receives every cell in turn from the fill kernel,
// with `fill` in place of the nulls.
TextColumn filled_text(const TextColumn& source, std::string_view fill) {
  TextColumnSink sink(source);
  fill_null_texts(TextColumnCells(source), fill, sink);
  return sink.finish();
}

TableColumn filled(const TableColumn& source, const CellValue& value) {
  return visit_text_or_values(
      source,
      [&](const TextColumn& text) -> TableColumn {
        const CellValue fill = fill_value_for(DType::STRING, value);
        // The fill is converted before the nulls are counted, so the conversion runs even for a
        // column without any. Returning `source` shares its storage.
        if (fill.index() == CELL_NONE || text.null_count() == 0) return source;
        return {source.name, source.type, filled_text(text, std::get<std::string>(fill))};
      },
      [&](const Column& values) -> TableColumn {
        return {source.name, source.type, fill_column_nulls(values, value)};
      });
}

}  // namespace

TableData drop_nulls(const TableData& table,
                     const std::optional<std::vector<std::string>>& subset) {
  const std::uint64_t rows = table.num_rows();
  std::vector<BitWord> stays(word_count(rows), ~BitWord{0});
  // Clears the bits past the last row, since take_set counts whole words. With 64-bit words and 70
  // rows, the tail is 6 and the last word starts as 111111 in binary. For a multiple of the word
  // size the last word stays full, and for no rows there is no word to touch.
  if (const std::size_t tail = rows % kWordBits; tail != 0) {
    stays.back() = (BitWord{1} << tail) - 1;
  }
  for (const std::uint64_t position : tested_positions(table, subset)) {
    clear_null_rows(table.column(position), stays);
  }
  return table.take_set(stays);
}

TableData fill_nulls(const TableData& table, const ColumnFills& fills) {
  std::vector<std::string> names;
  names.reserve(fills.size());
  for (const auto& entry : fills) names.push_back(entry.first);
  const std::vector<std::uint64_t> positions = table_column_positions(table, names);
  std::vector<TableColumn> columns = table.columns();
  for (std::size_t i = 0; i < fills.size(); ++i) {
    // Reads from the working copy, not from `table`, so a column named twice gets its second fill
    // on top of the first.
    columns[positions[i]] = filled(columns[positions[i]], fills[i].second);
  }
  return TableData(std::move(columns), table.num_rows());
}

}  // namespace pelto
