// The cleaning transforms done the plain way, for comparison with the engine: every cell is
// read with Column::at / is_null and every result column is built with push_back / push_null;
// text numbers go through std::stoll / std::stod.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "clean/transforms.h"
#include "core/cell_value.h"
#include "core/frame.h"

namespace pelto::plain {

// Each transform takes a const frame and builds a new one. Those with a subset first turn it into
// column positions here: no subset means every column in frame order, while an empty list gives no
// positions at all. Row-dropping transforms then collect row numbers and hand them to take_rows;
// cell-changing ones rebuild the selected columns and clone the rest. Names are looked up before
// any other argument is checked, so an exception from column_index comes first.
inline std::vector<std::uint64_t> resolve(const Frame& frame, const Subset& subset) {
  std::vector<std::uint64_t> positions;
  if (!subset) {
    for (std::uint64_t p = 0; p < frame.num_cols(); ++p) positions.push_back(p);
    return positions;
  }
  for (const auto& name : *subset) positions.push_back(frame.column_index(name));
  return positions;
}

// Copies the listed rows in the order given, so callers pass ascending numbers to keep the frame's
// row order. With no rows, the columns keep their names and types.
inline Frame take_rows(const Frame& frame, const std::vector<std::uint64_t>& rows) {
  std::vector<Column> columns;
  for (const Column& source : frame.columns()) {
    Column column(source.name(), source.dtype());
    for (const std::uint64_t r : rows) column.push_back(source.at(r));
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

// One null in any selected column drops the row. With an empty subset there is nothing to test and
// every row stays.
inline Frame drop_nulls(const Frame& frame, const Subset& subset) {
  const auto positions = resolve(frame, subset);
  std::vector<std::uint64_t> kept;
  for (std::uint64_t i = 0; i < frame.num_rows(); ++i) {
    bool has_null = false;
    for (const std::uint64_t p : positions) {
      if (frame.column(p).is_null(i)) {
        has_null = true;
        break;
      }
    }
    if (!has_null) kept.push_back(i);
  }
  // Frame lives in pelto, so an unqualified call would also consider any take_rows declared there,
  // through argument-dependent lookup. The qualifier pins the call to the one above.
  return plain::take_rows(frame, kept);
}

inline std::string c_lower(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which bytes from 0x80 up become where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline std::string c_upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// std::stoll / std::stod over the whole text; nothing when they throw or stop early.
inline std::optional<std::int64_t> whole_int64(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    // std::stoll skips leading whitespace but stops at the first character that doesn't fit:
    // "12abc" gives used 2 against size 5, so it is refused, while " 12" passes.
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Takes every form std::stod knows, so "inf", "nan" and "0x10" count as whole numbers here;
// whole_int64 reads base 10 and refuses "0x10" after its 0.
inline std::optional<double> whole_double(const std::string& text) {
  try {
    std::size_t used = 0;
    const double value = std::stod(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

inline CellValue fill_value(DType type, const CellValue& value) {
  // Must come before the type checks: a null fill is accepted for any column, even a NULL_TYPE
  // one, which refuses every other value.
  if (value.index() == CELL_NONE) return value;
  const std::invalid_argument incompatible("Fill value is incompatible with target column type");
  if (type == DType::NULL_TYPE) throw incompatible;
  if (const auto* text = std::get_if<std::string>(&value)) {
    switch (type) {
      case DType::STRING:
        return *text;
      case DType::BOOL: {
        const std::string lower = c_lower(*text);
        if (lower == "true" || lower == "1") return true;
        if (lower == "false" || lower == "0") return false;
        throw incompatible;
      }
      case DType::INT64:
        if (const auto number = whole_int64(*text)) return *number;
        throw incompatible;
      // NULL_TYPE was refused above, so this branch serves FLOAT64.
      default:
        if (const auto number = whole_double(*text)) return *number;
        throw incompatible;
    }
  }
  Column scratch("", type);  // numbers and bools convert as appending does
  scratch.push_back(value);
  return scratch.at(0);
}

inline Frame fill_nulls(const Frame& frame, const CellValue& value, const Subset& subset) {
  const auto positions = resolve(frame, subset);
  // As a set, a column named twice in the subset is still filled once, and the output keeps the
  // frame's column order.
  const std::unordered_set<std::uint64_t> selected(positions.begin(), positions.end());
  std::vector<Column> columns;
  for (std::uint64_t p = 0; p < frame.num_cols(); ++p) {
    const Column& source = frame.column(p);
    if (!selected.contains(p)) {
      columns.push_back(source.clone());
      continue;
    }
    // Converted once per selected column, before its cells are looked at, so an incompatible value
    // throws even when the column has no nulls.
    const CellValue fill = fill_value(source.dtype(), value);
    Column column(source.name(), source.dtype());
    for (std::uint64_t k = 0; k < source.size(); ++k) {
      column.push_back(source.is_null(k) ? fill : source.at(k));
    }
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

// A self-delimited key for one cell: nulls apart from every value, NaNs of one sign alike,
// 0.0 apart from -0.0.
inline void append_identity(std::string& key, const CellValue& value) {
  // The type tag comes first; for a null it is the whole key.
  key += static_cast<char>(value.index());
  if (const auto* text = std::get_if<std::string>(&value)) {
    // The length prefix keeps neighbouring cells apart whatever bytes the text holds: "ab","c"
    // adds 2:ab then 1:c, while "a","bc" adds 1:a then 2:bc.
    key += std::to_string(text->size()) + ":" + *text;
  } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    key += std::to_string(*integer) + ";";
  } else if (const auto* number = std::get_if<double>(&value)) {
    std::uint64_t bits = 0;
    // NaNs can differ in payload bits. Swapping in one NaN with the original's sign makes them
    // compare alike in the bitwise key.
    const double canonical = std::isnan(*number) ? std::copysign(NAN, *number) : *number;
    std::memcpy(&bits, &canonical, sizeof bits);
    key += std::to_string(bits) + ";";
  } else if (const auto* flag = std::get_if<bool>(&value)) {
    key += *flag ? 't' : 'f';
  }
}

inline Frame drop_duplicates(const Frame& frame, const Subset& subset, const std::string& keep) {
  const auto positions = resolve(frame, subset);
  if (keep != "first" && keep != "last" && keep != "none") {
    throw std::invalid_argument("keep must be 'first', 'last', or 'none'");
  }
  // Rows are added in ascending order, so front is the first occurrence and back the last. Keys a,
  // b, a, c give a:{0,2}, b:{1}, c:{3}: "first" keeps 0, 1, 3, "last" keeps 1, 2, 3 and "none"
  // keeps 1, 3. With an empty subset all rows share one empty key.
  std::map<std::string, std::vector<std::uint64_t>> groups;
  for (std::uint64_t i = 0; i < frame.num_rows(); ++i) {
    std::string key;
    for (const std::uint64_t p : positions) append_identity(key, frame.column(p).at(i));
    groups[key].push_back(i);
  }
  std::vector<std::uint64_t> kept;
  for (const auto& [key, rows] : groups) {
    if (keep == "first") kept.push_back(rows.front());
    if (keep == "last") kept.push_back(rows.back());
    if (keep == "none" && rows.size() == 1) kept.push_back(rows.front());
  }
  // The map is walked in key order, not row order, so the row numbers must be sorted again.
  std::sort(kept.begin(), kept.end());
  return plain::take_rows(frame, kept);
}

// Applies rewrite to the non-null cells of selected STRING columns and clones every other column.
// Nulls never reach rewrite, and a text rewritten to nothing stays an empty string rather than
// becoming a null.
template <class Rewrite>
Frame rewrite_strings(const Frame& frame, const std::vector<std::uint64_t>& positions,
                      Rewrite rewrite) {
  const std::unordered_set<std::uint64_t> selected(positions.begin(), positions.end());
  std::vector<Column> columns;
  for (std::uint64_t p = 0; p < frame.num_cols(); ++p) {
    const Column& source = frame.column(p);
    if (!selected.contains(p) || source.dtype() != DType::STRING) {
      columns.push_back(source.clone());
      continue;
    }
    Column column(source.name(), DType::STRING);
    for (std::uint64_t j = 0; j < source.size(); ++j) {
      if (source.is_null(j)) {
        column.push_null();
      } else {
        column.push_back(rewrite(std::get<std::string>(source.at(j))));
      }
    }
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

inline std::string stripped(const std::string& text) {
  const char* const strip = " \t\n\r";
  const std::size_t first = text.find_first_not_of(strip);
  // All-whitespace or empty text has to leave here, since substr throws when its start is npos.
  if (first == std::string::npos) return {};
  // For "  a b\n", first is 2 and the last kept position 4, so the length is 4 - 2 + 1 = 3 and the
  // result "a b".
  return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

inline Frame strip_whitespace(const Frame& frame, const Subset& subset) {
  return rewrite_strings(frame, resolve(frame, subset), stripped);
}

inline std::string title_case(std::string text) {
  bool word_start = true;
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // strchr also matches the terminating NUL, so without the test a NUL byte in the text would
    // count as a separator.
    if (std::isspace(byte) || (c != '\0' && std::strchr("-./_", c) != nullptr)) {
      word_start = true;
      continue;
    }
    c = static_cast<char>(word_start ? std::toupper(byte) : std::tolower(byte));
    // Any other byte ends the word start, even a digit or apostrophe: "3RD o'NEIL" becomes "3rd
    // O'neil".
    word_start = false;
  }
  return text;
}

inline Frame normalize_case(const Frame& frame, const Subset& subset, const std::string& mode) {
  const auto positions = resolve(frame, subset);
  if (mode == "lower") return rewrite_strings(frame, positions, c_lower);
  if (mode == "upper") return rewrite_strings(frame, positions, c_upper);
  if (mode == "title") return rewrite_strings(frame, positions, title_case);
  throw std::invalid_argument("case must be 'lower', 'upper', or 'title'");
}

inline Frame rename_columns(const Frame& frame, const ColumnMapping& mapping) {
  std::vector<Column> columns;
  for (const Column& source : frame.columns()) {
    Column column = source.clone();
    // Looked up by the source name, so swapping two names in one mapping works. Entries that match
    // no column are ignored.
    if (const auto found = mapping.find(source.name()); found != mapping.end()) {
      column.set_name(found->second);
    }
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

inline std::optional<DType> target_type(const std::string& name) {
  if (name == "string") return DType::STRING;
  if (name == "int64") return DType::INT64;
  if (name == "float64") return DType::FLOAT64;
  if (name == "bool") return DType::BOOL;
  return std::nullopt;
}

// One non-null value cast from `source` to `target`: kept where the types agree, converted as
// appending does between bools and numbers, through its text form otherwise.
inline CellValue cast_value(const CellValue& value, DType source, DType target) {
  const auto either = [&](DType a, DType b) {
    return (source == a && target == b) || (source == b && target == a);
  };
  if (source == target || either(DType::BOOL, DType::INT64) ||
      either(DType::BOOL, DType::FLOAT64)) {
    // Returned unconverted; the push_back in cast_types converts it to the target column's type.
    // INT64 to FLOAT64 and back is not among these pairs and goes through text.
    return value;
  }
  const std::string text = value_text(value);
  switch (target) {
    case DType::STRING:
      return text;
    case DType::BOOL: {
      const std::string lower = c_lower(text);
      // Any other text becomes false, not a null, whereas fill_value throws for it.
      return lower == "true" || lower == "1";
    }
    case DType::INT64:
      try {
        // Unlike whole_int64, trailing characters are ignored: "2.7" gives 2 and "12abc" gives 12.
        // Only text with no leading number, or one out of range, becomes a null.
        return static_cast<std::int64_t>(std::stoll(text));
      } catch (const std::exception&) {
        return NoValue{};
      }
    default:
      try {
        return std::stod(text);
      } catch (const std::exception&) {
        return NoValue{};
      }
  }
}

inline Frame cast_types(const Frame& frame, const ColumnMapping& mapping) {
  std::vector<Column> columns;
  for (const Column& source : frame.columns()) {
    const auto found = mapping.find(source.name());
    if (found == mapping.end()) {
      columns.push_back(source.clone());
      continue;
    }
    const auto target = target_type(found->second);
    // Checked before any cell is read, so an unknown type name throws even for an empty column. A
    // mapping entry for an absent column is never looked at, nor is its type name.
    if (!target) {
      throw std::invalid_argument("Unknown target dtype for column '" + source.name() +
                                  "': " + found->second);
    }
    Column column(source.name(), *target);
    for (std::uint64_t i = 0; i < source.size(); ++i) {
      if (source.is_null(i)) {
        column.push_null();
      } else {
        column.push_back(cast_value(source.at(i), source.dtype(), *target));
      }
    }
    columns.push_back(std::move(column));
  }
  return Frame(std::move(columns));
}

}  // namespace pelto::plain
