/*
 * Sorts rows and counts distinct values by passing the table's columns to the module's kernels,
 * which answer with row positions. Those positions are then turned into a new table by the table's
 * own row selections.
 */
#include "table/table_order.h"

#include "clean/value_counts.h"
#include "table/table_columns.h"

namespace pelto {

namespace {

TableColumn count_column(const std::string& name, Int64Vector counts) {
  // The size is read before the move, since the mask needs it afterwards.
  const std::size_t size = counts.size();
  return {name, LogicalType::INT64,
          Column(name, DType::INT64, std::move(counts), NullMask(size, false))};
}

}  // namespace

TableData sort_rows(const TableData& table, const std::vector<SortKey>& keys, bool nulls_last) {
  std::vector<std::string> names;
  for (const SortKey& key : keys) names.push_back(key.column);
  std::vector<AnyColumn> columns;
  for (const std::uint64_t position : table_column_positions(table, names)) {
    columns.push_back(any_column(table.column(position)));
  }
  const RowOrder order = row_order(table.num_rows(), columns, keys, nulls_last);
  // The order comes in one of two forms: the target of each row, or the source rows in sorted
  // order. Mixing them up would apply the inverse permutation.
  return order.are_places ? table.place(order.rows) : table.take(order.rows);
}

TableData value_counts(const TableData& table, const std::string& column_name,
                       const std::string& count_name, const std::string& first_name) {
  const TableColumn& column = table.column(table_column_positions(table, {column_name}).front());
  ValueCounts counted = count_values(any_column(column));
  std::vector<TableColumn> columns =
      TableData({column}, table.num_rows()).take(counted.firsts).columns();
  if (!first_name.empty()) {
    columns.push_back(
        count_column(first_name, Int64Vector(counted.firsts.begin(), counted.firsts.end())));
  }
  // Inserting at index 1 after the optional append gives the order value, count, first row.
  columns.insert(columns.begin() + 1, count_column(count_name, std::move(counted.counts)));
  const std::uint64_t rows = counted.firsts.size();
  return TableData(std::move(columns), rows);
}

}  // namespace pelto
