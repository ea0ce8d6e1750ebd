// The shared column rewrite and the value functions of strip_whitespace and normalize_case.
#include "clean/text_rewrite.h"

#include <stdexcept>
#include <string_view>

#include "clean/byte_maps.h"
#include "clean/column_reading.h"

namespace pelto {

namespace {

// Nulls stay null (with the empty placeholder); `rewrite` appends each rewritten value to the
// result, sized once.
template <class Rewrite>
Column rewritten_column(const Column& source, const Rewrite& rewrite) {
  ColumnData stand_in;
  const auto& values = std::get<StringVector>(storage_of_value_rows(source, stand_in));
  const BitReader nulls(source.null_mask());
  StringVector result;
  result.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (nulls.bit(i)) {
      result.emplace_back();
    } else {
      rewrite(values[i], result);
    }
  }
  return Column(source.name(), DType::STRING, std::move(result), source.null_mask());
}

template <class Rewrite>
Frame rewrite_string_columns(const Frame& frame, const std::vector<bool>& selected,
                             const Rewrite& rewrite) {
  std::vector<Column> columns;
  columns.reserve(frame.num_cols());
  for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
    const Column& column = frame.column(i);
    const bool rewrites = selected[i] && column.dtype() == DType::STRING;
    columns.push_back(rewrites ? rewritten_column(column, rewrite) : column.clone());
  }
  return Frame(std::move(columns));
}

constexpr bool is_strip_byte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void strip(const std::string& text, StringVector& out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_strip_byte(text[begin])) ++begin;
  while (end > begin && is_strip_byte(text[end - 1])) --end;
  out.emplace_back(text.data() + begin, end - begin);
}

class MapBytes {
 public:
  explicit MapBytes(ByteMap map) : map_(map) {}
  void operator()(const std::string& text, StringVector& out) const {
    for (char& c : out.emplace_back(text)) c = static_cast<char>(map_[byte_of(c)]);
  }

 private:
  ByteMap map_;
};

class TitleCase {
 public:
  TitleCase() : lower_(lower_case_map()), upper_(upper_case_map()), separator_(space_set()) {
    for (const char c : std::string_view("-./_")) separator_[byte_of(c)] = true;
  }
  void operator()(const std::string& text, StringVector& out) const {
    bool word_start = true;
    for (char& byte : out.emplace_back(text)) {
      const unsigned char c = byte_of(byte);
      if (separator_[c]) {
        word_start = true;
      } else {
        byte = static_cast<char>(word_start ? upper_[c] : lower_[c]);
        word_start = false;
      }
    }
  }

 private:
  ByteMap lower_;
  ByteMap upper_;
  ByteSet separator_;
};

}  // namespace

Frame strip_whitespace(const Frame& frame, const Subset& subset) {
  const auto selected = selection_flags(frame, resolve_subset(frame, subset));
  return rewrite_string_columns(frame, selected, strip);
}

Frame normalize_case(const Frame& frame, const Subset& subset, const std::string& case_type) {
  const auto selected = selection_flags(frame, resolve_subset(frame, subset));
  if (case_type == "lower")
    return rewrite_string_columns(frame, selected, MapBytes(lower_case_map()));
  if (case_type == "upper")
    return rewrite_string_columns(frame, selected, MapBytes(upper_case_map()));
  if (case_type == "title") return rewrite_string_columns(frame, selected, TitleCase());
  throw std::invalid_argument(kCaseInvalid);
}

}  // namespace pelto
