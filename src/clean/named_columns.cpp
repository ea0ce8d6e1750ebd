// Column lookup and the shared wording of per-cell errors.
#include "clean/named_columns.h"

namespace pelto {

namespace {

// The range \t to \r also takes in \n, \v and \f. Bytes of 0x80 and above match nothing whether
// char is signed or not, so multi-byte UTF-8 text is never cut.
bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::vector<std::uint64_t> named_column_positions(const Frame& frame,
                                                  const std::vector<std::string>& names) {
  std::vector<std::uint64_t> positions;
  positions.reserve(names.size());
  for (const auto& name : names) {
    // Tested before the lookup, so that a missing name surfaces as UnknownColumn carrying that
    // name.
    if (!frame.has_column(name)) throw UnknownColumn(name);
    positions.push_back(frame.column_index(name));
  }
  return positions;
}

std::string cell_place(const std::string& column, std::uint64_t row) {
  return "column '" + column + "', row " + std::to_string(row) + ": ";
}

void throw_not_text(const Column& column) {
  throw std::invalid_argument("column '" + column.name() + "' is " + dtype_name(column.dtype()) +
                              ", not text");
}

// The result is a view into the caller's bytes and must not outlive them. For "  " begin reaches
// 2, the second loop stops at once, and the view is empty.
std::string_view trim_ascii_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_ascii_space(text[begin])) ++begin;
  while (end > begin && is_ascii_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
  return trim_ascii_space(text).empty();
}

}  // namespace pelto
