// The shared column rewrite and the value functions of strip_whitespace and normalize_case.
#include "clean/text_rewrite.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "clean/byte_maps.h"
#include "clean/byte_words.h"
#include "clean/column_reading.h"
#include "core/fresh_storage.h"
#include "text/byte_space.h"

namespace pelto {

namespace {

// The first non-null row whose value `rewrite` changes; values.size() when there is none.
template <class Rewrite>
std::size_t first_changed_row(const StringVector& values, const BitReader& nulls,
                              const Rewrite& rewrite) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!nulls.bit(i) && rewrite.changes(values[i])) return i;
  }
  return values.size();
}

// Nulls stay null (with the empty placeholder). A column in which no value changes is given
// back shared, which costs a scan instead of a copy of every string; otherwise the rows
// before the first change are copied as they are and `rewrite` appends each later value.
template <class Rewrite>
Column rewritten_column(const Column& source, const Rewrite& rewrite) {
  ColumnData stand_in;
  const auto& values = std::get<StringVector>(storage_of_value_rows(source, stand_in));
  const BitReader nulls(source.null_mask());
  const std::size_t first_change = first_changed_row(values, nulls, rewrite);
  if (first_change == values.size() && source.is_type_consistent() &&
      source.null_slots_hold_placeholders()) {
    return source;
  }
  StringVector result;
  result.reserve(values.size());
  prepare_fresh_storage(result.data(), values.size() * sizeof(std::string));
  for (std::size_t i = 0; i < first_change; ++i) {
    if (nulls.bit(i)) {
      result.emplace_back();
    } else {
      result.emplace_back(values[i]);
    }
  }
  for (std::size_t i = first_change; i < values.size(); ++i) {
    if (nulls.bit(i)) {
      result.emplace_back();
    } else {
      rewrite(values[i], result);
    }
  }
  return source.with_values(DType::STRING, std::move(result));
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

// Bytes outside the strip set. Pads of random length make a byte loop mispredict, so both
// ends are searched eight bytes at a time.
std::uint64_t kept_bytes(std::uint64_t word) {
  using namespace byte_words;
  std::uint64_t stripped = 0;
  for (const char byte : kStripBytes)
    stripped |= bytes_equal(word, static_cast<unsigned char>(byte));
  return ~stripped & kHighs;
}

struct Strip {
  static bool is_stripped(char c) { return is_strip_space(c); }

  bool changes(const std::string& text) const {
    return !text.empty() && (is_stripped(text.front()) || is_stripped(text.back()));
  }

  void operator()(const std::string& text, StringVector& out) const {
    using namespace byte_words;
    const char* bytes = text.data();
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
      const std::size_t count = std::min<std::size_t>(8, end - begin);
      const std::uint64_t kept = kept_bytes(load(bytes + begin, count)) & first_bytes(count);
      if (kept != 0) {
        begin += first_marked(kept);
        break;
      }
      begin += count;
    }
    while (end > begin) {
      const std::size_t count = std::min<std::size_t>(8, end - begin);
      const std::uint64_t kept = kept_bytes(load(bytes + end - count, count)) & first_bytes(count);
      if (kept != 0) {
        end = end - count + last_marked(kept) + 1;
        break;
      }
      end -= count;
    }
    out.emplace_back(bytes + begin, end - begin);
  }
};

// Every byte through a case map. When the map only moves the ASCII letters of one case to
// the other (as in the classic and UTF-8 locales), eight bytes are converted at a time.
class MapBytes {
 public:
  MapBytes(ByteMap map, unsigned char first_letter)
      : map_(map), first_letter_(first_letter), ascii_only_(is_ascii_case_map(map, first_letter)) {}

