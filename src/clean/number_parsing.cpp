// One pass per column that writes the doubles and, while every cell so far is whole, the
// integers beside them; the integers become the column when they all were.
#include "clean/number_parsing.h"

#include "clean/named_columns.h"

namespace pelto {

namespace {

// Yields int64 when every cell that holds a number is whole, float64 otherwise. A column with no
// readable number also ends as int64, in line with the NULL_TYPE case.
Column parse_number_column(const Column& source, const NumberFormat& format,
                           CellFailures& failures) {
  if (source.dtype() == DType::NULL_TYPE) return all_null_column(source, DType::INT64);
  if (source.dtype() != DType::STRING) throw_not_text(source);
  const auto& texts = std::get<StringVector>(source.data());
  NumberReader reader(format);
  // Zero-filled, so rows that are blank or fail keep 0 here; they do not clear all_whole.
  Int64Vector wholes(texts.size());
  bool all_whole = true;
  Column doubles = converted_rows<double>(
      source, DType::FLOAT64,
      [&](std::size_t row, double& value) {
        NumberValue number;
        if (!reader.read(texts[row], number)) {
          // The reader runs first, so blankness is tested only for cells it rejects.
          return is_blank(texts[row]) ? Converted::BLANK : Converted::FAILED;
        }
        value = number.value;
        // The first cell that is not whole ends the integer copy for good; the doubles, written
        // for every number read, then hold the complete result.
        if (all_whole) {
          all_whole = number.is_whole;
          wholes[row] = number.whole;
        }
        return Converted::VALUE;
      },
      [&texts](std::size_t row) { return std::string_view(texts[row]); }, failures);
  if (!all_whole) return doubles;
  return doubles.with_values(DType::INT64, std::move(wholes));
}

}  // namespace

ConversionResult parse_numbers(const Frame& frame, const std::vector<std::string>& columns,
                               const NumberFormat& format, bool errors_null) {
  // Names are resolved before the format is checked, so an unknown column is the error raised when
  // both are wrong.
  const auto positions = named_column_positions(frame, columns);
  check_number_format(format);
  ConversionResult result;
  std::vector<Column> parsed;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CellFailures failures(columns[i], errors_null, "parse", "as a number");
    parsed.push_back(parse_number_column(frame.column(positions[i]), format, failures));
    // The count is complete only after the column has been parsed.
    result.failures.emplace_back(columns[i], failures.count());
  }
  result.frame = with_replaced_columns(frame, positions, std::move(parsed));
  return result;
}

}  // namespace pelto
