// One pass per column writes microseconds; the kind is known only at the end, and a date
// column's values are then divided down to days in place.
#include "clean/date_parsing.h"

#include <stdexcept>

#include "clean/date_text.h"
#include "clean/named_columns.h"

namespace pelto {

namespace {

class MomentReader {
 public:
  explicit MomentReader(const std::optional<std::vector<std::string>>& formats) {
    if (!formats) return;
    if (formats->empty()) throw std::invalid_argument("parse_dates needs at least one format");
    for (const auto& format : *formats) formats_.emplace_back(format);
  }

  bool read(std::string_view text, Moment& moment) const {
    if (formats_.empty()) return read_iso_moment(text, moment);
    for (const auto& format : formats_) {
      if (format.read(text, moment)) return true;
    }
    return false;
  }

  // The kind of a column none of whose cells was read.
  TemporalKind kind_without_cells() const {
    for (const auto& format : formats_) {
      if (format.has_time()) return TemporalKind::TIMESTAMP;
    }
    return TemporalKind::DATE;
  }

 private:
  std::vector<DateFormat> formats_;
};

std::pair<Column, TemporalKind> parse_date_column(const Column& source, const MomentReader& reader,
                                                  CellFailures& failures) {
  if (source.dtype() == DType::NULL_TYPE) {
    return {all_null_column(source, DType::INT64), reader.kind_without_cells()};
  }
  if (source.dtype() != DType::STRING) throw_not_text(source);
  const auto& texts = std::get<StringVector>(source.data());
  bool any_cell = false;
  bool any_time = false;
  bool any_offset = false;
  Column parsed = converted_rows<std::int64_t>(
      source, DType::INT64,
      [&](std::size_t row, std::int64_t& value) {
        Moment moment;
        if (!reader.read(texts[row], moment)) {
          return is_blank(texts[row]) ? Converted::BLANK : Converted::FAILED;
        }
        value = moment.micros;
        any_cell = true;
        any_time |= moment.has_time;
        any_offset |= moment.has_offset;
        return Converted::VALUE;
      },
      [&texts](std::size_t row) { return std::string_view(texts[row]); }, failures);
  const TemporalKind kind = any_offset ? TemporalKind::TIMESTAMP_UTC
                            : any_time ? TemporalKind::TIMESTAMP
                            : any_cell ? TemporalKind::DATE
                                       : reader.kind_without_cells();
  if (kind == TemporalKind::DATE) {
    // Every value is a midnight: the division is exact. The storage is the column's own.
    for (std::int64_t& value : parsed.int64_values()) value /= kMicrosPerDay;
  }
  return {std::move(parsed), kind};
}

}  // namespace

DateConversion parse_dates(const Frame& frame, const std::vector<std::string>& columns,
                           const std::optional<std::vector<std::string>>& formats,
                           bool errors_null) {
  const auto positions = named_column_positions(frame, columns);
  const MomentReader reader(formats);
  DateConversion result;
  std::vector<Column> parsed;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CellFailures failures(columns[i], errors_null, "parse", "as a date");
    auto [column, kind] = parse_date_column(frame.column(positions[i]), reader, failures);
    parsed.push_back(std::move(column));
    result.converted.failures.emplace_back(columns[i], failures.count());
    result.kinds.emplace_back(columns[i], kind);
  }
  result.converted.frame = with_replaced_columns(frame, positions, std::move(parsed));
  return result;
}

}  // namespace pelto
