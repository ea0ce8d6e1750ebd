// Row count, typed parsing and the re-parse of columns whose type changed late.
#include "csv/table_passes.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/fresh_storage.h"
#include "csv/csv_errors.h"
#include "csv/field_text.h"
#include "csv/null_mask_bits.h"
#include "csv/record_count.h"
#include "csv/staged_rows.h"
#include "csv/type_inference.h"
#include "csv/value_parsing.h"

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
    if (end.open_quote) throw std::runtime_error(kUnterminatedQuote);
    if (!end.blank && !on_record(end)) return;
    pos = end.next;
  }
}

constexpr std::string_view kTrueText = "true";
constexpr std::string_view kFalseText = "false";

// Whether an INTEGER scan's text is the one its value prints as: no leading zero and no "-0".
bool prints_as_written(std::string_view text, const DecimalScan& scan) {
  return text[scan.negative ? 1 : 0] != '0' || text.size() == 1;
}

// The storage of one column being built: the type folded so far and, while `complete`, the
// parsed value of every row seen, in that type.
class ColumnBuilder {
 public:
  explicit ColumnBuilder(std::uint64_t rows) : rows_(rows) {}

  // First walk: folds the field's type in and keeps its value while the values still fit.
  void add(std::uint64_t row, std::string_view text) {
    if (text.empty()) return;  // a null, whatever the type
    if (type_ == DType::STRING) {
      if (complete_) store_string(row, text);
      return;
    }
    if (type_ == DType::BOOL && complete_ && add_bool(row, text)) return;
    add_scanned(row, text, scan_decimal(text));
  }

  // Whether fields are worth taking apart as numbers while they are split.
  bool takes_numbers() const { return type_ != DType::STRING && type_ != DType::BOOL; }

  // add() for a text already taken apart by scan_decimal. Forced inline: with the walk built
  // twice (staged and direct) GCC called it out of line, 10% more instructions on numbers.
  [[gnu::always_inline]] void add_scanned(std::uint64_t row, std::string_view text,
                                          const DecimalScan& scan) {
    if (text.empty()) return;
    if (type_ == DType::STRING) {
      if (complete_) store_string(row, text);
      return;
    }
    const DType next = promote(type_, infer_scanned_type(text, scan));
    if (next != type_) {
      if (preset_) return store_misfit(row, text);
      become(next, row);
    }
    if (!complete_) return;
    if (scan.form == DecimalForm::INTEGER && type_ == DType::INT64) {
      ints_[row] = scanned_int64(scan);
      if (scan.mantissa == 0 && scan.negative) negative_zero_ = true;
      if (!prints_as_written(text, scan)) texts_reprintable_ = false;
      present_.set_present(row);
    } else if (scan.form != DecimalForm::NOT_PLAIN && type_ == DType::FLOAT64 &&
               scanned_double(text, scan, doubles_[row])) {
      present_.set_present(row);
    } else {
      store(row, text);
    }
  }

  // A type decided beforehand, from more records than these: no field changes it, so every
  // field is parsed once, in the first walk.
  void preset(DType type) {
    type_ = type == DType::NULL_TYPE ? DType::STRING : type;
    preset_ = true;
    allocate(type_);
  }

  // A text column whose values go to rows first_row.. of `values`, shared with other reads of
  // the same file (which fill other rows); this read keeps only the null mask.
  void share_text(const SharedText& shared) {
    type_ = DType::STRING;
    preset_ = true;
    strings_ = shared.values;
    shared_first_row_ = shared.first_row;
    mask_.assign(rows_, true);
    present_ = NullMaskBits(mask_);
  }

  // Settles the type once every row was seen; a column that must be parsed again gets fresh
  // storage and is then filled by store().
  void finish_types() {
    if (type_ == DType::NULL_TYPE) become(DType::STRING, rows_);
    if (!complete_) allocate(type_);
  }
  bool complete() const { return complete_; }

