// Column export. The validity bitmap is left out when a column has no nulls; a NULL_TYPE
// column is Arrow's null type, which has no buffers at all.
#include "interop/column_array_export.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/overloaded.h"
#include "interop/utf8.h"

namespace pelto {

namespace {

// Builds the Arrow array for one column. arrow_format() picks the format from the dtype and, for
// text, from the byte count. export_column_array() first inverts the null mask into the validity
// bitmap, then visits the column's storage and fills the buffers, and at the end hands the
// finished ExportedArray to publish_array(). INT64 and FLOAT64 values are pointed at where they
// lie, while bools, date32 values and text are written into vectors that the ExportedArray owns.
// The bitmap has to come first because each exporter takes its pointer when it sets the buffer
// list.
constexpr std::uint64_t kMaxSmallOffset = std::numeric_limits<std::int32_t>::max();

std::uint64_t text_bytes(const StringVector& values) {
  std::uint64_t total = 0;
  for (const std::string& value : values) total += value.size();
  return total;
}

// Inverts the null mask into Arrow's validity bitmap; returns the null count. The bitmap
// stays empty when no row is null, so consumers skip it.
std::int64_t build_validity(const NullMask& mask, std::vector<std::uint64_t>& validity) {
  const BitReader nulls(mask);
  // An empty vector is the sign for "no nulls", which validity_buffer() turns into a null pointer.
  if (!nulls.any()) return 0;
  const std::size_t words = word_count(nulls.size());
  validity.resize(words);
  std::int64_t null_count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    const BitWord word = nulls.word(w);
    // Bits past the last row must be 0 in the mask word, or the count comes out too high.
    null_count += std::popcount(word);
    // Arrow sets a bit for a valid row and the mask sets it for a null one: with row 1 of 3 null,
    // 010 becomes 101 in the low bits.
    validity[w] = ~word;
  }
  return null_count;
}

const void* validity_buffer(const ExportedArray& data) {
  return data.validity.empty() ? nullptr : data.validity.data();
}

template <class T>
void export_values_in_place(const std::vector<T>& values, ExportedArray& data) {
  // data() of an empty vector may be null, so empty_buffer() takes its place. Otherwise the
  // consumer reads the column's own vector, which must neither move nor change meanwhile.
  data.buffers = {validity_buffer(data), values.empty() ? empty_buffer() : values.data()};
}

void export_bools(const BoolVector& values, ExportedArray& data) {
  const BitReader bits(values);
  data.value_bits.resize(word_count(bits.size()));
  // Copied word by word, since a std::vector<bool> offers no pointer to its bits.
  for (std::size_t w = 0; w < data.value_bits.size(); ++w) data.value_bits[w] = bits.word(w);
  data.buffers = {validity_buffer(data),
                  data.value_bits.empty() ? empty_buffer() : data.value_bits.data()};
}

void export_days(const Column& column, const Int64Vector& days, ExportedArray& data) {
  const BitReader nulls(column.null_mask());
  data.days32.resize(days.size());
  for (std::size_t i = 0; i < days.size(); ++i) {
    if (nulls.bit(i)) continue;  // stays 0
    // Tested before the cast, which would otherwise wrap: day 2147483648 is refused, 2147483647
    // passes. Null rows have already been skipped, so what is stored under them cannot cause a
    // refusal.
    if (days[i] < std::numeric_limits<std::int32_t>::min() ||
        days[i] > std::numeric_limits<std::int32_t>::max()) {
      throw std::invalid_argument("Cannot export column '" + column.name() + "': the day count " +
                                  std::to_string(days[i]) + " in row " + std::to_string(i) +
                                  " is outside the range of date32");
    }
    data.days32[i] = static_cast<std::int32_t>(days[i]);
  }
  data.buffers = {validity_buffer(data), days.empty() ? empty_buffer() : data.days32.data()};
}

[[noreturn]] void throw_invalid_text(const Column& column, std::size_t row) {
  throw std::invalid_argument("Cannot export column '" + column.name() + "': the text in row " +
                              std::to_string(row) + " is not valid UTF-8");
}

// Offsets and one data buffer; every value is checked as it is copied.
template <class Offset>
void export_strings(const Column& column, const StringVector& values, std::vector<Offset>& offsets,
                    ExportedArray& data) {
  const std::uint64_t total = text_bytes(values);
  offsets.resize(values.size() + 1);
  // Left uninitialized because the loop below writes all `total` bytes. Without text one byte is
  // still allocated, so that the buffer pointer is not null.
  data.text = std::make_unique_for_overwrite<char[]>(total == 0 ? 1 : total);
  char* out = data.text.get();
  Offset position = 0;
  offsets[0] = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % kRowsBetweenChecks == 0) throw_if_cancelled();
    const std::string& value = values[i];
    // Null rows are not skipped: their stored text is checked and copied as well, and only the
    // bitmap marks them as null.
    if (!is_valid_utf8(value)) throw_invalid_text(column, i);
    std::memcpy(out + position, value.data(), value.size());
    position += static_cast<Offset>(value.size());
    // There is one offset more than rows, and row i spans offsets[i] to offsets[i + 1]: "ab", "",
    // "c" give 0, 2, 2, 3.
    offsets[i + 1] = position;
  }
  data.buffers = {validity_buffer(data), offsets.data(), data.text.get()};
}

}  // namespace

