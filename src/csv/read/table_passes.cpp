// Row count, typed parsing and the re-parse of columns whose type changed late.
#include "csv/read/table_passes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/cancellation.h"
#include "core/fresh_storage.h"
#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/read/column_builder.h"
#include "csv/read/column_selection.h"
#include "csv/read/null_mask_bits.h"
#include "csv/read/staged_rows.h"
#include "csv/read/type_inference.h"
#include "csv/read/value_parsing.h"
#include "csv/record_count.h"
#include "text/bool_text.h"

namespace pelto {

FieldSlots::FieldSlots(const std::vector<std::size_t>& selection) {
  for (const std::size_t position : selection) {
    if (position >= slot_of_position_.size()) slot_of_position_.resize(position + 1, kUnselected);
    if (slot_of_position_[position] == kUnselected) {
      slot_of_position_[position] = static_cast<std::uint32_t>(positions_.size());
      positions_.push_back(position);
    }
  }
}

namespace {

// Calls on_record(RecordEnd) after on_field for every field of each non-blank record;
// on_record returns whether to go on.
template <class OnField, class OnRecord>
void walk_data_records(const DataRegion& region, const SpecialBytes& special, OnField&& on_field,
                       OnRecord&& on_record) {
  std::size_t pos = region.start;
  while (pos < region.data.size()) {
    const RecordEnd end = walk_record(region.data, pos, special, on_field);
    if (end.open_quote) throw CsvInputError(kUnterminatedQuote, std::nullopt);
    if (!end.blank && !on_record(end)) return;
    pos = end.next;
  }
}

// Whether a plain decimal number can never take in the delimiter and the delimiter is none of
// the bytes that change a field's text: then a field that scans as a number right up to a
// delimiter or line end has exactly the scanned bytes as its text.
bool numbers_fuse_with(char delimiter) {
  return std::string_view("0123456789+-.eE\"\r\n").find(delimiter) == std::string_view::npos;
}

// The step over a field at `p` that is a plain number (or empty) up to its end, with its scan;
// false when the field holds anything else, which leaves it to walk_field.
// Forced inline: it runs once per number field, and GCC left it out of line once it grew.
[[gnu::always_inline]] inline bool number_field(const char* p, const char* end, char delimiter,
                                                DecimalScan& scan, FieldStep& step) {
  // A short integer ended by the delimiter or a line feed: no look for a point or an exponent.
  if (const int run = scan_short_integer(p, end, scan)) {
    const char c = p[run];
    if (c == delimiter || c == '\n') {
      step.field = RawField{{p, static_cast<std::size_t>(run)}, Escape::NONE};
      step.next = p + run + 1;
      step.end = c == delimiter ? FieldEnd::DELIMITER : FieldEnd::LINE_END;
      return true;
    }
  }
  const char* const stop = scan_decimal_prefix(p, end, scan);
  step.field = RawField{{p, static_cast<std::size_t>(stop - p)}, Escape::NONE};
  if (stop == end) {
    step.next = end;
    step.end = FieldEnd::INPUT_END;
    return true;
  }
  const char c = *stop;
  step.end = FieldEnd::LINE_END;
  if (c == delimiter) {
    step.next = stop + 1;
    step.end = FieldEnd::DELIMITER;
  } else if (c == '\n') {
    step.next = stop + 1;
  } else if (c == '\r' && stop + 1 < end && stop[1] == '\n') {
    step.next = stop + 2;
  } else {
    return false;
  }
  return true;
}

// The one walk over the fields of a region's data records, shared by the reads and the typing
// pass. Fields that the sink wants as numbers are taken apart while they are split, in one
// pass over their bytes; any other field goes through walk_field. Per non-blank record the
// sink sees start_record(), then for each field target(index) (what the field goes into),
// takes_numbers(target), and add_number(target, text, scan) or add_field(target, raw field),
// and finally end_record(width).
template <class Sink>
[[gnu::always_inline]] inline void walk_data_fields(const DataRegion& region, Sink& sink) {
  const char* p = region.data.data() + region.start;
  const char* const end = region.data.data() + region.data.size();
  const char delimiter = region.special.delimiter();
  const bool fuse = numbers_fuse_with(delimiter);
  DecimalScan scan;  // filled afresh by each number_field
  FieldStep step;
  for (std::size_t records = 0; p < end; ++records) {
    if (records % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (const char* const blank_end = blank_record_end(p, end, region.special.dialect())) {
      p = blank_end;
      continue;
    }
    sink.start_record();
    std::size_t index = 0;
    for (;; ++index) {
      const auto target = sink.target(index);
      if (fuse && sink.takes_numbers(target) && number_field(p, end, delimiter, scan, step)) {
        sink.add_number(target, step.field.bytes, scan);
      } else {
        step = walk_field(p, end, region.special);
        if (step.end == FieldEnd::OPEN_QUOTE) throw CsvInputError(kUnterminatedQuote, std::nullopt);
        sink.add_field(target, step.field);
      }
      p = step.next;
      if (step.end != FieldEnd::DELIMITER) break;
    }
    sink.end_record(index + 1);
  }
}

// Past this many columns the storages' own writes go to too many places at once to stream
// well, and the main walk stages them (see staged_rows.h).
constexpr std::size_t kManyColumns = 128;

class RunStaging {
 public:
  explicit RunStaging(std::size_t columns)
      : buffers_(std::make_unique_for_overwrite<StagedRows[]>(columns)) {}

  // Before the first row of a region.
  template <class Builder>
  void start(std::vector<Builder>& builders, std::uint64_t row) {
    for (std::size_t slot = 0; slot < builders.size(); ++slot) {
      builders[slot].unstage(row);
      builders[slot].stage(buffers_[slot], row);
    }
  }
  // Before every row: a new run starts at every kRows-th.
  template <class Builder>
  void at_row(std::vector<Builder>& builders, std::uint64_t row) {
    if (row == staged_run_start(row)) start(builders, row);
  }
  template <class Builder>
  void finish(std::vector<Builder>& builders, std::uint64_t row) {
    for (Builder& builder : builders) builder.unstage(row);
  }

 private:
  std::unique_ptr<StagedRows[]> buffers_;
};

// The walk of few columns, whose writes go straight to storage.
struct NoStaging {
  template <class Builder>
  void start(std::vector<Builder>&, std::uint64_t) {}
  template <class Builder>
  void at_row(std::vector<Builder>&, std::uint64_t) {}
  template <class Builder>
  void finish(std::vector<Builder>&, std::uint64_t) {}
};

// The main walk's sink: every field of every data record into its column's builder, rows from
// `row` on and below `rows`. A field equal to a marker is left null; with NoNullMarkers that
// test compiles to nothing, so a read without markers pays no branch for it.
template <class Builder, class Staging, class Markers>
class BuilderSink {
 public:
  BuilderSink(const FieldSlots& slots, std::vector<Builder>& builders, std::uint64_t row,
              std::uint64_t rows, Staging& staging, std::string& scratch, const Markers& markers,
              WideRecords* wide, std::size_t max_fields)
      : slots_(slots),
        builders_(builders),
        row_(row),
        rows_(rows),
        staging_(staging),
        scratch_(scratch),
        markers_(markers),
        wide_(wide),
        max_fields_(wide == nullptr ? SIZE_MAX : max_fields) {}

  void start_record() {
    if (row_ == rows_) throw std::runtime_error(kFileChanged);
    staging_.at_row(builders_, row_);
  }
  Builder* target(std::size_t index) const {
    const std::uint32_t slot = slots_.slot(index);
    return slot == FieldSlots::kUnselected ? nullptr : &builders_[slot];
  }
  static bool takes_numbers(const Builder* builder) {
    return builder != nullptr && builder->takes_numbers();
  }
  void add_number(Builder* builder, std::string_view text, const DecimalScan& scan) {
    if (!markers_.matches_number(text)) builder->add_scanned(row_, text, scan);
  }
  void add_field(Builder* builder, const RawField& field) {
    if (builder == nullptr) return;
    const std::string_view text = field_text(field, scratch_);
    if (!markers_.matches(text)) builder->add(row_, text);
  }
  void end_record(std::size_t width) {
    if (width > max_fields_) [[unlikely]]
      wide_->push_back({row_, width, max_fields_});
    ++row_;
  }

  std::uint64_t row() const { return row_; }

 private:
  const FieldSlots& slots_;
  std::vector<Builder>& builders_;
  std::uint64_t row_;
  const std::uint64_t rows_;
  Staging& staging_;
  // Outside the sink, so that handing it to field_text lets the sink's row stay in a register.
  std::string& scratch_;
  const Markers& markers_;
  WideRecords* wide_;
  const std::size_t max_fields_;
};

// Adds the region's fields to the builders; returns the row after the last one.
template <class Builder, class Staging, class Markers>
std::uint64_t add_all_fields(const DataRegion& region, const FieldSlots& slots,
                             std::vector<Builder>& builders, std::uint64_t row, std::uint64_t rows,
                             Staging& staging, const Markers& markers,
                             const ColumnReadOptions& options) {
  std::string scratch;
  BuilderSink<Builder, Staging, Markers> sink(slots, builders, row, rows, staging, scratch, markers,
                                              options.wide, options.max_fields);
  staging.start(builders, row);
  walk_data_fields(region, sink);
  staging.finish(builders, sink.row());
  return sink.row();
}

constexpr std::size_t kReleaseStep = std::size_t{64} << 20;

}  // namespace

std::uint64_t count_rows(const DataRegion& region) {
  return count_records(region.data, region.start, region.special);
}

std::optional<std::size_t> first_record_width(const DataRegion& region) {
  std::optional<std::size_t> width;
  std::size_t fields = 0;
  walk_data_records(
      region, region.special, [&fields](std::size_t, const RawField&) { ++fields; },
      [&](const RecordEnd&) {
        width = fields;
        return false;
      });
  return width;
}

std::optional<std::size_t> first_record_width(RecordCursor& cursor, const SpecialBytes& special) {
  while (const auto record = cursor.next()) {
    if (record->blank) continue;
    std::size_t fields = 0;
    walk_fields(cursor.bytes(), *record, special,
                [&fields](std::size_t, const RawField&) { ++fields; });
    return fields;
  }
  return std::nullopt;
}

namespace {

template <class Texts>
std::vector<typename Texts::Output> read_slot_columns(const RegionWalk& walk,
                                                      const FieldSlots& slots, std::uint64_t rows,
                                                      const std::vector<std::string>& names,
                                                      const ColumnReadOptions& options) {
  using Builder = ColumnBuilder<Texts>;
  FileBuffer* const buffer = options.buffer;
  const std::vector<DType>& slot_types = options.slot_types;
  // Built in place: a builder of blocks owns them and is not copied.
  std::vector<Builder> builders;
  builders.reserve(slots.count());
  for (std::size_t slot = 0; slot < slots.count(); ++slot) builders.emplace_back(rows);
  for (std::size_t slot = 0; slot < options.shared.size(); ++slot) {
    const SharedStorage& shared = options.shared[slot];
    if (shared.values == nullptr) continue;
    // Rows other than those laid out would write over another read's rows.
    if (shared.rows != rows || shared.first_row + rows > storage_size(*shared.values))
      throw std::runtime_error(kFileChanged);
    builders[slot].share(shared);
  }
  for (std::size_t slot = 0; slot < slot_types.size(); ++slot)
    builders[slot].preset(slot_types[slot]);
  const NullMarkers* const markers =
      options.null_markers != nullptr && !options.null_markers->empty() ? options.null_markers
                                                                        : nullptr;
  std::uint64_t row = 0;
  const auto main_walk = [&](auto& staging, const auto& field_markers) {
    walk([&](const DataRegion& region) {
      row = add_all_fields(region, slots, builders, row, rows, staging, field_markers, options);
    });
  };
  const auto with_markers = [&](auto& staging) {
    if (markers == nullptr) {
      main_walk(staging, NoNullMarkers{});
    } else {
      main_walk(staging, *markers);
    }
  };
  if (slots.count() >= kManyColumns) {
    RunStaging staging(slots.count());
    with_markers(staging);
  } else {
    NoStaging direct;
    with_markers(direct);
  }
  if (row != rows) throw std::runtime_error(kFileChanged);

  std::vector<std::uint32_t> slot_of_position;  // only the columns parsed again
  for (std::size_t slot = 0; slot < slots.count(); ++slot) {
    Builder& builder = builders[slot];
    const bool again = !builder.complete();
    builder.finish_types();
    if (!again) continue;
    const std::size_t position = slots.position(slot);
    if (position >= slot_of_position.size()) {
      slot_of_position.resize(position + 1, FieldSlots::kUnselected);
    }
    slot_of_position[position] = static_cast<std::uint32_t>(slot);
  }

  if (!slot_of_position.empty()) {
    row = 0;
    std::string scratch;
    walk([&](const DataRegion& region) {
      std::size_t released = region.start;
      walk_data_records(
          region, region.special,
          [&](std::size_t index, const RawField& field) {
            if (row == rows) throw std::runtime_error(kFileChanged);
            if (index >= slot_of_position.size()) return;
            const std::uint32_t slot = slot_of_position[index];
            if (slot == FieldSlots::kUnselected) return;
            const std::string_view text = field_text(field, scratch);
            if (markers == nullptr || !markers->matches(text)) builders[slot].store(row, text);
          },
          [&](const RecordEnd& end) {
            ++row;
            if (buffer != nullptr && end.next - released >= kReleaseStep) {
              buffer->release_before(end.next);
              released = end.next;
            }
            return true;
          });
    });
    if (row != rows) throw std::runtime_error(kFileChanged);
  }

  std::vector<typename Texts::Output> columns;
  columns.reserve(slots.count());
  for (std::size_t slot = 0; slot < slots.count(); ++slot) {
    columns.push_back(builders[slot].take_column(names[slots.position(slot)]));
  }
  return columns;
}

}  // namespace

std::vector<Column> read_columns(const RegionWalk& walk, const FieldSlots& slots,
                                 std::uint64_t rows, const std::vector<std::string>& names,
                                 const ColumnReadOptions& options) {
  return read_slot_columns<StringTexts>(walk, slots, rows, names, options);
}

std::vector<TableColumn> read_table_columns(const RegionWalk& walk, const FieldSlots& slots,
                                            std::uint64_t rows,
                                            const std::vector<std::string>& names,
                                            const ColumnReadOptions& options) {
  return read_slot_columns<BlockTexts>(walk, slots, rows, names, options);
}

namespace {

// The column type after a non-empty text that is not known to be a plain number.
DType fold_text(DType type, std::string_view text) {
  if (type == DType::BOOL && is_bool_text(text)) return type;
  return promote(type, infer_field_type(text));
}

// The typing pass's sink: each field's type folded into its position's; a field equal to a
// marker is an empty one.
template <class Markers>
class TypeFoldSink {
 public:
  TypeFoldSink(FieldTypes& fold, const Markers& markers) : fold_(fold), markers_(markers) {}

