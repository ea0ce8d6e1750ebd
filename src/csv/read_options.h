// Reading options of the core library beyond CsvConfig, for files as users have them: null
// markers, other encodings, comment lines, a preamble, broken headers, an unknown delimiter.
// Defaults read a file exactly as CsvConfig alone does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/record_walker.h"
#include "io/text_decoding.h"

namespace pelto {

enum class HeaderNaming { STRICT, REPAIR };

// What a read does with a record of more fields than the header: fail, drop the fields beyond
// it (the module's rule), or leave the record out.
enum class RaggedRows { ERROR, TRUNCATE, SKIP };

struct ReadOptions {
  std::vector<std::string> null_values;  // field texts (after quote removal) read as nulls
  EncodingChoice encoding;       // a byte-order mark may override it (settled_encoding)
  bool replace_invalid = false;  // invalid UTF-8 read as U+FFFD rather than an error
  std::optional<char> comment;  // lines starting with it where a record would start
  std::uint64_t skip_rows = 0;  // lines cut before anything else
  HeaderNaming header_names = HeaderNaming::STRICT;
  bool auto_delimiter = false;  // the delimiter is sniffed from the first records
  Dialect dialect = Dialect::MODULE;
  RaggedRows ragged_rows = RaggedRows::TRUNCATE;

  // Whether the bytes the reader splits differ from the file's whatever it holds (a mark,
  // compression and invalid UTF-8 may call for rewriting too: input_rewritten).
  bool rewrites_input() const {
    return (encoding.given && needs_decoding(encoding.encoding)) || comment || skip_rows > 0;
  }
};

// The options from the forms users give them. Throws std::invalid_argument, before any file is
// opened, for an unknown encoding, encoding_errors, header naming, quote rule ("field-start" or
// "anywhere") or ragged_rows ("error", "truncate" or "skip"), a comment that is not one ASCII
// character and a negative skip_rows. The encoding "auto" lets the input's head decide.
ReadOptions make_read_options(std::vector<std::string> null_values,
                              std::optional<std::string_view> encoding,
                              std::optional<std::string_view> comment, std::int64_t skip_rows,
                              std::string_view header_names, bool auto_delimiter,
                              std::string_view quotes = "anywhere",
                              std::string_view ragged_rows = "truncate",
                              std::string_view encoding_errors = "strict");

// Throws std::invalid_argument when the comment character or a null marker is the delimiter,
// which would make every field boundary ambiguous.
void check_against_delimiter(const ReadOptions& options, char delimiter);

}  // namespace pelto
