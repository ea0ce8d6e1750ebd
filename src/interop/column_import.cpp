// Column import: one typed loop per Arrow type into the column's storage. Null rows get the
// column's placeholders whatever the Arrow buffers hold under them.
#include "interop/column_import.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/cancellation.h"
#include "interop/arrow_text.h"

namespace pelto {

namespace {

// Collects the chunks of one Arrow column into a frame column. The constructor settles the dtype
// from the schema or refuses the type; each append() then decodes one chunk onto the end of the
// vector for that dtype and its null bits onto nulls_, and finish() moves everything into a
// Column. Between calls the values and nulls_ cover the same rows. A uint64 column starts as INT64
// and may turn to text midway, when a value does not fit and text was asked for. Dictionary
// columns run a second importer over each chunk's dictionary and pick its rows by index.
inline constexpr const char* kCastAdvice =
    "; cast it to int64, float64, bool or string first, or import such columns as text "
    "(as_text=True)";

// Buffer 0 is the validity bitmap, 1 holds values, offsets or views, and 2 onwards the text bytes.
// T is not checked against the format, and the slice's offset is left for the caller to add.
template <class T>
const T* buffer(const ArraySlice& slice, int index) {
  return static_cast<const T*>(slice.array->buffers[index]);
}

// An empty vector means that no row is null, so it must be tested before indexing.
bool is_set(const std::vector<BitWord>& bits, std::int64_t i) {
  return !bits.empty() && ((bits[static_cast<std::size_t>(i) / kWordBits] >> (i % 64)) & 1);
}

// Rows that fall in the given word: for 70 rows, word 0 has 64 and word 1 has 6. `word` must be
// below word_count(length).
int word_bits(std::int64_t length, std::size_t word) {
  const std::int64_t left = length - static_cast<std::int64_t>(word * kWordBits);
  return left < 64 ? static_cast<int>(left) : 64;
}

// A shift by the full 64 bits is undefined, hence the separate case; low_bits(6) is 0x3F.
BitWord low_bits(int count) {
  return count == 64 ? ~BitWord{0} : (BitWord{1} << count) - 1;
}

// Null rows of the slice, one bit per row; empty when no row is null.
std::vector<BitWord> null_words(const ArraySlice& slice, bool all_null) {
  const ArrowArray& array = *slice.array;
  // A null count of 0 spares reading the bitmap. Arrow's -1, for "not counted", does not match and
  // so the bitmap is read.
  const std::uint8_t* validity = array.null_count == 0 || array.n_buffers == 0
                                     ? nullptr
                                     : static_cast<const std::uint8_t*>(array.buffers[0]);
  if (validity == nullptr && slice.parent_validity == nullptr && !all_null) return {};
  std::vector<BitWord> nulls(word_count(static_cast<std::size_t>(slice.length)));
  for (std::size_t w = 0; w < nulls.size(); ++w) {
    const int count = word_bits(slice.length, w);
    const std::int64_t first = static_cast<std::int64_t>(w * kWordBits);
    // Starts with all rows valid and removes those that either bitmap marks as null, so a null
    // parent row makes the child's row null too.
    BitWord valid = all_null ? 0 : low_bits(count);
    if (validity != nullptr) valid &= read_bitmap_word(validity, slice.offset + first, count);
    if (slice.parent_validity != nullptr) {
      valid &= read_bitmap_word(slice.parent_validity, slice.parent_offset + first, count);
    }
    // Clears the bits past the last row: BitAppender::append() needs them 0, and clear_nulls()
    // would write behind the values.
    nulls[w] = ~valid & low_bits(count);
  }
  return nulls;
}

template <class T, class Out>
void convert(const T* values, std::int64_t length, Out* out) {
  for (std::int64_t i = 0; i < length; ++i) out[i] = static_cast<Out>(values[i]);
}

// Splits the half into 1 sign, 5 exponent and 10 mantissa bits. 0x3C00 has exponent 15 and
// mantissa 0, giving 1024 * 2^-10 = 1.0. Exponent 0 has no implicit leading bit, so its mantissa
// counts in steps of 2^-24; exponent 31 is infinity or NaN. The sign is applied last, which keeps
// -0.0.
double half_to_double(std::uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  double value;
  if (exponent == 0) {
    value = std::ldexp(mantissa, -24);
  } else if (exponent == 31) {
    value = mantissa == 0 ? std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::quiet_NaN();
  } else {
    value = std::ldexp(mantissa + 1024, exponent - 25);
  }
  return (half & 0x8000) ? -value : value;
}

// Integers of any Arrow width as int64 (uint64 wraps; callers check it first).
void read_integers(const ArraySlice& slice, ArrowKind kind, std::int64_t* out) {
  const std::int64_t at = slice.offset;
  const std::int64_t n = slice.length;
  switch (kind) {
    case ArrowKind::INT8:
      return convert(buffer<std::int8_t>(slice, 1) + at, n, out);
    case ArrowKind::UINT8:
      return convert(buffer<std::uint8_t>(slice, 1) + at, n, out);
    case ArrowKind::INT16:
      return convert(buffer<std::int16_t>(slice, 1) + at, n, out);
    case ArrowKind::UINT16:
      return convert(buffer<std::uint16_t>(slice, 1) + at, n, out);
    case ArrowKind::INT32:
      return convert(buffer<std::int32_t>(slice, 1) + at, n, out);
    case ArrowKind::UINT32:
      return convert(buffer<std::uint32_t>(slice, 1) + at, n, out);
    default:
      // INT64 and UINT64 share this copy of the bit pattern, so 2^63 comes out as the smallest
      // int64. The test on n keeps the null pointers an empty array may have away from memcpy.
      if (n > 0) std::memcpy(out, buffer<std::int64_t>(slice, 1) + at, n * sizeof(std::int64_t));
  }
}

void read_floats(const ArraySlice& slice, ArrowKind kind, double* out) {
  const std::int64_t at = slice.offset;
  const std::int64_t n = slice.length;
  if (kind == ArrowKind::FLOAT32) return convert(buffer<float>(slice, 1) + at, n, out);
  if (kind == ArrowKind::FLOAT64) {
    if (n > 0) std::memcpy(out, buffer<double>(slice, 1) + at, n * sizeof(double));
    return;
  }
  // What is left is FLOAT16, read as raw 16-bit patterns and decoded one by one.
  const std::uint16_t* halves = buffer<std::uint16_t>(slice, 1) + at;
  for (std::int64_t i = 0; i < n; ++i) out[i] = half_to_double(halves[i]);
}

// Runs after a bulk read that copied whatever lay under the null rows, and sets those rows to
// zero.
template <class T>
void clear_nulls(const std::vector<BitWord>& nulls, T* values) {
  for_each_set_bit(std::span<const BitWord>(nulls), [&](std::size_t i) { values[i] = T{}; });
}

// The bytes of row i of a utf8 / binary array with offsets of type Offset.
template <class Offset>
std::string_view offset_value(const ArraySlice& slice, std::int64_t i) {
  // The slice's offset moves the start in the offsets buffer, not in the data. With offsets 0, 2,
  // 2, 5, row 2 is the 3 bytes from 2 on. The view points into the Arrow buffer, so callers copy
  // it.
  const Offset* offsets = buffer<Offset>(slice, 1) + slice.offset;
  const char* data = buffer<char>(slice, 2);
  return {data + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i])};
}

