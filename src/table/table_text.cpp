// The text kernels instantiated over the package's text columns: results go into new views
// and blocks, and a cell a kernel keeps, or cuts, stays a view of the source's bytes.
#include "table/table_text.h"

#include <algorithm>
#include <stdexcept>

#include "clean/named_columns.h"
#include "kernels/text_kernels.h"
#include "text/unicode_normalization.h"

namespace pelto {

namespace {

// Returns one flag per table column. Without a list, columns that are not text are passed over
// silently; with one, naming such a column throws. Either way a set flag means type STRING, which
// rewrite_columns relies on when it takes the TextColumn out of the storage.
std::vector<bool> chosen_columns(const TableData& table, const TextColumns& columns) {
  std::vector<bool> chosen(table.num_cols(), false);
  if (!columns) {
    for (std::uint64_t i = 0; i < table.num_cols(); ++i) {
      chosen[i] = table.column(i).type == LogicalType::STRING;
    }
    return chosen;
  }
  // A name listed twice sets the same flag twice, so its column is still rewritten only once.
  for (const std::uint64_t position : named_column_positions(table.column_names(), *columns)) {
    const TableColumn& column = table.column(position);
    if (column.type != LogicalType::STRING) {
      throw_not_text(column.name, logical_type_name(column.type));
    }
    chosen[position] = true;
  }
  return chosen;
}

// The returned reference points into `table`, so it is good only while the table lives. The type
// check here is what lets callers take the TextColumn from the storage without testing again.
const TableColumn& named_text_column(const TableData& table, const std::string& name) {
  const TableColumn& column = table.column(named_column_positions(table.column_names(), {name})[0]);
  if (column.type != LogicalType::STRING) {
    throw_not_text(column.name, logical_type_name(column.type));
  }
  return column;
}

// The column of what `kernel(cells, sink)` writes; the source itself when it reports no
// change.
template <class Kernel>
TextColumn rewritten_by(const TextColumn& column, const Kernel& kernel) {
  TextColumnSink sink(column, /*same_nulls=*/true);  // each of them maps row to row, null to null
  // `column` must stay alive until finish(), because kept cells are views into its blocks. When
  // the kernel reports no change, the sink is discarded and the returned copy shares the source's
  // storage.
  if (!kernel(TextColumnCells(column), sink)) return column;
  return sink.finish();
}

// The table with each chosen text column through the kernel; the others shared as they are.
template <class Kernel>
TableData rewrite_columns(const TableData& table, const std::vector<bool>& chosen,
                          const Kernel& kernel) {
  // This copies the column list, not the text: unchosen entries go on sharing their storage with
  // the input table.
  std::vector<TableColumn> columns = table.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!chosen[i]) continue;
    const TextColumn& text = std::get<TextColumn>(columns[i].storage);
    // `text` refers to the very storage being assigned, which works because rewritten_by has
    // finished its result before the assignment replaces the old column.
    columns[i].storage = rewritten_by(text, kernel);
  }
  return TableData(std::move(columns), table.num_rows());
}

// Adapts a rewrite of single texts to the kernel(cells, sink) form that rewrite_columns expects.
// The rewrite is captured by reference and used only during this call.
template <class Rewrite>
TableData rewrite_texts_of(const TableData& table, const std::vector<bool>& chosen,
                           const Rewrite& rewrite) {
  return rewrite_columns(table, chosen,
                         [&rewrite](const TextColumnCells& cells, TextColumnSink& sink) {
                           return rewrite_texts(cells, rewrite, sink);
                         });
}

// `column` of the table, with `added` right after it, or in its place with `drop`.
TableData with_columns_beside(const TableData& table, const std::string& column,
                              std::vector<TableColumn> added, bool drop) {
  const std::uint64_t position = named_column_positions(table.column_names(), {column})[0];
  std::vector<TableColumn> columns;
  columns.reserve(table.num_cols() + added.size());
  for (std::uint64_t i = 0; i < table.num_cols(); ++i) {
    // A dropped column is left out before the name check below, so with `drop` a new column may
    // take over its name; without `drop` the same name is a clash.
    if (!(drop && i == position)) columns.push_back(table.column(i));
  }
  for (const TableColumn& new_column : added) {
    const bool clash = std::any_of(columns.begin(), columns.end(), [&](const TableColumn& kept) {
      return kept.name == new_column.name;
    });
    if (clash) throw std::invalid_argument("column '" + new_column.name + "' already exists");
  }
  // The insertion index counts within `columns`, where a dropped column is already gone. For a, b,
  // c with x, y added at b (position 1), dropping inserts at 1 and gives a, x, y, c; keeping
  // inserts at 2 and gives a, b, x, y, c.
  const auto at = static_cast<std::ptrdiff_t>(drop ? position : position + 1);
  columns.insert(columns.begin() + at, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  return TableData(std::move(columns), table.num_rows());
}

// Text columns named `names`, written by kernel(cells, sinks) from the source column.
template <class Kernel>
std::vector<TableColumn> new_text_columns(const TextColumn& source,
                                          const std::vector<std::string>& names,
                                          const Kernel& kernel) {
  // There is one sink per name, all over the same source and filled together by a single kernel
  // call. Unlike in rewritten_by, same_nulls is not requested, so a new column can have a null
  // mask of its own.
  std::vector<TextColumnSink> sinks;
  sinks.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) sinks.emplace_back(source);
  kernel(TextColumnCells(source), sinks);
  std::vector<TableColumn> columns;
  columns.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Sinks and names pair up by index, so the kernel has to write output i to sinks[i].
    columns.push_back({names[i], LogicalType::STRING, sinks[i].finish()});
  }
  return columns;
}

