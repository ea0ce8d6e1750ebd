// Lines a read leaves out before it splits records: a report's preamble (the first lines, cut
// at line ends with no quote rules) and comment lines (a line that starts with the comment
// character where a record would start, records found by the reader's own quote rule, skipped
// whole). A line ends at LF, CR LF or a lone CR, as a record does in the package's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "csv/record_walker.h"

namespace pelto {

struct ByteRange {
  std::size_t begin;
  std::size_t end;
  bool operator==(const ByteRange&) const = default;
};

// The number of lines of `text` (counted as kept_ranges counts them) when the first
// `skip_rows` lines take in all of it; nothing when a line remains.
std::optional<std::uint64_t> lines_when_all_skipped(std::string_view text, std::uint64_t skip_rows);

// The ranges of `text` that remain, in order. The first `skip_rows` lines are counted after a
// leading UTF-8 byte-order mark, which goes with them; with no line skipped the mark stays,
// for the reader to treat as it always does. Records end by `records`' rules.
std::vector<ByteRange> kept_ranges(std::string_view text, std::uint64_t skip_rows,
                                   std::optional<char> comment, const SpecialBytes& records);

// The lines left out before each kept range, so that an offset of the kept text maps back to
// the line of the text it was cut from.
class LeftOutLines {
 public:
  LeftOutLines() = default;
  LeftOutLines(std::string_view text, const std::vector<ByteRange>& kept);

  // The lines left out before the byte at `offset` of the kept text.
  std::uint64_t before(std::uint64_t offset) const;

 private:
  struct Shift {
    std::uint64_t from;   // offset in the kept text where a kept range starts
    std::uint64_t lines;  // lines left out before it
  };
  std::vector<Shift> shifts_;
};

}  // namespace pelto