std::string arrow_format(const Column& column) {
  switch (column.dtype()) {
    case DType::INT64:
      return "l";
    case DType::FLOAT64:
      return "g";
    case DType::BOOL:
      return "b";
    case DType::STRING:
      // Adds up the sizes of all texts on each call. A total of exactly 2^31 - 1 still gets "u",
      // as the last offset equals the total and fits in 32 bits.
      return text_bytes(std::get<StringVector>(column.data())) > kMaxSmallOffset ? "U" : "u";
    default:
      return "n";
  }
}

bool exports_in_place(const Column& column) {
  // Looks at the dtype and the row count, not at the format, so an INT64 column to be exported as
  // date32 also answers true.
  return (column.dtype() == DType::INT64 || column.dtype() == DType::FLOAT64) && column.size() > 0;
}

void export_column_array(const Column& column, const std::string& format,
                         ExportKeepAlive keep_alive, ArrowArray* out) {
  auto data = std::make_unique<ExportedArray>();
  const auto length = static_cast<std::int64_t>(column.size());
  if (column.dtype() == DType::NULL_TYPE) {
    // Length and null count are the same here, since every row is null; no buffer is set and
    // `keep_alive` is not handed on.
    publish_array(std::move(data), length, length, out);
    return;
  }
  const std::int64_t null_count = build_validity(column.null_mask(), data->validity);
  std::visit(Overloaded{
                 [](const NoValue&) {},  // left above
                 [&](const Int64Vector& values) {
                   // Only date32 needs narrower values and thus a copy; other formats of an INT64
                   // column share its 64-bit storage.
                   if (format == "tdD") return export_days(column, values, *data);
                   export_values_in_place(values, *data);
                   // Moved into the array only where its buffers point into the column; the
                   // copying branches have no need of it.
                   data->keep_alive = std::move(keep_alive);
                 },
                 [&](const Float64Vector& values) {
                   export_values_in_place(values, *data);
                   data->keep_alive = std::move(keep_alive);
                 },
                 [&](const BoolVector& values) { export_bools(values, *data); },
                 [&](const StringVector& values) {
                   // The offset width must agree with the format, because the consumer reads the
                   // offsets by it; "u" is valid only while the total stays within 2^31 - 1 bytes.
                   if (format == "U") {
                     export_strings(column, values, data->offsets64, *data);
                   } else {
                     export_strings(column, values, data->offsets32, *data);
                   }
                 },
             },
             column.data());
  // `out` is first touched here, so an exception from a bad text, a day out of range or a
  // cancellation leaves it as it was.
  publish_array(std::move(data), length, null_count, out);
}

}  // namespace pelto
