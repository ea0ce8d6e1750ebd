// Reads a file record by record, pulling more blocks from the file only as far as needed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "csv/record_walker.h"
#include "io/file_buffer.h"

namespace pelto {

struct RecordSpan {
  std::size_t begin;  // first byte of the record
  std::size_t end;    // end of its bytes, before the line feed
  std::size_t next;   // where the following record starts
  bool blank;         // empty, or nothing but carriage returns
};

class RecordCursor {
 public:
  // A UTF-8 byte-order mark at the very start of the file is not part of the first record.
  explicit RecordCursor(FileBuffer& buffer);

  // The next record, or nothing at the end of the input. Throws std::runtime_error
  // "Unterminated quoted CSV record" when the input ends inside a quoted section.
  std::optional<RecordSpan> next();

  // Where the next record starts.
  std::size_t position() const { return pos_; }
  // The bytes the records returned so far are spans of.
  std::string_view bytes() const { return buffer_.bytes(); }

 private:
  FileBuffer& buffer_;
  // Record ends do not depend on the delimiter: a quote "delimiter" skips field boundaries.
  const SpecialBytes record_bytes_{'"'};
  std::size_t pos_ = 0;
};

// Walks the fields of a record returned by the cursor.
template <class OnField>
void walk_fields(std::string_view data, const RecordSpan& record, const SpecialBytes& special,
                 OnField&& on_field) {
  if (!record.blank) walk_record(data.substr(0, record.next), record.begin, special, on_field);
}

}  // namespace pelto