  // Empty texts and failed conversions leave the row null, with its placeholder.
  void store(std::uint64_t row, std::string_view text) {
    if (text.empty()) return;
    bool stored = true;
    switch (type_) {
      case DType::STRING:
        store_string(row, text);
        return;
      case DType::INT64:
        stored = parse_int64_text(text, ints_[row]);
        texts_reprintable_ = false;  // a spelling the plain scan refused, such as "+5"
        if (stored && ints_[row] == 0 && text.find('-') != std::string_view::npos) {
          negative_zero_ = true;  // reads as -0.0 if the column turns into floats
        }
        break;
      case DType::FLOAT64:
        stored = parse_float64_text(text, doubles_[row]);
        break;
      case DType::BOOL:
        add_bool(row, text);  // the column's type says the text is a bool
        return;
      default:
        stored = false;
        break;
    }
    if (stored) present_.set_present(row);
  }

  // Rows arrive in order: each string is built once, in place, at its exact size.
  void store_string(std::uint64_t row, std::string_view text) {
    if (shared_first_row_) {
      // Built at its exact size, then moved in: the same string emplace_back makes.
      (*strings_)[*shared_first_row_ + row] = std::string(text);
    } else {
      fill_strings_to(row);
      strings_->emplace_back(text);
    }
    present_.set_present(row);
  }

  // A bool column's own texts, without a number scan; false for any other text.
  bool add_bool(std::uint64_t row, std::string_view text) {
    bool value = false;
    if (text == kTrueText) {
      value = true;
    } else if (text != kFalseText) {
      if (!is_bool_text(text)) return false;
      value = is_true_text(text);
      texts_reprintable_ = false;
    }
    (*bools_)[row] = value;
    present_.set_present(row);
    return true;
  }

  // A field that does not fit a preset type: parsed alone in that type, as a cast would, so a
  // number that does not parse is a null and a bool column's other texts are false.
  void store_misfit(std::uint64_t row, std::string_view text) {
    if (type_ != DType::BOOL) return store(row, text);
    (*bools_)[row] = is_true_text(text);
    present_.set_present(row);
  }

  // Rows from `row` to the end of its staged run go to `staged` first (see staged_rows.h), for
  // a number column whose values are kept; unstage() moves them to the storage.
  void stage(StagedRows& staged, std::uint64_t row) {
#if PELTO_NULL_MASK_WORDS
    if (!complete_ || (type_ != DType::INT64 && type_ != DType::FLOAT64)) return;
    staged_ = &staged;
    staged_from_ = row;
    const std::uint64_t first = staged_run_start(row);
    // Null rows keep the placeholder 0 that the storage holds.
    if (type_ == DType::INT64) {
      std::fill(std::begin(staged.ints), std::end(staged.ints), 0);
      ints_ = RowSlots<std::int64_t>::rebased(staged.ints, first);
    } else {
      std::fill(std::begin(staged.doubles), std::end(staged.doubles), 0.0);
      doubles_ = RowSlots<double>::rebased(staged.doubles, first);
    }
    staged.present_bits = ~0UL;
    present_ = NullMaskBits(staged.present_bits, first);
#else
    (void)staged;
    (void)row;
#endif
  }

  // Moves the staged rows before `row` to the storage and writes there again.
  void unstage(std::uint64_t row) {
#if PELTO_NULL_MASK_WORDS
    if (staged_ == nullptr) return;
    const std::uint64_t first = staged_run_start(staged_from_);
    const std::size_t from = staged_from_ - first;
    const std::size_t to = row - first;
    if (type_ == DType::INT64) {
      std::int64_t* const values = std::get<Int64Vector>(data_).data();
      std::copy(staged_->ints + from, staged_->ints + to, values + staged_from_);
      ints_ = RowSlots<std::int64_t>(values);
    } else {
      double* const values = std::get<Float64Vector>(data_).data();
      std::copy(staged_->doubles + from, staged_->doubles + to, values + staged_from_);
      doubles_ = RowSlots<double>(values);
    }
    present_ = NullMaskBits(mask_);
    // Both words start with every bit set and only ever lose bits.
    present_.word_of(first) &= staged_->present_bits;
    staged_ = nullptr;
#else
    (void)row;
#endif
  }

  Column take_column(const std::string& name) {
    if (shared_first_row_) return Column(name, DType::NULL_TYPE, NoValue{}, std::move(mask_));
    if (type_ == DType::STRING) fill_strings_to(rows_);
    return Column(name, type_, std::move(data_), std::move(mask_));
  }

