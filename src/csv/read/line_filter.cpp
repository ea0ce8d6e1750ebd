// Preamble and comment lines. Record ends follow the reader's rule: a line feed ends a record
// when the double quotes since the record's start are even in number.
#include "csv/read/line_filter.h"

#include <cstring>

#include "io/byte_order_mark.h"

namespace pelto {

namespace {

// The first `c` in [p, end), or end. An empty input may have no storage at all (p null), which
// memchr must not be given.
const char* find(const char* p, const char* end, char c) {
  if (p == end) return end;
  const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit == nullptr ? end : static_cast<const char*>(hit);
}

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

// Walks records, remembering the next double quote so that text without quotes costs one
// line-feed search per line.
class RecordEnds {
 public:
  RecordEnds(const char* begin, const char* end) : end_(end), next_quote_(find(begin, end, '"')) {}

  // After the record that starts at `p`.
  const char* after_record(const char* p) {
    if (next_quote_ < p) next_quote_ = find(p, end_, '"');  // quotes of skipped lines
    bool quoted = false;
    for (;;) {
      const char* const line_feed = find(p, end_, '\n');
      while (next_quote_ < line_feed) {
        quoted = !quoted;
        next_quote_ = find(next_quote_ + 1, end_, '"');
      }
      if (line_feed == end_) return end_;
      if (!quoted) return line_feed + 1;
      p = line_feed + 1;
    }
  }

 private:
  const char* end_;
  const char* next_quote_;
};

}  // namespace

std::optional<std::uint64_t> lines_when_all_skipped(std::string_view text,
                                                    std::uint64_t skip_rows) {
  const char* const end = text.data() + text.size();
  std::uint64_t skipped = 0;
  if (skip_rows == 0 || after_lines(text.data(), end, skip_rows, skipped) != end) return {};
  return skipped;
}

std::vector<ByteRange> kept_ranges(std::string_view text, std::uint64_t skip_rows,
                                   std::optional<char> comment) {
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
    RecordEnds records(record, end);
    while (record < end) {
      if (*record == *comment) {
        keep(record);
        record = after_line(record, end);
        kept_from = record;
      } else {
        record = records.after_record(record);
      }
    }
  }
  keep(end);
  return ranges;
}

}  // namespace pelto