// Views are 16 bytes: a length, then either the bytes inline (up to 12) or a prefix, the
// index of a data buffer and an offset into it.
std::string_view view_value(const ArraySlice& slice, std::int64_t i) {
  const char* view = buffer<char>(slice, 1) + (slice.offset + i) * 16;
  std::int32_t length;
  // The fields are copied out because a char pointer promises neither the alignment nor the type
  // of an int32.
  std::memcpy(&length, view, 4);
  if (length <= 12) return {view + 4, static_cast<std::size_t>(length)};
  std::int32_t index;
  std::int32_t offset;
  std::memcpy(&index, view + 8, 4);
  std::memcpy(&offset, view + 12, 4);
  // Data buffers start at index 2, after validity and views; the 4-byte prefix at view + 4 is
  // skipped, as the full text is in the data buffer.
  return {buffer<char>(slice, 2 + index) + offset, static_cast<std::size_t>(length)};
}

std::string text_of(const ArrowType& type, const ArraySlice& slice, std::int64_t i) {
  // Includes the slice's offset, for the cases that index a buffer directly; offset_value() and
  // view_value() add it themselves and so get `i`. Only rows that are not null may be passed in.
  const std::int64_t row = slice.offset + i;
  switch (type.kind) {
    case ArrowKind::UTF8:
    case ArrowKind::BINARY:
      return std::string(offset_value<std::int32_t>(slice, i));
    case ArrowKind::LARGE_UTF8:
    case ArrowKind::LARGE_BINARY:
      return std::string(offset_value<std::int64_t>(slice, i));
    case ArrowKind::UTF8_VIEW:
    case ArrowKind::BINARY_VIEW:
      return std::string(view_value(slice, i));
    case ArrowKind::FIXED_BINARY:
      return std::string(buffer<char>(slice, 1) + row * type.byte_width,
                         static_cast<std::size_t>(type.byte_width));
    case ArrowKind::UINT64:
      return std::to_string(buffer<std::uint64_t>(slice, 1)[row]);
    case ArrowKind::DATE32:
      return date_text(buffer<std::int32_t>(slice, 1)[row]);
    case ArrowKind::DATE64: {
      const std::int64_t ms = buffer<std::int64_t>(slice, 1)[row];
      // Rounds down, where plain division would round towards zero: -1 ms gives day -1 and not day
      // 0, and -86400000 ms gives -1 as well.
      return date_text(ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000));
    }
    case ArrowKind::TIMESTAMP:
      return timestamp_text(buffer<std::int64_t>(slice, 1)[row], type.units_per_second,
                            !type.timezone.empty());
    default:  // DECIMAL128
      return decimal128_text(buffer<std::uint8_t>(slice, 1) + row * 16, type.scale);
  }
}

