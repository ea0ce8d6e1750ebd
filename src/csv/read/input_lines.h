// Physical lines of a read's input, for the errors and warnings that name one: a line ends at
// LF, CR LF or a lone CR, inside quoted fields too, as editors number them. Looked up only when
// something is to be reported, so the reads themselves count no lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/read/line_filter.h"
#include "csv/record_walker.h"

namespace pelto {

// The 1-based line of the byte at `offset` of `data` (the line after the last, past its end).
std::uint64_t line_at(std::string_view data, std::uint64_t offset);

// The same for the bytes of the file at `path`.
std::uint64_t line_at(const std::string& path, std::uint64_t offset);

// The lines where the data records at `rows` start: non-blank records counted from 0 after the
// header record (when `has_header`), split by `special`'s rules. `rows` must be ascending;
// a row past the last record gets no line. Lines `left_out` of the text count too.
std::vector<std::uint64_t> lines_of_rows(const std::string& path, const SpecialBytes& special,
                                         bool has_header, const std::vector<std::uint64_t>& rows,
                                         const LeftOutLines& left_out = {});

// The offset of the data record at `row` (non-blank records counted from 0) of the records from
// byte `from` (a record start) of `path`; nothing past the last record.
std::optional<std::uint64_t> record_offset(const std::string& path, const SpecialBytes& special,
                                           std::uint64_t from, std::uint64_t row);

}  // namespace pelto
