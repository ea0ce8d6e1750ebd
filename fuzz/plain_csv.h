// A plain, literal reading of CSV bytes, rule by rule, for comparison with the reader: records
// are cut from physical lines and re-scanned for their quote state after every line, fields
// are split byte by byte, and every number goes through strtoll/strtod. It keeps the reader's
// two deliberate rules: a byte-order mark at the start of the file never reaches the first
// record, and a record made only of carriage returns is blank.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/cell_value.h"
#include "core/dtype.h"
#include "csv/csv_config.h"

namespace pelto::plain {

// The outcome of a C conversion over the text up to its first NUL byte.
struct CConversion {
  bool consumed_any = false;
  // Also true when the conversion stops at a NUL inside the text, since only the character at the
  // stop is looked at. Trailing white space makes it false.
  bool consumed_all = false;
  bool range_error = false;
};

inline CConversion c_strtoll(const std::string& text, long long& value) {
  const char* begin = text.c_str();
  char* stop = nullptr;
  // strtoll sets errno on a range error but does not clear it on success, so an old ERANGE would
  // otherwise be taken for this call's.
  errno = 0;
  value = std::strtoll(begin, &stop, 10);
  return {stop != begin, stop != begin && *stop == '\0', errno == ERANGE};
}

inline CConversion c_strtod(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* stop = nullptr;
  errno = 0;
  value = std::strtod(begin, &stop);
  return {stop != begin, stop != begin && *stop == '\0', errno == ERANGE};
}

// Changes only A to Z, whatever the locale, so other bytes pass through untouched.
inline std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Tries the narrowest reading first, and the order matters because strtod would also take every
// integer. "12" is INT64; "1e3" stops strtoll at the e and becomes FLOAT64; "12 " is not used up
// by either and is STRING.
inline DType infer_type(const std::string& text) {
  if (text.empty()) return DType::NULL_TYPE;
  const std::string lower = ascii_lower(text);
  if (lower == "true" || lower == "false") return DType::BOOL;
  long long integer = 0;
  const CConversion as_integer = c_strtoll(text, integer);
  // Out of the 64-bit range: typed as a float, so the value is kept.
  if (as_integer.consumed_all && !as_integer.range_error) return DType::INT64;
  double number = 0;
  // A range error is not looked at here, so "1e999" is typed FLOAT64 although parse_value then
  // gives null for it.
  if (c_strtod(text, number).consumed_all) return DType::FLOAT64;
  return DType::STRING;
}

// The null type gives way to any other, integers widen to floats, and every other mix ends as
// STRING, bool with integer included. The result does not depend on the order in which fields are
// combined.
inline DType promote_type(DType a, DType b) {
  if (a == b) return a;
  if (a == DType::NULL_TYPE) return b;
  if (b == DType::NULL_TYPE) return a;
  if ((a == DType::INT64 && b == DType::FLOAT64) || (a == DType::FLOAT64 && b == DType::INT64)) {
    return DType::FLOAT64;
  }
  return DType::STRING;
}

inline CellValue parse_value(const std::string& text, DType type) {
  // Empty text is null for every type, STRING included, so an empty field and a quoted empty field
  // both read as null.
  if (text.empty()) return NoValue{};
  switch (type) {
    case DType::STRING:
      return text;
    case DType::INT64: {
      long long value = 0;
      const CConversion result = c_strtoll(text, value);
      // A numeric prefix is enough here: "12abc" gives 12, though infer_type would call that text
      // STRING.
      if (!result.consumed_any || result.range_error) return NoValue{};
      return static_cast<std::int64_t>(value);
    }
    case DType::FLOAT64: {
      double value = 0;
      const CConversion result = c_strtod(text, value);
      // Only an overflow loses the value; an underflow keeps what strtod gives.
      if (!result.consumed_any || (result.range_error && std::isinf(value))) return NoValue{};
      return value;
    }
    case DType::BOOL:
      // Every non-empty text other than "true" in some letter case gives false, not null.
      return ascii_lower(text) == "true";
    default:
      return NoValue{};
  }
}

// Tells whether the record ends inside quotes, so that the next line belongs to it. The whole
// record is scanned from its start on each call.
inline bool quote_open(const std::string& record) {
  bool open = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i] != '"') continue;
    // Inside quotes a doubled quote is a literal one and leaves the state open. Outside them the
    // first quote opens and the second closes, which also leaves an empty pair closed.
    if (open && i + 1 < record.size() && record[i + 1] == '"') {
      ++i;
      continue;
    }
    open = !open;
  }
  return open;
}