  bool changes(const std::string& text) const {
    const std::size_t size = text.size();
    if (!ascii_only_) {
      return std::any_of(text.begin(), text.end(),
                         [this](char c) { return map_[byte_of(c)] != byte_of(c); });
    }
    using namespace byte_words;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      if (bytes_between(load(text.data() + i, 8), first_letter_, first_letter_ + 25) != 0)
        return true;
    }
    return bytes_between(load(text.data() + i, size - i), first_letter_, first_letter_ + 25) != 0;
  }

  void operator()(const std::string& text, StringVector& out) const {
    const std::size_t size = text.size();
    if (ascii_only_ && byte_words::short_text_readable(text)) {
      // Converted as two whole words in a buffer and built from it at its size: no byte loop.
      char buffer[byte_words::kShortText];
      std::memcpy(buffer, text.data(), sizeof buffer);
      convert_word(buffer, buffer);
      convert_word(buffer + 8, buffer + 8);
      out.emplace_back(buffer, size);
      return;
    }
    std::string& result = out.emplace_back(size, '\0');
    if (!ascii_only_ || size < 8) {
      for (std::size_t i = 0; i < size; ++i) result[i] = static_cast<char>(map_[byte_of(text[i])]);
      return;
    }
    // Whole words, then the last eight bytes, which may overlap the last whole word: each
    // word is read from the source, so converting a byte twice gives the same byte.
    for (std::size_t i = 0; i + 8 <= size; i += 8) convert_word(text.data() + i, result.data() + i);
    convert_word(text.data() + size - 8, result.data() + size - 8);
  }

 private:
  void convert_word(const char* from, char* to) const {
    using namespace byte_words;
    const std::uint64_t word = load(from, 8);
    const std::uint64_t letters = bytes_between(word, first_letter_, first_letter_ + 25);
    store(to, word ^ (letters >> 2));  // 0x80 >> 2 is the case bit
  }

  static bool is_ascii_case_map(const ByteMap& map, unsigned char first_letter) {
    for (int c = 0; c < 256; ++c) {
      const bool letter = c >= first_letter && c < first_letter + 26;
      if (map[c] != (letter ? (c ^ 0x20) : c)) return false;
    }
    return true;
  }

  ByteMap map_;
  unsigned char first_letter_;
  bool ascii_only_;
};

class TitleCase {
 public:
  TitleCase() : lower_(lower_case_map()), upper_(upper_case_map()), separator_(space_set()) {
    for (const char c : std::string_view("-./_")) separator_[byte_of(c)] = true;
  }
  bool changes(const std::string& text) const {
    bool word_start = true;
    for (const char byte : text) {
      const unsigned char c = byte_of(byte);
      if (separator_[c]) {
        word_start = true;
        continue;
      }
      if ((word_start ? upper_[c] : lower_[c]) != c) return true;
      word_start = false;
    }
    return false;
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

// The ASCII letters of one case moved to the other: the map MapBytes converts by words.
ByteMap ascii_case_map(unsigned char first_letter) {
  ByteMap map;
  for (int c = 0; c < 256; ++c) {
    const bool letter = c >= first_letter && c < first_letter + 26;
    map[c] = static_cast<unsigned char>(letter ? c ^ 0x20 : c);
  }
  return map;
}

}  // namespace

Column ascii_case_column(const Column& column, bool upper) {
  const unsigned char first_letter = upper ? 'a' : 'A';
  return rewritten_column(column, MapBytes(ascii_case_map(first_letter), first_letter));
}

Frame strip_whitespace(const Frame& frame, const Subset& subset) {
  const auto selected = selection_flags(frame, resolve_subset(frame, subset));
  return rewrite_string_columns(frame, selected, Strip());
}

Frame normalize_case(const Frame& frame, const Subset& subset, const std::string& case_type) {
  const auto selected = selection_flags(frame, resolve_subset(frame, subset));
  if (case_type == "lower") {
    return rewrite_string_columns(frame, selected, MapBytes(lower_case_map(), 'A'));
  }
  if (case_type == "upper") {
    return rewrite_string_columns(frame, selected, MapBytes(upper_case_map(), 'a'));
  }
  if (case_type == "title") return rewrite_string_columns(frame, selected, TitleCase());
  throw std::invalid_argument(kCaseInvalid);
}

}  // namespace pelto
