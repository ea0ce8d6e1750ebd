// parse_numbers over the module's frames; the per-cell reading is parse_number_cells.
#include "clean/number_parsing.h"

#include "clean/named_columns.h"

namespace pelto {

namespace {

// Parses the named text columns one after another and puts the results in the place of the old
// ones. Names and format are checked before a cell is read, so a bad call fails without parsing;
// each column then gets its own CellFailures, whose count goes into the result.
Column parse_number_column(const Column& source, const NumberFormat& format,
                           CellFailures& failures) {
  // Has to precede the text test, which would otherwise reject a column that holds no values at
  // all.
  if (source.dtype() == DType::NULL_TYPE) return all_null_column(source, DType::INT64);
  if (source.dtype() != DType::STRING) throw_not_text(source);
  return parse_number_cells(
      source, StringVectorCells(std::get<StringVector>(source.data()), source.null_mask()), format,
      failures);
}

}  // namespace

ConversionResult parse_numbers(const Frame& frame, const std::vector<std::string>& columns,
                               const NumberFormat& format, bool errors_null) {
  const auto positions = named_column_positions(frame, columns);
  check_number_format(format);
  ConversionResult result;
  std::vector<Column> parsed;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CellFailures failures(columns[i], errors_null, "parse", "as a number");
    parsed.push_back(parse_number_column(frame.column(positions[i]), format, failures));
    result.failures.emplace_back(columns[i], failures.count());
  }
  result.frame = with_replaced_columns(frame, positions, std::move(parsed));
  return result;
}

}  // namespace pelto