// The rule of Python's names lists, for columns that a native call places itself.
void check_new_names(const std::vector<std::string>& into) {
  for (std::size_t i = 0; i < into.size(); ++i) {
    if (into[i].empty()) throw std::invalid_argument("into holds column names, not ''");
    // Only the entries before i are searched, and find returns the end of that range when there is
    // no match. For a, b, a the check at i = 2 finds index 0 and throws. An empty list passes.
    if (std::find(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(i), into[i]) !=
        into.begin() + static_cast<std::ptrdiff_t>(i)) {
      throw std::invalid_argument("into names column '" + into[i] + "' twice");
    }
  }
}

}  // namespace

TableData change_text_case(const TableData& table, const TextColumns& columns, TextCase text_case) {
  const auto chosen = chosen_columns(table, columns);
  // One converter serves all the chosen columns; the lambda holds it by reference, so it has to
  // outlive the rewrite_columns call.
  const CaseConverter converter(text_case);
  return rewrite_columns(table, chosen,
                         [&converter](const TextColumnCells& cells, TextColumnSink& sink) {
                           sink.write_own_bytes(cells.column());  // most texts change
                           return change_case_texts(cells, converter, sink);
                         });
}

TableData strip_text(const TableData& table, const TextColumns& columns,
                     const std::optional<std::string>& characters) {
  const auto chosen = chosen_columns(table, columns);
  const TextStrip strip = strip_of(characters);
  // Starts from the chosen flags and clears those of columns with nothing to strip. The && order
  // matters: std::get would throw for a column that is not stored as text, so an unchosen column
  // must not reach it.
  std::vector<bool> cut = chosen;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    // A column strip leaves as it is stays shared, with no views written for it.
    cut[i] =
        cut[i] && strips_any(TextColumnCells(std::get<TextColumn>(table.column(i).storage)), strip);
  }
  return rewrite_columns(table, cut, [&strip](const TextColumnCells& cells, TextColumnSink& sink) {
    return strip_texts(cells, strip, sink);
  });
}

TableData normalize_text(const TableData& table, const TextColumns& columns,
                         const std::string& form) {
  // Constructed before the columns are looked up, so an exception over `form` comes ahead of one
  // over a column name.
  const UnicodeNormalization normalization(form);
  return rewrite_texts_of(table, chosen_columns(table, columns), normalization);
}

TableData replace_text(const TableData& table, const std::vector<std::string>& columns,
                       const std::string& pattern, const std::string& replacement, bool regex) {
  // Columns are resolved before the pattern is compiled, so a wrong column is reported ahead of a
  // bad pattern.
  const auto chosen = chosen_columns(table, columns);
  const TextPattern compiled = pattern_of(pattern, regex);
  // The replacement is prepared against the compiled pattern, so the pattern must come first; both
  // locals live until the rewrite returns.
  const TextReplacement replaced = replacement_of(replacement, compiled, regex);
  return rewrite_texts_of(table, chosen, PatternReplace(compiled, replaced));
}

TableData extract_text(const TableData& table, const std::string& column,
                       const std::string& pattern, const std::vector<std::string>& into) {
  const TableColumn& source = named_text_column(table, column);
  check_new_names(into);
  const TextPattern compiled = TextPattern::regex(pattern);
  // The names are settled before any cell is read, and their number decides how many sinks the
  // kernel gets.
  const std::vector<std::string> names = extracted_names(compiled, column, into);
  auto added = new_text_columns(
      std::get<TextColumn>(source.storage), names,
      [&](const TextColumnCells& cells, auto& sinks) { extract_texts(cells, compiled, sinks); });
  // The source column is kept, so a new column with the source's own name is rejected as a clash.
  return with_columns_beside(table, column, std::move(added), false);
}

TableData split_text(const TableData& table, const std::string& column,
                     const std::string& separator, const std::vector<std::string>& into, bool regex,
                     bool drop) {
  const TableColumn& source = named_text_column(table, column);
  check_new_names(into);
  // The separator and names are checked before the pattern is compiled and any cell is cut.
  check_split(separator, into);
  const TextPattern compiled = pattern_of(separator, regex);
  auto added = new_text_columns(
      std::get<TextColumn>(source.storage), into,
      [&](const TextColumnCells& cells, auto& sinks) { split_texts(cells, compiled, sinks); });
  // A clash with an existing column name surfaces only here, after the parts have been written;
  // the input table is unchanged in that case.
  return with_columns_beside(table, column, std::move(added), drop);
}

}  // namespace pelto
