// The text kernels instantiated over the module's string columns.
#include "clean/text_columns.h"

#include <stdexcept>

#include "clean/column_reading.h"
#include "clean/named_columns.h"
#include "clean/text_rewrite.h"
#include "kernels/text_kernels.h"
#include "text/text_arguments.h"
#include "text/unicode_normalization.h"

namespace pelto {

namespace {

// One flag per column of the frame. With no list given, string columns are chosen and the others
// passed over silently; a listed column that is not text throws instead. For columns of int64,
// string and bool, no list gives {false, true, false}, while a list naming the first one throws.
std::vector<bool> chosen_columns(const Frame& frame, const TextColumns& columns) {
  std::vector<bool> chosen(frame.num_cols(), !columns.has_value());
  if (!columns) {
    for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
      chosen[i] = frame.column(i).dtype() == DType::STRING;
    }
    return chosen;
  }
  // A name listed twice sets the same flag twice, so its column is still rewritten once. An empty
  // list leaves every flag false.
  for (const std::uint64_t position : named_column_positions(frame, *columns)) {
    const Column& column = frame.column(position);
    if (column.dtype() != DType::STRING) throw_not_text(column);
    chosen[position] = true;
  }
  return chosen;
}

// Runs a kernel over the column's cells, giving invalid UTF-8 the column's name.
template <class Work>
auto on_cells(const Column& column, const Work& work) {
  // Checked before std::get below, which would otherwise fail with an error that does not name the
  // column.
  if (column.dtype() != DType::STRING) throw_not_text(column);
  // `values` may refer into this local, so it has to outlive the call to `work`, and `work` must
  // not return anything that views the cells.
  ColumnData stand_in;
  const auto& values = std::get<StringVector>(storage_of_value_rows(column, stand_in));
  try {
    return work(StringVectorCells(values, column.null_mask()));
  } catch (const InvalidUtf8Row& error) {
    // The kernels know only the row; the column's name is known here, so the message is put
    // together at this point.
    throw std::invalid_argument(cell_place(column.name(), error.row()) + "text is not valid UTF-8");
  }
}

// The column of what `kernel(cells, sink)` writes; shared whole when it reports no change.
template <class Kernel>
Column rewritten_by(const Column& column, const Kernel& kernel) {
  // The kernel writes into a sink made for the column's row count. Only the sink's values are used
  // afterwards, not its nulls, so a rewrite cannot turn a text into a null through the sink.
  StringVectorSink sink(column.size());
  const bool changed =
      on_cells(column, [&](const StringVectorCells& cells) { return kernel(cells, sink); });
  // A column whose storage does not match its dtype is rebuilt from the sink even when no text
  // changed, so the result really holds strings.
  if (!changed && column.is_type_consistent()) return column;
  return column.with_values(DType::STRING, std::move(sink.values()));
}

template <class Rewrite>
Column rewritten(const Column& column, const Rewrite& rewrite) {
  return rewritten_by(column, [&](const StringVectorCells& cells, StringVectorSink& sink) {
    return rewrite_texts(cells, rewrite, sink);
  });
}

template <class Rewrite>
Frame rewrite_columns(const Frame& frame, const std::vector<bool>& chosen, const Rewrite& rewrite) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    columns.push_back(chosen[i] ? rewritten(column, rewrite) : column);
  }
  return Frame(std::move(columns));
}

// Pairs sinks[i] with names[i], so `names` needs at least as many entries as there are sinks.
// Unlike rewritten_by, it takes each sink's own nulls, and it leaves the sinks moved from.
std::vector<Column> columns_of(std::vector<StringVectorSink>& sinks,
                               const std::vector<std::string>& names) {
  std::vector<Column> columns;
  columns.reserve(sinks.size());
  for (std::size_t i = 0; i < sinks.size(); ++i) {
    columns.emplace_back(names[i], DType::STRING, std::move(sinks[i].values()),
                         std::move(sinks[i].nulls()));
  }
  return columns;
}

// The reference points into `frame` and is good only as long as the frame lives.
const Column& named_column(const Frame& frame, const std::string& name) {
  return frame.column(named_column_positions(frame, {name}).front());
}

}  // namespace