 private:
  // `row` is the first row not seen yet.
  void become(DType next, std::uint64_t row) {
    unstage(row);
    const DType previous = type_;
    type_ = next;
    if (!complete_) return;
    if (previous == DType::NULL_TYPE) {
      allocate(next);  // every earlier row is a null: nothing to carry over
    } else if (previous == DType::INT64 && next == DType::FLOAT64 && !negative_zero_) {
      // Integers convert to the same doubles that parsing their texts gives (both round to
      // nearest), except -0, which is why that case is parsed again instead.
      const Int64Vector ints = std::move(std::get<Int64Vector>(data_));
      allocate(DType::FLOAT64, false);
      for (std::size_t i = 0; i < ints.size(); ++i) doubles_[i] = static_cast<double>(ints[i]);
    } else if (next == DType::STRING && texts_reprintable_ &&
               (previous == DType::INT64 || previous == DType::BOOL)) {
      reprint_as_text(previous, row);
    } else {
      complete_ = false;  // the earlier texts are needed again: parsed in a later walk
      data_ = NoValue{};
      mask_ = NullMask();
    }
  }

  void allocate(DType type, bool reset_mask = true) {
    data_ = empty_storage(type);
    if (reset_mask) {
      mask_.assign(rows_, true);
      present_ = NullMaskBits(mask_);
    }
    switch (type) {
      case DType::STRING:
        strings_ = &std::get<StringVector>(data_);
        strings_->reserve(rows_);
        prepare_fresh_storage(strings_->data(), rows_ * sizeof(std::string));
        break;
      case DType::INT64:
        ints_ = RowSlots<std::int64_t>(sized_for_rows(std::get<Int64Vector>(data_)));
        break;
      case DType::FLOAT64:
        doubles_ = RowSlots<double>(sized_for_rows(std::get<Float64Vector>(data_)));
        break;
      case DType::BOOL:
        bools_ = &std::get<BoolVector>(data_);
        bools_->resize(rows_);
        break;
      default:
        break;
    }
  }

  // A column of numbers or bools that meets its first text late (a "NA" far down a column of
  // integers, common in real files) keeps what it has: each value printed back is exactly the
  // text it was read from, so no second walk over the file is needed for it.
  void reprint_as_text(DType previous, std::uint64_t row) {
    ColumnData values = std::move(data_);
    allocate(DType::STRING, false);
    strings_->resize(row);
    const std::vector<bool>& mask = mask_;
    for (std::uint64_t i = 0; i < row; ++i) {
      if (mask[i]) continue;
      if (previous == DType::INT64) {
        char digits[24];
        const auto printed =
            std::to_chars(digits, digits + sizeof digits, std::get<Int64Vector>(values)[i]);
        (*strings_)[i].assign(digits, printed.ptr);
      } else {
        (*strings_)[i] = std::get<BoolVector>(values)[i] ? kTrueText : kFalseText;
      }
    }
  }

  // One slot per row, written in place by the walks. Cleared first: appending in row order
  // instead, without the clearing, was measured at 16-28% more instructions per read (the
  // bounds and size checks of every append) and slower, while the clearing runs at memory
  // speed.
  template <class T>
  T* sized_for_rows(std::vector<T>& values) const {
    values.reserve(rows_);
    prepare_fresh_storage(values.data(), rows_ * sizeof(T));  // before the first touch
    values.resize(rows_);
    return values.data();
  }

  // Empty strings for the null rows before `row`.
  void fill_strings_to(std::uint64_t row) {
    if (strings_->size() < row) strings_->resize(row);
  }

  std::uint64_t rows_;
  DType type_ = DType::NULL_TYPE;
  bool complete_ = true;
  bool preset_ = false;
  std::optional<std::uint64_t> shared_first_row_;  // set for text written to shared storage
  bool negative_zero_ = false;
  // Every int or bool stored so far prints back as the very text it came from.
  bool texts_reprintable_ = true;
  ColumnData data_;
  NullMask mask_;
  NullMaskBits present_;  // writes into mask_
  StringVector* strings_ = nullptr;
  RowSlots<std::int64_t> ints_;
  RowSlots<double> doubles_;
  StagedRows* staged_ = nullptr;  // while the rows from staged_from_ on go there
  std::uint64_t staged_from_ = 0;
  BoolVector* bools_ = nullptr;
};