  void start_record() {}
  DType* target(std::size_t index) {
    if (index == fold_.types.size()) fold_.types.push_back(DType::NULL_TYPE);
    return &fold_.types[index];
  }
  static bool takes_numbers(const DType* type) { return pelto::takes_numbers(*type); }
  void add_number(DType* type, std::string_view text, const DecimalScan& scan) const {
    if (!text.empty() && !markers_.matches_number(text))
      *type = promote(*type, infer_scanned_type(text, scan));
  }
  void add_field(DType* type, const RawField& field) {
    // Text is the top of the lattice: nothing changes a column that reached it.
    if (*type == DType::STRING) return;
    const std::string_view text = field_text(field, scratch_);
    if (!text.empty() && !markers_.matches(text)) *type = fold_text(*type, text);
  }
  void end_record(std::size_t width) {
    if (!fold_.first_width) fold_.first_width = width;
    ++fold_.rows;
  }

 private:
  FieldTypes& fold_;
  const Markers& markers_;
  std::string scratch_;
};

template <class Markers>
void fold_with(const DataRegion& region, FieldTypes& fold, const Markers& markers) {
  TypeFoldSink<Markers> sink(fold, markers);
  walk_data_fields(region, sink);
}

// The typing sink of a pass that checks widths. A skipped record's fields are folded like any
// other, and the types it found before the record are put back once its width is known; the
// plain pass keeps its own sink, so it pays for none of this.
template <class Markers>
class WideFoldSink : public TypeFoldSink<Markers> {
 public:
  WideFoldSink(FieldTypes& fold, const Markers& markers, const WideFold& check)
      : TypeFoldSink<Markers>(fold, markers), fold_(fold), check_(check) {}

