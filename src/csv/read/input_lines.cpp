// Line numbers of offsets and of data records.
#include "csv/read/input_lines.h"

#include <algorithm>
#include <cstring>

#include "csv/record_cursor.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// Counts line ends over a text read front to back.
class LineCount {
 public:
  explicit LineCount(std::string_view data) : data_(data) {}

  // The line of the byte at `offset`, which must not be below the last offset asked for.
  std::uint64_t at(std::uint64_t offset) {
    const auto stop = static_cast<std::size_t>(std::min<std::uint64_t>(offset, data_.size()));
    for (; pos_ < stop; ++pos_) {
      const char c = data_[pos_];
      // A carriage return before a line feed is half of one line end.
      if (c == '\n' || (c == '\r' && (pos_ + 1 == data_.size() || data_[pos_ + 1] != '\n')))
        ++line_;
    }
    return line_;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
};

}  // namespace

std::uint64_t line_at(std::string_view data, std::uint64_t offset) {
  return LineCount(data).at(offset);
}

std::uint64_t line_at(const std::string& path, std::uint64_t offset) {
  FileBuffer buffer(path);
  while (buffer.bytes().size() <= offset && buffer.read_more()) {
  }
  return line_at(buffer.bytes(), offset);
}

std::vector<std::uint64_t> lines_of_rows(const std::string& path, const SpecialBytes& special,
                                         bool has_header, const std::vector<std::uint64_t>& rows,
                                         const LeftOutLines& left_out) {
  FileBuffer buffer(path);
  RecordCursor cursor(buffer, special);
  std::vector<std::uint64_t> offsets;
  if (has_header) cursor.next();
  std::uint64_t row = 0;
  for (auto wanted = rows.begin(); wanted != rows.end();) {
    const auto record = cursor.next();
    if (!record) break;
    if (record->blank) continue;
    if (row == *wanted) {
      offsets.push_back(record->begin);
      ++wanted;
    }
    ++row;
  }
  LineCount count(buffer.bytes());
  std::vector<std::uint64_t> lines;
  lines.reserve(offsets.size());
  for (const std::uint64_t offset : offsets)
    lines.push_back(count.at(offset) + left_out.before(offset));
  return lines;
}

std::optional<std::uint64_t> record_offset(const std::string& path, const SpecialBytes& special,
                                           std::uint64_t from, std::uint64_t row) {
  FileBuffer buffer(path);
  RecordCursor cursor(buffer, special);
  cursor.move_to(from);
  for (std::uint64_t seen = 0;;) {
    const auto record = cursor.next();
    if (!record) return std::nullopt;
    if (record->blank) continue;
    if (seen++ == row) return record->begin;
  }
}

}  // namespace pelto