// When `refused` is set, the returned STRING has no meaning. OTHER is refused even with as_text,
// since text_of() has no conversion for it. UINT64 counts as an integer here; its values are
// tested chunk by chunk in append().
DType dtype_of(ArrowKind kind, bool as_text, bool& refused) {
  refused = false;
  if (is_integer_kind(kind)) return DType::INT64;
  switch (kind) {
    case ArrowKind::FLOAT16:
    case ArrowKind::FLOAT32:
    case ArrowKind::FLOAT64:
      return DType::FLOAT64;
    case ArrowKind::BOOL:
      return DType::BOOL;
    case ArrowKind::NUL:
      return DType::NULL_TYPE;
    case ArrowKind::UTF8:
    case ArrowKind::LARGE_UTF8:
    case ArrowKind::UTF8_VIEW:
      return DType::STRING;
    case ArrowKind::OTHER:
      refused = true;
      return DType::STRING;
    default:  // binary, dates, timestamps, decimals: text on request
      refused = !as_text;
      return DType::STRING;
  }
}

}  // namespace

ColumnImporter::ColumnImporter(std::string name, const ArrowSchema& schema, bool as_text,
                               bool temporal)
    : name_(std::move(name)),
      arrow_type_(parse_arrow_format(schema.format)),
      as_text_(as_text),
      temporal_(temporal) {
  bool refused = false;
  if (schema.dictionary != nullptr) {
    // In a dictionary column the schema's own format describes the indices, while the values have
    // their type in schema.dictionary.
    if (!is_integer_kind(arrow_type_.kind)) refuse("its dictionary indices are not integers");
    // Only the pointer is kept and append_decoded() reads it again, so the schema must outlive the
    // last append().
    dictionary_ = schema.dictionary;
    // Built just to put the value type through the same checks and to learn its dtype; an
    // unsupported value type is refused here, before any chunk is read.
    const ColumnImporter values(name_, *dictionary_, as_text, temporal);
    dtype_ = values.dtype_;
    temporal_kind_ = values.temporal_kind_;
    return;
  }
  // Comes before dtype_of(), which would refuse dates and timestamps or make them text.
  if (temporal) temporal_kind_ = arrow_temporal_kind(arrow_type_);
  if (temporal_kind_) {
    dtype_ = DType::INT64;
    return;
  }
  dtype_ = dtype_of(arrow_type_.kind, as_text, refused);
  if (!refused) return;
  // as_text does not help with these types, so the message leaves that advice out.
  if (arrow_type_.kind == ArrowKind::OTHER) {
    refuse(std::string("has Arrow type ") + describe_arrow_type(arrow_type_) +
           ", which a frame cannot hold; cast it to string first");
  }
  refuse("has Arrow type " + describe_arrow_type(arrow_type_) +
         ", which has no lossless match in a frame" + kCastAdvice);
}

void ColumnImporter::refuse(const std::string& reason) const {
  throw ArrowTypeError("Column '" + name_ + "' " + reason);
}

