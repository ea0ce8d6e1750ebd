// Record-by-record reading over a growing file buffer.
#include "csv/record_cursor.h"

#include <stdexcept>

#include "csv/csv_errors.h"
#include "io/byte_order_mark.h"

namespace pelto {

RecordCursor::RecordCursor(FileBuffer& buffer, const SpecialBytes& special) : RecordCursor(buffer) {
  if (special.dialect() != Dialect::MODULE) record_bytes_ = special;
}

RecordCursor::RecordCursor(FileBuffer& buffer) : buffer_(buffer) {
  // A file of nothing but the mark is an empty file: it has no record at all, so it reads as
  // an empty frame and scans as an empty schema. A mark and a line end are a blank first line.
  while (buffer_.bytes().size() < kByteOrderMark.size() && buffer_.read_more()) {
  }
  if (buffer_.bytes().starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
}

std::optional<RecordSpan> RecordCursor::next() {
  for (;;) {
    const std::string_view data = buffer_.bytes();
    if (pos_ >= data.size()) {
      if (buffer_.read_more()) continue;
      return std::nullopt;
    }
    const RecordEnd end = find_record_end(data, pos_, record_bytes_);
    // A record that runs into the end of what was read so far may go on in the next block.
    if (!end.terminated && buffer_.read_more()) continue;
    if (end.open_quote) throw CsvInputError(kUnterminatedQuote, end.open_at);
    std::size_t record_end = end.next;
    if (end.terminated && data[record_end - 1] == '\n') --record_end;
    // Where a lone carriage return ends records, one right before the line end belongs to it
    // (it lies outside quotes, as the end does). The module's rule keeps it in the record.
    if (end.terminated && lone_cr_ends_record(record_bytes_.dialect()) && record_end > pos_ &&
        data[record_end - 1] == '\r')
      --record_end;
    const RecordSpan record{pos_, record_end, end.next, end.blank};
    pos_ = end.next;
    return record;
  }
}

}  // namespace pelto