// Splits one record into at least one field; a trailing delimiter adds an empty one. The text
// a,"b,""c""" gives a and b,"c". Quotes may open and close anywhere in a field, and the quote test
// comes before the delimiter test, so a delimiter set to the quote character never splits.
inline std::vector<std::string> parse_line(const std::string& record, char delimiter) {
  if (record.empty()) return {std::string()};
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < record.size() && record[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      fields.push_back(field);
      field.clear();
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped wherever it stands, which also removes the one
      // before a line feed; inside quotes it is kept. If it is the delimiter, it has already split
      // the field.
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

class RecordReader {
 public:
  explicit RecordReader(const std::string& data) {
    std::size_t start = 0;
    // A final line feed adds no extra line: "a\nb\n" gives two lines, while "a\n\n" gives "a" and
    // an empty one.
    while (start < data.size()) {
      const std::size_t line_feed = data.find('\n', start);
      if (line_feed == std::string::npos) {
        lines_.push_back(data.substr(start));
        break;
      }
      lines_.push_back(data.substr(start, line_feed - start));
      start = line_feed + 1;
    }
    if (!lines_.empty() && lines_[0].starts_with("\xEF\xBB\xBF")) lines_[0].erase(0, 3);
    if (data == "\xEF\xBB\xBF") lines_.clear();  // nothing but the mark: an empty file
  }

  // The next record, or nothing at the end of the input.
  std::optional<std::string> read_record() {
    std::string record;
    for (;;) {
      if (next_ == lines_.size()) {
        // A non-empty record here means that the last line left a quote open, because a finished
        // record is returned as soon as its line is added.
        if (!record.empty() && quote_open(record)) {
          throw std::runtime_error("Unterminated quoted CSV record");
        }
        if (record.empty()) return std::nullopt;
        return record;
      }
      // Splitting removed the line feed, so it is put back as part of the quoted field. A record
      // being continued holds at least its opening quote and is never empty here.
      if (!record.empty()) record += '\n';
      record += lines_[next_++];
      // An empty line comes back as an empty record, distinct from the nothing that marks the end,
      // and callers decide whether to skip it.
      if (record.empty() || !quote_open(record)) return record;
    }
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

inline bool is_blank(const std::string& record) {
  return record.find_first_not_of('\r') == std::string::npos;
}

// Runs after any trimming, so the names "a" and " a" clash only when trimming is on. The first bad
// name from the left decides the error.
inline void validate_header(const std::vector<std::string>& names) {
  std::unordered_set<std::string> seen;
  for (const auto& name : names) {
    if (name.empty()) throw std::runtime_error("CSV header contains an empty column name");
    if (!seen.insert(name).second) throw std::runtime_error("Duplicate column name: " + name);
  }
}

inline std::string trimmed(const std::string& text) {
  const char* const space = " \t\n\v\f\r";
  const std::size_t begin = text.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

struct PlainColumn {
  std::string name;
  DType type;
  std::vector<CellValue> cells;
};

struct PlainTable {
  // Also filled for columns that usecols leaves out, so a caller can learn the names from a read
  // without a selection.
  std::vector<std::string> names;  // every column of the file, before the selection
  std::vector<PlainColumn> columns;
};

inline PlainTable read(const std::string& data, const CsvConfig& config) {
  RecordReader reader(data);
  PlainTable table;
  if (config.has_header) {
    // An empty file leaves the names empty without an error. A blank first line is not skipped: it
    // gives one empty name, which validate_header refuses.
    if (const auto record = reader.read_record()) {
      table.names = parse_line(*record, config.delimiter);
      if (config.trim_headers) {
        for (auto& name : table.names) name = trimmed(name);
      }
      validate_header(table.names);
    }
  }
  std::vector<std::vector<std::string>> rows;
  for (;;) {
    // Read before the limit is tested, so an unterminated quote in the record just past nrows
    // still throws, even with nrows at 0.
    const auto record = reader.read_record();
    if (!record) break;
    if (config.nrows && rows.size() >= *config.nrows) break;
    // Blank records are skipped after the limit test and never added, so they do not count towards
    // nrows.
    if (is_blank(*record)) continue;
    rows.push_back(parse_line(*record, config.delimiter));
  }
  if (!config.has_header && !rows.empty()) {
    // The first kept row fixes the number of columns; extra fields in longer rows are ignored.
    for (std::size_t i = 0; i < rows[0].size(); ++i)
      table.names.push_back("col_" + std::to_string(i));
    validate_header(table.names);
  }
  std::vector<std::size_t> selection;
  // The result follows the order of usecols and repeats a column named twice. An empty list
  // selects nothing, unlike an absent one.
  if (config.usecols) {
    for (const auto& wanted : *config.usecols) {
      std::size_t p = 0;
      while (p < table.names.size() && table.names[p] != wanted) ++p;
      if (p == table.names.size()) throw std::runtime_error("Column not found: " + wanted);
      selection.push_back(p);
    }
  } else {
    for (std::size_t p = 0; p < table.names.size(); ++p) selection.push_back(p);
  }
  // Indexed by position in the file, not in the selection. Columns outside the selection keep the
  // null type, as their fields are never examined.
  std::vector<DType> types(table.names.size(), DType::NULL_TYPE);
  for (const auto& row : rows) {
    for (const std::size_t p : selection) {
      // A row too short to reach the column has no say in its type.
      if (row.size() > p) types[p] = promote_type(types[p], infer_type(row[p]));
    }
  }
  for (DType& type : types) {
    // A column with no non-empty field has nothing to infer from and becomes STRING.
    if (type == DType::NULL_TYPE) type = DType::STRING;
  }
  // A second pass is needed because a late field can change the type: after 1 and 0.5 the first
  // cell must be parsed as a float too.
  for (const std::size_t p : selection) {
    PlainColumn column{table.names[p], types[p], {}};
    for (const auto& row : rows) {
      column.cells.push_back(row.size() > p ? parse_value(row[p], types[p]) : CellValue{});
    }
    table.columns.push_back(std::move(column));
  }
  return table;
}

// Names and type names from the first record and at most 100 non-blank records after it.
inline std::vector<std::pair<std::string, std::string>> scan_schema(const std::string& data,
                                                                    const CsvConfig& config) {
  RecordReader reader(data);
  std::vector<std::string> names;
  if (const auto record = reader.read_record()) {
    names = parse_line(*record, config.delimiter);
    if (config.trim_headers) {
      for (auto& name : names) name = trimmed(name);
    }
    validate_header(names);
  }
  std::vector<DType> types(names.size(), DType::NULL_TYPE);
  // Only non-blank records count towards the 100. A column of integers whose 101st value is "x" is
  // therefore reported as an integer column here, while read makes it STRING.
  for (int sampled = 0; sampled < 100;) {
    const auto record = reader.read_record();
    if (!record) break;
    if (is_blank(*record)) continue;
    const auto fields = parse_line(*record, config.delimiter);
    // Stops at the shorter of the two, so missing fields leave a type unchanged and extra ones are
    // ignored.
    for (std::size_t j = 0; j < names.size() && j < fields.size(); ++j) {
      types[j] = promote_type(types[j], infer_type(fields[j]));
    }
    ++sampled;
  }
  std::vector<std::pair<std::string, std::string>> schema;
  for (std::size_t j = 0; j < names.size(); ++j) {
    schema.emplace_back(names[j],
                        dtype_name(types[j] == DType::NULL_TYPE ? DType::STRING : types[j]));
  }
  return schema;
}

}  // namespace pelto::plain
