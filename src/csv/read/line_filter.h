// Lines a read leaves out before it splits records: a report's preamble (the first lines, cut
// at line feeds with no quote rules) and comment lines (a line that starts with the comment
// character where a record would start, never inside a quoted field, skipped whole). A line
// ends at LF, CR LF or a lone CR, as a record does in the package's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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
// for the reader to treat as it always does.
std::vector<ByteRange> kept_ranges(std::string_view text, std::uint64_t skip_rows,
                                   std::optional<char> comment);

}  // namespace pelto
