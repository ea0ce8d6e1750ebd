// Text columns go through the text replacement kernel into a new TextColumn; value columns
// through the module's own column replacement.
#include "table/table_replace.h"

#include "clean/named_columns.h"
#include "kernels/replace_texts.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

// Dispatches on how the column is stored and rebuilds it under the same name and logical type. The
// text branch may hand back `source` itself, sharing its storage.
TableColumn replaced(const TableColumn& source, const ValuePairs& pairs) {
  return visit_text_or_values(
      source,
      [&](const TextColumn& text) -> TableColumn {
        check_replacement_cells(source.name, DType::STRING, pairs);
        TextColumnSink sink(text);
        // A false result means that no cell changed, so the partly used sink is dropped and the
        // source's views and blocks stay shared.
        if (!replace_texts(TextColumnCells(text), text_swaps(pairs), sink)) return source;
        return {source.name, source.type, sink.finish()};
      },
      [&](const Column& values) -> TableColumn {
        return {source.name, source.type, replace_column_values(values, pairs)};
      });
}

}  // namespace

TableData replace_values(const TableData& table,
                         const std::vector<ColumnReplacements>& replacements) {
  std::vector<std::string> names;
  names.reserve(replacements.size());
  for (const auto& entry : replacements) names.push_back(entry.column);
  // Every name is resolved before any column is rewritten, so an unknown one throws before
  // replacement work starts.
  const auto all_positions = table_column_positions(table, names);
  std::vector<std::uint64_t> positions;
  std::vector<TableColumn> columns;
  // `i` indexes both `replacements` and `all_positions`: for names a, b, a only entries 0 and 1
  // are used, and the second list for a is ignored.
  for (const std::size_t i : first_listings(all_positions)) {
    positions.push_back(all_positions[i]);
    columns.push_back(replaced(table.column(all_positions[i]), replacements[i].pairs));
  }
  return with_replaced_columns(table, positions, std::move(columns));
}

}  // namespace pelto
