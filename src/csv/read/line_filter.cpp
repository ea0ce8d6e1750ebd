// Preamble and comment lines, and the map back to the lines of the text they were cut from.
#include "csv/read/line_filter.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order_mark.h"

namespace pelto {

namespace {

// After the line that holds `p`: past its line end (LF, CR LF or a lone CR), or the end.
const char* after_line(const char* p, const char* end) {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  if (p == end) return end;
  if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
  return p + 1;
}

// Past the first `lines` lines after the byte-order mark, if any; `skipped` counts them.
const char* after_lines(const char* base, const char* end, std::uint64_t lines,
                        std::uint64_t& skipped) {
  const bool marked =
      std::string_view(base, static_cast<std::size_t>(end - base)).starts_with(kByteOrderMark);
  const char* p = marked ? base + kByteOrderMark.size() : base;
  for (skipped = 0; skipped < lines && p < end; ++skipped) p = after_line(p, end);
  return p;
}

}  // namespace

std::optional<std::uint64_t> lines_when_all_skipped(std::string_view text,
                                                    std::uint64_t skip_rows) {
  const char* const end = text.data() + text.size();
  std::uint64_t skipped = 0;
  if (skip_rows == 0 || after_lines(text.data(), end, skip_rows, skipped) != end) return {};
  return skipped;
}

std::vector<ByteRange> kept_ranges(std::string_view text, std::uint64_t skip_rows,
                                   std::optional<char> comment, const SpecialBytes& records) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  std::uint64_t skipped = 0;
  const char* record = after_lines(base, end, skip_rows, skipped);
  const char* kept_from = skip_rows > 0 ? record : base;

  std::vector<ByteRange> ranges;
  const auto keep = [&](const char* until) {
    if (until > kept_from)
      ranges.push_back(
          {static_cast<std::size_t>(kept_from - base), static_cast<std::size_t>(until - base)});
  };
  if (comment) {
    while (record < end) {
      if (*record == *comment) {
        keep(record);
        record = after_line(record, end);
        kept_from = record;
      } else {
        record =
            base + find_record_end(text, static_cast<std::size_t>(record - base), records).next;
      }
    }
  }
  keep(end);
  return ranges;
}

LeftOutLines::LeftOutLines(std::string_view text, const std::vector<ByteRange>& kept) {
  const char* const base = text.data();
  std::uint64_t kept_bytes = 0;
  std::uint64_t lines = 0;
  std::size_t cut_from = 0;
  for (const ByteRange& range : kept) {
    // What lies between kept ranges is whole lines (and perhaps a byte-order mark).
    for (const char* p = base + cut_from; p < base + range.begin; ++lines)
      p = after_line(p, base + range.begin);
    if (lines > 0) shifts_.push_back({kept_bytes, lines});
    kept_bytes += range.end - range.begin;
    cut_from = range.end;
  }
}

std::uint64_t LeftOutLines::before(std::uint64_t offset) const {
  const auto after = std::upper_bound(shifts_.begin(), shifts_.end(), offset,
                                      [](std::uint64_t at, const Shift& s) { return at < s.from; });
  return after == shifts_.begin() ? 0 : std::prev(after)->lines;
}

}  // namespace pelto
