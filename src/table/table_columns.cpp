// Name lookup over a table's columns, and the column-level operations that only move
// columns: no storage is read or copied.
#include "table/table_columns.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "clean/named_columns.h"

namespace pelto {

namespace {

// Each name's last position.
std::unordered_map<std::string, std::uint64_t> last_positions(const TableData& table) {
  // Assignment lets a later column overwrite an earlier one of the same name: columns a, b, a give
  // a = 2 and b = 1.
  std::unordered_map<std::string, std::uint64_t> positions;
  positions.reserve(table.num_cols());
  for (std::uint64_t i = 0; i < table.num_cols(); ++i) positions[table.column(i).name] = i;
  return positions;
}

[[noreturn]] void throw_name_clash(const std::string& name) {
  throw std::invalid_argument("rename would give two columns the name '" + name + "'");
}

}  // namespace

ColumnPositions resolve_subset(const TableData& table, const Subset& subset) {
  // The test is for presence, not length: a subset that is given but empty goes through the lookup
  // and does not stand for every column.
  if (subset) return named_column_positions(table.column_names(), *subset);
  ColumnPositions positions(table.num_cols());
  for (std::uint64_t i = 0; i < positions.size(); ++i) positions[i] = i;
  return positions;
}

AnyColumn any_column(const TableColumn& column) {
  // Exactly one of the two pointers is set, and it holds an address rather than a copy, so the
  // column passed in must outlive the result.
  return visit_text_or_values(
      column,
      [](const TextColumn& text) {
        return AnyColumn{nullptr, &text};
      },
      [](const Column& values) {
        return AnyColumn{&values, nullptr};
      });
}

NullMask null_mask_of(const TextColumn& column) {
  NullMask nulls(column.size(), false);
  // Returning here also keeps the code below from dereferencing validity(), which can be nullptr
  // when a column has no nulls.
  if (column.null_count() == 0) return nulls;
  // Nulls are few: visit the clear validity bits a word at a time.
  const std::vector<BitWord>& valid = *column.validity();
  for (std::size_t w = 0; w < word_count(column.size()); ++w) {
    BitWord missing = ~valid[w];
    // Inverting also turned on the unused bits of the last word, which would write past the end of
    // `nulls`. With 64-bit words, 70 rows leave rest = 6 in word 1, so the mask keeps bits 0 to 5.
    // A full word skips this, as a shift by the whole word width is undefined.
    if (const std::size_t rest = column.size() - w * kWordBits; rest < kWordBits) {
      missing &= (BitWord{1} << rest) - 1;
    }
    // Each step clears the lowest set bit, so the loop runs once per null: 0b10100 marks bit 2,
    // then bit 4, then stops.
    for (; missing != 0; missing &= missing - 1) {
      nulls[w * kWordBits + static_cast<std::size_t>(std::countr_zero(missing))] = true;
    }
  }
  return nulls;
}

std::vector<std::uint64_t> table_column_positions(const TableData& table,
                                                  const std::vector<std::string>& names) {
  return named_column_positions(table.column_names(), names);
}

TableData select_columns(const TableData& table, const std::vector<std::string>& names) {
  // The repeat check finishes before the lookup starts, so an unknown name listed twice is
  // reported as repeated. The set only views the caller's strings, which outlive it.
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : names) {
    if (!seen.insert(name).second) {
      throw std::invalid_argument("column '" + name + "' is selected twice");
    }
  }
  std::vector<TableColumn> columns;
  columns.reserve(names.size());
  for (const std::uint64_t position : table_column_positions(table, names)) {
    columns.push_back(table.column(position));
  }
  // The row count is handed over because a selection of no columns leaves nothing to take it from.
  return TableData(std::move(columns), table.num_rows());
}

TableData drop_columns(const TableData& table, const std::vector<std::string>& names) {
  table_column_positions(table, names);  // the first unknown name fails
  const std::unordered_set<std::string_view> dropped(names.begin(), names.end());
  std::vector<TableColumn> columns;
  for (const TableColumn& column : table.columns()) {
    // Names are compared rather than positions, since the lookup above knows only the last column
    // of a repeated name.
    if (!dropped.contains(column.name)) columns.push_back(column);
  }
  return TableData(std::move(columns), table.num_rows());
}

TableData rename_columns(const TableData& table, const RenameMapping& mapping) {
  const auto known = last_positions(table);
  std::unordered_map<std::string_view, std::string_view> renames;
  for (const auto& [old_name, new_name] : mapping) renames.emplace(old_name, new_name);
  std::unordered_set<std::string_view> new_names;
  for (const auto& [old_name, new_name] : mapping) {
    if (!known.contains(old_name)) throw UnknownColumn(old_name);
    if (new_name.empty()) throw std::invalid_argument("a column name cannot be empty");
    // Another column keeps this name unless the rename moves it away too.
    if (new_name != old_name && known.contains(new_name) && !renames.contains(new_name)) {
      throw_name_clash(new_name);
    }
  }
  // This catches two entries that give one name, such as a to c and b to c. It also catches a to b
  // listed with b to b, which the loop above lets through because b is among the renamed names.
  for (const auto& [old_name, new_name] : mapping) {
    if (!new_names.insert(new_name).second) throw_name_clash(new_name);
  }
  std::vector<TableColumn> columns = table.columns();
  for (TableColumn& column : columns) {
    // Each column is looked up once, by its old name, so in a swap the new name is not renamed
    // again.
    if (const auto found = renames.find(column.name); found != renames.end()) {
      column.name = std::string(found->second);
    }
  }
  return TableData(std::move(columns), table.num_rows());
}

TableData with_replaced_columns(const TableData& table, const std::vector<std::uint64_t>& positions,
                                std::vector<TableColumn> replacements) {
  // The copied list is the one changed; the caller's table stays as it was. `replacements` must
  // run parallel to `positions`, with columns of the table's row count. If a position is repeated,
  // the last replacement stays.
  std::vector<TableColumn> columns = table.columns();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    columns[positions[i]] = std::move(replacements[i]);
  }
  return TableData(std::move(columns), table.num_rows());
}

}  // namespace pelto