  void start_record() {
    if (check_.skip) before_.assign(fold_.types.begin(), fold_.types.end());
  }
  void end_record(std::size_t width) {
    if (width > check_.max_fields) {
      check_.wide->push_back({fold_.rows, width, check_.max_fields});
      if (check_.skip) fold_.types.assign(before_.begin(), before_.end());
    }
    TypeFoldSink<Markers>::end_record(width);
  }

 private:
  FieldTypes& fold_;
  const WideFold& check_;
  std::vector<DType> before_;
};

template <class Markers>
void fold_checking_widths(const DataRegion& region, FieldTypes& fold, const Markers& markers,
                          const WideFold& check) {
  WideFoldSink<Markers> sink(fold, markers, check);
  walk_data_fields(region, sink);
}

}  // namespace

void fold_field_types(const DataRegion& region, FieldTypes& fold, const NullMarkers* markers) {
  if (markers == nullptr || markers->empty()) {
    fold_with(region, fold, NoNullMarkers{});
  } else {
    fold_with(region, fold, *markers);
  }
}

void fold_field_types(const DataRegion& region, FieldTypes& fold, const NullMarkers* markers,
                      const WideFold& check) {
  if (check.wide == nullptr) return fold_field_types(region, fold, markers);
  if (markers == nullptr || markers->empty()) {
    fold_checking_widths(region, fold, NoNullMarkers{}, check);
  } else {
    fold_checking_widths(region, fold, *markers, check);
  }
}

}  // namespace pelto
