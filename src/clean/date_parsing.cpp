// parse_dates over the module's frames; the per-cell reading is parse_date_cells.
#include "clean/date_parsing.h"

#include "clean/date_cells.h"

namespace pelto {

namespace {

std::pair<Column, TemporalKind> parse_date_column(const Column& source, const MomentReader& reader,
                                                  CellFailures& failures,
                                                  std::optional<std::int64_t> assume_offset) {
  // A NULL_TYPE column has no text to read, so the formats alone give its kind: a time code such
  // as '%H' in one of them makes it TIMESTAMP, while date-only formats, or none, make it DATE.
  if (source.dtype() == DType::NULL_TYPE) {
    return {all_null_column(source, DType::INT64), reader.kind_without_cells()};
  }
  if (source.dtype() != DType::STRING) throw_not_text(source);
  return parse_date_cells(
      source, StringVectorCells(std::get<StringVector>(source.data()), source.null_mask()), reader,
      failures, assume_offset);
}

}  // namespace

DateConversion parse_dates(const Frame& frame, const std::vector<std::string>& columns,
                           const std::optional<std::vector<std::string>>& formats, bool errors_null,
                           std::optional<std::int64_t> assume_offset_minutes) {
  // Names are resolved and formats compiled before a cell is read, names first: given both an
  // unknown column and an empty list of formats, the unknown column is the error thrown.
  const auto positions = named_column_positions(frame, columns);
  const MomentReader reader(formats);
  DateConversion result;
  std::vector<Column> parsed;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CellFailures failures(columns[i], errors_null, "parse", "as a date");
    auto [column, kind] =
        parse_date_column(frame.column(positions[i]), reader, failures, assume_offset_minutes);
    // Pushed once per name, in order, so that parsed[i] stays in step with positions[i] for the
    // replacement after the loop.
    parsed.push_back(std::move(column));
    result.converted.failures.emplace_back(columns[i], failures.count());
    result.kinds.emplace_back(columns[i], kind);
  }
  result.converted.frame = with_replaced_columns(frame, positions, std::move(parsed));
  return result;
}

}  // namespace pelto