void ColumnImporter::append(const ArraySlice& slice) {
  const ArrowArray& array = *slice.array;
  // slice.offset counts from the start of the buffers, so the limit is the array's offset plus its
  // length: offset 2 and length 8 allow rows up to 10. Checked before any buffer is read.
  if (slice.length < 0 || slice.offset < 0 ||
      slice.offset + slice.length > array.offset + array.length) {
    throw std::runtime_error("Column '" + name_ + "': the Arrow array is shorter than its parent");
  }
  std::vector<BitWord> nulls = null_words(slice, arrow_type_.kind == ArrowKind::NUL);
  // Must be the first case: arrow_type_ is the index type here, and uint64 indices would otherwise
  // be tested as if they were values.
  if (dictionary_ != nullptr) {
    append_decoded(slice, nulls);
  } else if (arrow_type_.kind == ArrowKind::UINT64 && dtype_ == DType::INT64 &&
             !uint64_fits(slice, nulls)) {
    if (!as_text_) {
      refuse("holds uint64 values beyond the int64 range" + std::string(kCastAdvice));
    }
    // Converts the rows of earlier chunks first, to keep the order. From then on dtype_ is STRING,
    // so later chunks go to append_text() without another test.
    switch_to_text();
    append_text(slice, nulls);
  } else if (dtype_ == DType::STRING) {
    append_text(slice, nulls);
  } else {
    append_values(slice, nulls);
  }
  // append_bits() adds nothing for an empty vector, so zero words are filled in to let nulls_ grow
  // by this chunk's rows too.
  if (nulls.empty()) nulls.assign(word_count(slice.length), 0);
  // Comes last because switch_to_text() needs nulls_ to match the earlier rows alone, and
  // append_decoded() may still add nulls to this chunk.
  nulls_.append_bits(nulls, static_cast<std::size_t>(slice.length));
}

bool ColumnImporter::uint64_fits(const ArraySlice& slice, const std::vector<BitWord>& nulls) const {
  const std::uint64_t* values = buffer<std::uint64_t>(slice, 1) + slice.offset;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (std::int64_t i = 0; i < slice.length; ++i) {
    // A value that is too large under a null row does not count, since it is never used.
    // 9223372036854775807 still fits; one more does not.
    if (values[i] > kMax && !is_set(nulls, i)) return false;
  }
  return true;
}

void ColumnImporter::switch_to_text() {
  // ints_ and nulls_ both end before the current chunk here, so index i means the same row in
  // each.
  strings_.reserve(ints_.size());
  for (std::size_t i = 0; i < ints_.size(); ++i) {
    // Rows read so far all fit in int64.
    strings_.push_back(nulls_.bit(i) ? "" : std::to_string(ints_[i]));
  }
  ints_.clear();
  dtype_ = DType::STRING;
}

void ColumnImporter::append_values(const ArraySlice& slice, const std::vector<BitWord>& nulls) {
  const auto old = ints_.size();
  switch (dtype_) {
    case DType::INT64: {
      // Grows first and then decodes into the new tail; data() is asked for afterwards, because
      // growing may move the storage.
      ints_.resize(old + slice.length);
      if (temporal_kind_) {
        read_temporal_values(arrow_type_, slice.array->buffers[1], slice.offset, slice.length,
                             nulls, name_, ints_.data() + old);
      } else {
        read_integers(slice, arrow_type_.kind, ints_.data() + old);
      }
      clear_nulls(nulls, ints_.data() + old);
      break;
    }
    case DType::FLOAT64: {
      const auto start = floats_.size();
      floats_.resize(start + slice.length);
      read_floats(slice, arrow_type_.kind, floats_.data() + start);
      clear_nulls(nulls, floats_.data() + start);
      break;
    }
    case DType::BOOL: {
      const auto* values = buffer<std::uint8_t>(slice, 1);
      for (std::size_t w = 0; w < word_count(slice.length); ++w) {
        const int count = word_bits(slice.length, w);
        // Bools are packed, so the slice's offset counts bits and the words are shifted into line
        // with those of `nulls`.
        BitWord word = read_bitmap_word(values, slice.offset + w * kWordBits, count);
        // Rows under a null become false, whatever the bitmap held.
        if (!nulls.empty()) word &= ~nulls[w];
        bools_.append(word, count);
      }
      break;
    }
    default:  // NULL_TYPE: the mask alone
      break;
  }
}

