// Quote and carriage-return handling within fields and records.
#include "csv/field_text.h"

namespace pelto {

namespace {

// Appends the text bytes of `raw` to `field`; a delimiter outside quotes calls end_field,
// which takes the field so far. The quote test comes before the delimiter test, and the
// carriage-return test after it.
template <class IsDelimiter, class EndField>
void decode(std::string_view raw, std::string& field, IsDelimiter is_delimiter,
            EndField end_field) {
  bool quoted = false;
  const std::size_t size = raw.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = raw[i];
    if (quoted) {
      if (c != '"') {
        field.push_back(c);
      } else if (i + 1 < size && raw[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (is_delimiter(c)) {
      end_field();
    } else if (c != '\r') {
      field.push_back(c);
    }
  }
}

}  // namespace

namespace {

// Appends the text of the quoted section at raw[i] (just past its opening quote) to `out`;
// returns where the text after its closing quote starts (raw.size() when it never closes).
std::size_t append_section(std::string_view raw, std::size_t i, std::string& out) {
  const std::size_t size = raw.size();
  for (;;) {
    const std::size_t quote = raw.find('"', i);
    if (quote == std::string_view::npos) {
      out.append(raw.substr(i));
      return size;
    }
    out.append(raw.substr(i, quote - i));
    i = quote + 1;
    if (i < size && raw[i] == '"') {
      out.push_back('"');  // a doubled quote stands for one
      ++i;
      continue;
    }
    return i;  // the section closes
  }
}

}  // namespace

void unescape_leading_section(std::string_view raw, std::string& out) {
  out.clear();
  const std::size_t after = append_section(raw, 1, out);
  out.append(raw.substr(after));
}

// decode() without delimiters, taking the text inside quotes in runs up to the next quote.
void unescape_field(std::string_view raw, std::string& out) {
  out.clear();
  const std::size_t size = raw.size();
  std::size_t i = 0;
  while (i < size) {
    const char c = raw[i++];
    if (c == '\r') continue;
    if (c != '"') {
      out.push_back(c);
      continue;
    }
    i = append_section(raw, i, out);
  }
}

std::vector<std::string> split_record(std::string_view record, char delimiter) {
  std::vector<std::string> fields;
  std::string field;
  decode(
      record, field, [delimiter](char c) { return c == delimiter; },
      [&] {
        fields.push_back(std::move(field));
        field.clear();
      });
  fields.push_back(std::move(field));
  return fields;
}

}  // namespace pelto

namespace pelto {

std::vector<std::string> split_record(std::string_view record, const SpecialBytes& special) {
  if (special.dialect() == Dialect::MODULE) return split_record(record, special.delimiter());
  std::vector<std::string> fields;
  std::string scratch;
  if (!record.empty()) {
    walk_record(record, 0, special, [&](std::size_t, const RawField& field) {
      fields.emplace_back(field_text(field, scratch));
    });
  }
  if (fields.empty()) fields.emplace_back();
  return fields;
}

}  // namespace pelto