// Whether a plain decimal number can never take in the delimiter and the delimiter is none of
// the bytes that change a field's text: then a field that scans as a number right up to a
// delimiter or line end has exactly the scanned bytes as its text.
bool numbers_fuse_with(char delimiter) {
  return std::string_view("0123456789+-.eE\"\r\n").find(delimiter) == std::string_view::npos;
}

// The step over a field at `p` that is a plain number (or empty) up to its end, with its scan;
// false when the field holds anything else, which leaves it to walk_field.
bool number_field(const char* p, const char* end, char delimiter, DecimalScan& scan,
                  FieldStep& step) {
  const char* const stop = scan_decimal_prefix(p, end, scan);
  step.field = RawField{{p, static_cast<std::size_t>(stop - p)}, false};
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

// Past this many columns the storages' own writes go to too many places at once to stream
// well, and the main walk stages them (see staged_rows.h).
constexpr std::size_t kManyColumns = 128;

class RunStaging {
 public:
  explicit RunStaging(std::size_t columns)
      : buffers_(std::make_unique_for_overwrite<StagedRows[]>(columns)) {}

  // Before the first row of a region.
  void start(std::vector<ColumnBuilder>& builders, std::uint64_t row) {
    for (std::size_t slot = 0; slot < builders.size(); ++slot) {
      builders[slot].unstage(row);
      builders[slot].stage(buffers_[slot], row);
    }
  }
  // Before every row: a new run starts at every kRows-th.
  void at_row(std::vector<ColumnBuilder>& builders, std::uint64_t row) {
    if (row == staged_run_start(row)) start(builders, row);
  }
  void finish(std::vector<ColumnBuilder>& builders, std::uint64_t row) {
    for (ColumnBuilder& builder : builders) builder.unstage(row);
  }

 private:
  std::unique_ptr<StagedRows[]> buffers_;
};

// The walk of few columns, whose writes go straight to storage.
struct NoStaging {
  void start(std::vector<ColumnBuilder>&, std::uint64_t) {}
  void at_row(std::vector<ColumnBuilder>&, std::uint64_t) {}
  void finish(std::vector<ColumnBuilder>&, std::uint64_t) {}
};

// The main walk: every field of every data record into its column's builder. Fields of
// columns still typed as numbers are taken apart while they are split, in one pass over
// their bytes; any other field goes through walk_field.
// Rows run from `row` on and stay below `rows`; returns the row after the last one.
template <class Staging>
std::uint64_t add_all_fields(const DataRegion& region, const FieldSlots& slots,
                             std::vector<ColumnBuilder>& builders, std::uint64_t row,
                             std::uint64_t rows, Staging& staging) {
  const char* p = region.data.data() + region.start;
  const char* const end = region.data.data() + region.data.size();
  const char delimiter = region.special.delimiter();
  const bool fuse = numbers_fuse_with(delimiter);
  std::string scratch;
  DecimalScan scan;  // filled afresh by each number_field
  FieldStep step;
  staging.start(builders, row);
  while (p < end) {
    if (const char* const blank_end = blank_record_end(p, end)) {
      p = blank_end;
      continue;
    }
    if (row == rows) throw std::runtime_error(kFileChanged);
    staging.at_row(builders, row);
    for (std::size_t index = 0;; ++index) {
      const std::uint32_t slot = slots.slot(index);
      ColumnBuilder* const builder = slot == FieldSlots::kUnselected ? nullptr : &builders[slot];
      if (fuse && builder != nullptr && builder->takes_numbers() &&
          number_field(p, end, delimiter, scan, step)) {
        builder->add_scanned(row, step.field.bytes, scan);
      } else {
        step = walk_field(p, end, region.special);
        if (step.end == FieldEnd::OPEN_QUOTE) throw std::runtime_error(kUnterminatedQuote);
        if (builder != nullptr) builder->add(row, field_text(step.field, scratch));
      }
      p = step.next;
      if (step.end != FieldEnd::DELIMITER) break;
    }
    ++row;
  }
  staging.finish(builders, row);
  return row;
}

constexpr std::size_t kReleaseStep = std::size_t{64} << 20;

}  // namespace