void ColumnImporter::append_text(const ArraySlice& slice, const std::vector<BitWord>& nulls) {
  strings_.reserve(strings_.size() + slice.length);
  if (arrow_type_.kind == ArrowKind::UTF8) {  // the common case, without a switch per row
    for (std::int64_t i = 0; i < slice.length; ++i) {
      if (i % kRowsBetweenChecks == 0) throw_if_cancelled();
      strings_.emplace_back(is_set(nulls, i) ? std::string_view()
                                             : offset_value<std::int32_t>(slice, i));
    }
    return;
  }
  for (std::int64_t i = 0; i < slice.length; ++i) {
    if (i % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (is_set(nulls, i)) {
      // Null rows get an empty string and text_of() is not called, so offsets or views under a
      // null are not followed.
      strings_.emplace_back();
    } else {
      strings_.push_back(text_of(arrow_type_, slice, i));
    }
  }
}

// Decodes the chunk's own dictionary into a column, then takes its rows by index.
void ColumnImporter::append_decoded(const ArraySlice& slice, std::vector<BitWord>& nulls) {
  // Each chunk may bring its own dictionary, so it is decoded anew and never carried over from the
  // chunk before.
  const ArrowArray* dictionary = slice.array->dictionary;
  if (dictionary == nullptr) refuse("is dictionary-encoded but its chunk has no dictionary");
  ColumnImporter values(name_, *dictionary_, as_text_, temporal_);
  // Takes the whole dictionary from its own offset on, without a parent bitmap: the parent's nulls
  // belong to the rows, not to the dictionary entries.
  values.append({dictionary, dictionary->offset, dictionary->length, nullptr, 0});
  const Column decoded = values.finish();
  // The column's dtype was settled in the constructor and rows may already be stored under it, so
  // a dictionary that turned to text cannot be mixed in.
  if (decoded.dtype() != dtype_) {  // uint64 dictionary values that did not fit, read as text
    refuse("has dictionary values beyond the int64 range" + std::string(kCastAdvice));
  }

  std::vector<std::int64_t> indices(static_cast<std::size_t>(slice.length));
  // A uint64 index above the int64 range wraps to a negative number and is caught by the range
  // test below.
  read_integers(slice, arrow_type_.kind, indices.data());
  if (nulls.empty()) nulls.assign(word_count(slice.length), 0);
  for (std::int64_t i = 0; i < slice.length; ++i) {
    // The index under a null row may be anything, so it is not checked.
    if (is_set(nulls, i)) continue;
    const std::int64_t index = indices[i];
    if (index < 0 || static_cast<std::uint64_t>(index) >= decoded.size()) {
      throw std::runtime_error("Column '" + name_ + "': a dictionary index is out of range");
    }
    if (decoded.is_null(static_cast<std::uint64_t>(index))) {
      // A valid index can point at a null entry: with dictionary "a", null and indices 0, 1, row 1
      // becomes null. `nulls` belongs to append(), which then stores the added bit.
      nulls[static_cast<std::size_t>(i) / kWordBits] |= BitWord{1} << (i % 64);
    }
  }
  const ColumnData& storage = decoded.data();
  for (std::int64_t i = 0; i < slice.length; ++i) {
    const bool null = is_set(nulls, i);
    // The 0 for a null row is only a filler and must not be used to read, as the dictionary may be
    // empty when all rows are null; each case below tests `null` first.
    const auto at = static_cast<std::size_t>(null ? 0 : indices[i]);
    switch (dtype_) {
      case DType::STRING:
        if (null) {
          strings_.emplace_back();
        } else {
          strings_.push_back(std::get<StringVector>(storage)[at]);
        }
        break;
      case DType::INT64:
        ints_.push_back(null ? 0 : std::get<Int64Vector>(storage)[at]);
        break;
      case DType::FLOAT64:
        floats_.push_back(null ? 0.0 : std::get<Float64Vector>(storage)[at]);
        break;
      case DType::BOOL:
        bools_.append(!null && std::get<BoolVector>(storage)[at] ? 1 : 0, 1);
        break;
      default:
        break;
    }
  }
}

// Moves the values out, so the importer must not be appended to or finished again afterwards.
Column ColumnImporter::finish() {
  ColumnData storage;
  switch (dtype_) {
    case DType::STRING:
      storage = std::move(strings_);
      break;
    case DType::INT64:
      storage = std::move(ints_);
      break;
    case DType::FLOAT64:
      storage = std::move(floats_);
      break;
    case DType::BOOL:
      storage = bools_.bits();
      break;
    // NULL_TYPE has no values; its row count is carried by the null bits alone.
    default:
      break;
  }
  return Column(name_, dtype_, std::move(storage), nulls_.bits());
}

}  // namespace pelto
