// The storage of one column being built by the read's main walk: the type folded so far and
// the parsed values while they still fit it, with the ways a column's type changes late (kept,
// converted, printed back as text, or parsed again in a later walk). Used by table_passes.cpp
// only; a header of its own so each file holds one job.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/column.h"
#include "core/fresh_storage.h"
#include "csv/read/column_selection.h"
#include "csv/read/null_mask_bits.h"
#include "csv/read/staged_rows.h"
#include "csv/read/table_passes.h"
#include "csv/read/text_stores.h"
#include "csv/read/type_inference.h"
#include "csv/read/value_parsing.h"
#include "text/bool_text.h"

namespace pelto {

// Whether fields of a column of this type are worth taking apart as numbers while they are
// split: not once it is text or bool.
inline bool takes_numbers(DType type) {
  return type != DType::STRING && type != DType::BOOL;
}

// Whether an INTEGER scan's text is the one its value prints as: no leading zero and no "-0".
inline bool prints_as_written(std::string_view text, const DecimalScan& scan) {
  return text[scan.negative ? 1 : 0] != '0' || text.size() == 1;
}

// The storage of one column being built: the type folded so far and, while `complete`, the
// parsed value of every row seen, in that type. Text cells go to `Texts` (text_stores.h).
template <class Texts>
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

  bool takes_numbers() const { return pelto::takes_numbers(type_); }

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
  // In shared storage the type is the storage's own already.
  void preset(DType type) {
    type = settled_type(type);
    preset_ = true;
    if (shared_values_ != nullptr) {
      if (type != type_) throw std::invalid_argument("preset type differs from shared storage");
      return;
    }
    type_ = type;
    allocate(type_);
  }

  // A column whose values go to rows first_row.. of shared storage, which other reads of the
  // same file fill at other rows; this read keeps only the null mask. Text stays text; a
  // number column starts at its storage's type (see leave_shared_storage).
  void share(const SharedStorage& shared) {
    ColumnData& values = *shared.values;
    shared_first_row_ = shared.first_row;
    mask_.assign(rows_, true);
    present_ = NullMaskBits(mask_);
    if (auto* const strings = std::get_if<StringVector>(&values)) {
      type_ = DType::STRING;
      preset_ = true;
      texts_.share(*strings, shared.first_row);
    } else if (auto* const ints = std::get_if<Int64Vector>(&values)) {
      type_ = DType::INT64;
      ints_ = RowSlots<std::int64_t>(ints->data() + shared.first_row);
    } else {
      type_ = DType::FLOAT64;
      doubles_ = RowSlots<double>(std::get<Float64Vector>(values).data() + shared.first_row);
    }
    shared_values_ = &values;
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

  void store_string(std::uint64_t row, std::string_view text) {
    texts_.store(row, text);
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
      std::int64_t* const values = row_zero<Int64Vector>();
      std::copy(staged_->ints + from, staged_->ints + to, values + staged_from_);
      ints_ = RowSlots<std::int64_t>(values);
    } else {
      double* const values = row_zero<Float64Vector>();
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

  typename Texts::Output take_column(const std::string& name) {
    if (shared_values_ != nullptr)
      return Texts::values_column(Column(name, DType::NULL_TYPE, NoValue{}, std::move(mask_)));
    if (type_ == DType::STRING) return texts_.take(name, rows_, std::move(data_), std::move(mask_));
    return Texts::values_column(Column(name, type_, std::move(data_), std::move(mask_)));
  }

 private:
  // `row` is the first row not seen yet.
  void become(DType next, std::uint64_t row) {
    unstage(row);
    leave_shared_storage();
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

  // A number column read into shared storage whose type changes: its rows so far move to
  // storage of its own, which the change then works on as on any other. The rows it wrote
  // in the shared storage are left there; the caller drops that storage (the column's type
  // across the file is no longer the storage's).
  void leave_shared_storage() {
    if (shared_values_ == nullptr || type_ == DType::STRING) return;
    if (type_ == DType::INT64) {
      ints_ = RowSlots<std::int64_t>(rows_of_own<Int64Vector>());
    } else {
      doubles_ = RowSlots<double>(rows_of_own<Float64Vector>());
    }
    shared_values_ = nullptr;
  }

  // This read's rows copied from shared storage into storage of its own; where they now lie.
  template <class Vector>
  typename Vector::value_type* rows_of_own() {
    const auto* const rows = row_zero<Vector>();
    data_ = Vector(rows, rows + rows_);
    return std::get<Vector>(data_).data();
  }

  // Where this read's row 0 of a number column lies: in shared storage or its own.
  template <class Vector>
  typename Vector::value_type* row_zero() {
    if (shared_values_ != nullptr)
      return std::get<Vector>(*shared_values_).data() + shared_first_row_;
    return std::get<Vector>(data_).data();
  }

  void allocate(DType type, bool reset_mask = true) {
    if (type == DType::STRING) {
      texts_.allocate(data_, rows_);
    } else {
      data_ = empty_storage(type);
    }
    if (reset_mask) {
      mask_.assign(rows_, true);
      present_ = NullMaskBits(mask_);
    }
    switch (type) {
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
    const std::vector<bool>& mask = mask_;
    for (std::uint64_t i = 0; i < row; ++i) {
      if (mask[i]) continue;
      if (previous == DType::INT64) {
        char digits[24];
        const auto printed =
            std::to_chars(digits, digits + sizeof digits, std::get<Int64Vector>(values)[i]);
        texts_.store(i, std::string_view(digits, static_cast<std::size_t>(printed.ptr - digits)));
      } else {
        texts_.store(i, bool_word(std::get<BoolVector>(values)[i]));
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

  std::uint64_t rows_;
  DType type_ = DType::NULL_TYPE;
  bool complete_ = true;
  bool preset_ = false;
  // Set while the values go to shared storage, this read's row 0 at shared_first_row_.
  ColumnData* shared_values_ = nullptr;
  std::uint64_t shared_first_row_ = 0;
  bool negative_zero_ = false;
  // Every int or bool stored so far prints back as the very text it came from.
  bool texts_reprintable_ = true;
  ColumnData data_;
  NullMask mask_;
  NullMaskBits present_;  // writes into mask_
  Texts texts_;
  RowSlots<std::int64_t> ints_;
  RowSlots<double> doubles_;
  StagedRows* staged_ = nullptr;  // while the rows from staged_from_ on go there
  std::uint64_t staged_from_ = 0;
  BoolVector* bools_ = nullptr;
};

}  // namespace pelto