std::uint64_t count_rows(const DataRegion& region) {
  return count_records(region.data, region.start);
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

std::vector<Column> read_columns(const RegionWalk& walk, const FieldSlots& slots,
                                 std::uint64_t rows, const std::vector<std::string>& names,
                                 FileBuffer* buffer, const std::vector<DType>& slot_types,
                                 const std::vector<SharedText>& shared_text) {
  std::vector<ColumnBuilder> builders(slots.count(), ColumnBuilder(rows));
  for (std::size_t slot = 0; slot < slot_types.size(); ++slot)
    builders[slot].preset(slot_types[slot]);
  for (std::size_t slot = 0; slot < shared_text.size(); ++slot) {
    const SharedText& shared = shared_text[slot];
    if (shared.values == nullptr) continue;
    // Rows other than those laid out would write over another read's rows.
    if (shared.rows != rows || shared.first_row + rows > shared.values->size())
      throw std::runtime_error(kFileChanged);
    builders[slot].share_text(shared);
  }
  std::uint64_t row = 0;
  if (slots.count() >= kManyColumns) {
    RunStaging staging(slots.count());
    walk([&](const DataRegion& region) {
      row = add_all_fields(region, slots, builders, row, rows, staging);
    });
  } else {
    NoStaging direct;
    walk([&](const DataRegion& region) {
      row = add_all_fields(region, slots, builders, row, rows, direct);
    });
  }
  if (row != rows) throw std::runtime_error(kFileChanged);

  std::vector<std::uint32_t> slot_of_position;  // only the columns parsed again
  for (std::size_t slot = 0; slot < slots.count(); ++slot) {
    ColumnBuilder& builder = builders[slot];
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
            if (slot != FieldSlots::kUnselected)
              builders[slot].store(row, field_text(field, scratch));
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

  std::vector<Column> columns;
  columns.reserve(slots.count());
  for (std::size_t slot = 0; slot < slots.count(); ++slot) {
    columns.push_back(builders[slot].take_column(names[slots.position(slot)]));
  }
  return columns;
}

namespace {

bool takes_numbers(DType type) {
  return type != DType::STRING && type != DType::BOOL;
}

// The column type after a non-empty text that is not known to be a plain number.
DType fold_text(DType type, std::string_view text) {
  if (type == DType::BOOL && is_bool_text(text)) return type;
  return promote(type, infer_field_type(text));
}

}  // namespace

void fold_field_types(const DataRegion& region, FieldTypes& fold) {
  const char* p = region.data.data() + region.start;
  const char* const end = region.data.data() + region.data.size();
  const char delimiter = region.special.delimiter();
  const bool fuse = numbers_fuse_with(delimiter);
  std::vector<DType>& types = fold.types;
  std::string scratch;
  DecimalScan scan;
  FieldStep step;
  while (p < end) {
    if (const char* const blank_end = blank_record_end(p, end)) {
      p = blank_end;
      continue;
    }
    std::size_t index = 0;
    for (;; ++index) {
      if (index == types.size()) types.push_back(DType::NULL_TYPE);
      DType& type = types[index];
      if (fuse && takes_numbers(type) && number_field(p, end, delimiter, scan, step)) {
        if (!step.field.bytes.empty())
          type = promote(type, infer_scanned_type(step.field.bytes, scan));
      } else {
        step = walk_field(p, end, region.special);
        if (step.end == FieldEnd::OPEN_QUOTE) throw std::runtime_error(kUnterminatedQuote);
        // Text is the top of the lattice: nothing changes a column that reached it.
        if (type != DType::STRING) {
          const std::string_view text = field_text(step.field, scratch);
          if (!text.empty()) type = fold_text(type, text);
        }
      }
      p = step.next;
      if (step.end != FieldEnd::DELIMITER) break;
    }
    if (!fold.first_width) fold.first_width = index + 1;
    ++fold.rows;
  }
}

}  // namespace pelto
