// The reading of date and time cells, written once over TextCells: the formats tried in
// order, the memo of recent texts, and the check that a column does not mix cells with and
// without a UTC offset. One pass writes microseconds; the kind is known only at the end, and
// a date column's values are then divided down to days in place.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clean/cell_conversion.h"
#include "clean/date_text.h"
#include "clean/named_columns.h"
#include "clean/text_hash.h"
#include "core/temporal_kind.h"
#include "kernels/text_cells.h"

namespace pelto {

inline constexpr std::int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;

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

// Exports repeat values near each other (rows sorted by time, several events an hour): the
// results of recent texts are kept in a small table indexed by a hash of the text, so an
// equal text takes its result without a second reading. Where the first lookups find few
// repeats, the table is left off, and every text costs one reading as before.
class RecentMoments {
 public:
  // The kept result of `text`, or null; `slot` is where to keep it after a reading.
  const Moment* find(std::string_view text, std::size_t& slot) {
    if (off_) return nullptr;
    const std::uint64_t hash = text_hash(text);
    slot = hash % kSlots;
    const Entry& entry = entries_[slot];
    const bool hit = entry.kept && entry.hash == hash && entry.text == text;
    if (lookups_ < kTrialLookups) {
      ++lookups_;
      hits_ += hit ? 1 : 0;
      off_ = lookups_ == kTrialLookups && hits_ * 4 < kTrialLookups;
    }
    return hit ? &entry.moment : nullptr;
  }

  // `text` views the column's storage, which outlives the table.
  void keep(std::size_t slot, std::string_view text, const Moment& moment) {
    if (off_) return;
    entries_[slot] = {text_hash(text), text, moment, true};
  }

 private:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::uint64_t kTrialLookups = 4096;
  struct Entry {
    std::uint64_t hash = 0;
    std::string_view text;
    Moment moment;
    bool kept = false;
  };
  std::array<Entry, kSlots> entries_{};
  std::uint64_t lookups_ = 0;
  std::uint64_t hits_ = 0;
  bool off_ = false;
};

// The cells of a column with and without an offset: a column holding both is read one way
// only when the caller says where the cells without one are.
class OffsetMix {
 public:
  void add(std::uint64_t row, std::string_view text, bool has_offset) {
    Side& side = has_offset ? with_ : without_;
    if (side.count++ == 0) {
      side.first_row = row;
      side.first_text = text;
    }
  }

  // Throws for a column holding both kinds, naming the first cell of the fewer.
  void check(const std::string& column) const {
    if (with_.count == 0 || without_.count == 0) return;
    const bool few_with = with_.count < without_.count;
    const Side& fewer = few_with ? with_ : without_;
    const Side& more = few_with ? without_ : with_;
    std::string message = cell_place(column, fewer.first_row);
    message.append("'").append(fewer.first_text).append("' has ");
    message.append(few_with ? "a UTC offset" : "no UTC offset");
    message.append(", unlike ").append(std::to_string(more.count)).append(" other cells");
    message.append(
        " (say how to read the cells without one with assume_timezone, such as "
        "'UTC' or '+02:00')");
    throw std::invalid_argument(message);
  }

 private:
  struct Side {
    std::uint64_t count = 0;
    std::uint64_t first_row = 0;
    std::string_view first_text;
  };
  Side with_;
  Side without_;
};

// One text column's cells read as parse_dates reads them, and the column's kind; `source`
// gives the result its name and the rows that are null.
template <TextCells Cells>
std::pair<Column, TemporalKind> parse_date_cells(const Column& source, const Cells& cells,
                                                 const MomentReader& reader, CellFailures& failures,
                                                 std::optional<std::int64_t> assume_offset) {
  bool any_cell = false;
  bool any_time = false;
  bool any_offset = false;
  // Exports often repeat a value in runs (rows sorted by time): the previous cell's text and
  // result are kept, and an equal text takes them without a second reading.
  std::string_view previous_text;
  Moment previous;
  bool previous_read = false;
  RecentMoments recent;
  OffsetMix mix;
  const std::int64_t assumed_shift = assume_offset ? *assume_offset * kMicrosPerMinute : 0;
  Column parsed = converted_rows<std::int64_t>(
      source, DType::INT64,
      [&](std::size_t row, std::int64_t& value) {
        const std::string_view text = cells.text(row);
        if (!previous_read || text != previous_text) {
          std::size_t slot = 0;
          if (const Moment* kept = recent.find(text, slot)) {
            previous = *kept;
            previous_read = true;
          } else {
            previous_read = reader.read(text, previous);
            if (previous_read) recent.keep(slot, text, previous);
          }
          previous_text = previous_read ? text : std::string_view();
          if (!previous_read) return is_blank(text) ? Converted::BLANK : Converted::FAILED;
        }
        const Moment& moment = previous;
        value = moment.has_offset ? moment.micros : moment.micros - assumed_shift;
        if (!assume_offset) mix.add(row, text, moment.has_offset);
        any_cell = true;
        any_time |= moment.has_time;
        any_offset |= moment.has_offset;
        return Converted::VALUE;
      },
      [&cells](std::size_t row) { return std::string_view(cells.text(row)); }, failures);
  mix.check(failures.column());
  const bool utc = any_offset || (assume_offset && any_time);
  const TemporalKind kind = utc        ? TemporalKind::TIMESTAMP_UTC
                            : any_time ? TemporalKind::TIMESTAMP
                            : any_cell ? TemporalKind::DATE
                                       : reader.kind_without_cells();
  if (kind == TemporalKind::DATE) {
    // Every value is a midnight, once an assumed offset is taken back: the division is exact.
    // The storage is the column's own.
    for (std::int64_t& value : parsed.int64_values())
      value = (value + assumed_shift) / kMicrosPerDay;
  }
  return {std::move(parsed), kind};
}

}  // namespace pelto
