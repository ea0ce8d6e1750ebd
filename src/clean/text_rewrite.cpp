// The shared column rewrite and the value functions of strip_whitespace and normalize_case.
#include "clean/text_rewrite.h"

#include <stdexcept>
#include <string_view>

#include "clean/byte_maps.h"
#include "clean/column_reading.h"

namespace pelto {

namespace {

// Nulls stay null (with the empty placeholder); every value is rewritten by `rewrite`,
// which appends the new value to the string it is given.
template <class Rewrite>
Column rewritten_column(const Column& source, const Rewrite& rewrite) {
  ColumnData stand_in;
  const auto& values = std::get<StringVector>(storage_of_value_rows(source, stand_in));
  const NullMask& mask = source.null_mask();
  StringVector result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!mask[i]) rewrite(values[i], result[i]);
  }
  return Column(source.name(), DType::STRING, std::move(result), mask);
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

void strip(const std::string& text, std::string& out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_strip_byte(text[begin])) ++begin;
  while (end > begin && is_strip_byte(text[end - 1])) --end;
  out.assign(text, begin, end - begin);
}

class MapBytes {
 public:
  explicit MapBytes(ByteMap map) : map_(map) {}
  void operator()(const std::string& text, std::string& out) const {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      out[i] = static_cast<char>(map_[byte_of(text[i])]);
  }

 private:
  ByteMap map_;
};

class TitleCase {
 public:
  TitleCase() : lower_(lower_case_map()), upper_(upper_case_map()), separator_(space_set()) {
    for (const char c : std::string_view("-./_")) separator_[byte_of(c)] = true;
  }
  void operator()(const std::string& text, std::string& out) const {
    out.resize(text.size());
    bool word_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = byte_of(text[i]);
      if (separator_[c]) {
        out[i] = static_cast<char>(c);
        word_start = true;
      } else {
        out[i] = static_cast<char>(word_start ? upper_[c] : lower_[c]);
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