namespace {

// Nulls are skipped, so an empty or all-null column counts as ASCII. The dtype is not checked
// here: callers pass only columns already known to be strings.
bool holds_ascii_only(const Column& column) {
  ColumnData stand_in;
  const auto& values = std::get<StringVector>(storage_of_value_rows(column, stand_in));
  const StringVectorCells cells(values, column.null_mask());
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (!cells.is_null(row) && !is_ascii(cells.text(row))) return false;
  }
  return true;
}

}  // namespace

Frame change_text_case(const Frame& frame, const TextColumns& columns, TextCase text_case) {
  const auto chosen = chosen_columns(frame, columns);
  const CaseConverter converter(text_case);
  // Columns of ASCII text take the byte kernel of normalize_case, which converts by words;
  // for ASCII, lower case and case folding are the same.
  const bool bytewise = text_case != TextCase::TITLE;
  std::vector<Column> result;
  result.reserve(frame.num_cols());
  for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    if (!chosen[i]) {
      result.push_back(column);
    } else if (bytewise && holds_ascii_only(column)) {
      result.push_back(ascii_case_column(column, text_case == TextCase::UPPER));
    } else {
      result.push_back(rewritten(column, converter));
    }
  }
  return Frame(std::move(result));
}

Frame strip_text(const Frame& frame, const TextColumns& columns,
                 const std::optional<std::string>& characters) {
  const auto chosen = chosen_columns(frame, columns);
  // Built once, before the loop, and shared by all chosen columns.
  const TextStrip strip = strip_of(characters);
  std::vector<Column> result;
  result.reserve(frame.num_cols());
  for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    result.push_back(!chosen[i] ? column
                                : rewritten_by(column, [&](const StringVectorCells& cells,
                                                           StringVectorSink& sink) {
                                    return strip_texts(cells, strip, sink);
                                  }));
  }
  return Frame(std::move(result));
}

Frame normalize_text(const Frame& frame, const TextColumns& columns, const std::string& form) {
  const UnicodeNormalization normalization(form);
  return rewrite_columns(frame, chosen_columns(frame, columns), normalization);
}

Frame replace_text(const Frame& frame, const std::vector<std::string>& columns,
                   const std::string& pattern, const std::string& replacement, bool regex) {
  // The list is always present here, so an empty one rewrites nothing rather than every string
  // column.
  const auto chosen = chosen_columns(frame, columns);
  const TextPattern compiled = pattern_of(pattern, regex);
  // The replacement is read against the compiled pattern, so the pattern has to be compiled first.
  const TextReplacement replaced = replacement_of(replacement, compiled, regex);
  return rewrite_columns(frame, chosen, PatternReplace(compiled, replaced));
}

std::vector<Column> extract_text(const Frame& frame, const std::string& column,
                                 const std::string& pattern, const std::vector<std::string>& into) {
  const Column& source = named_column(frame, column);
  // Compiled before on_cells checks the dtype: for a column that is not text, a bad pattern is
  // reported first.
  const TextPattern compiled = TextPattern::regex(pattern);
  const std::vector<std::string> names = extracted_names(compiled, column, into);
  // One sink per output column, each made for the source's row count, so the new columns line up
  // with the frame's rows.
  std::vector<StringVectorSink> sinks(names.size(), StringVectorSink(source.size()));
  on_cells(source, [&](const StringVectorCells& cells) {
    extract_texts(cells, compiled, sinks);
    return true;
  });
  return columns_of(sinks, names);
}

std::vector<Column> split_text(const Frame& frame, const std::string& column,
                               const std::string& separator, const std::vector<std::string>& into,
                               bool regex) {
  const Column& source = named_column(frame, column);
  // The arguments are checked before the pattern is compiled and before any cell is read.
  check_split(separator, into);
  const TextPattern compiled = pattern_of(separator, regex);
  std::vector<StringVectorSink> sinks(into.size(), StringVectorSink(source.size()));
  on_cells(source, [&](const StringVectorCells& cells) {
    split_texts(cells, compiled, sinks);
    return true;
  });
  return columns_of(sinks, into);
}

}  // namespace pelto
