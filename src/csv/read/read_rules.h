// What a read does with the records of its input beyond CsvConfig: which field texts are nulls
// and how header names are settled. Input rewriting (decoding, lines left out) happens before
// the records are split and is not the readers' business (prepared_input.h).
#pragma once

#include "csv/read/null_markers.h"
#include "csv/read_options.h"

namespace pelto {

struct ReadRules {
  NullMarkers null_markers{{}};
  HeaderNaming header_names = HeaderNaming::STRICT;
  Dialect dialect = Dialect::MODULE;
  RaggedRows ragged_rows = RaggedRows::TRUNCATE;
  // The input is UTF-8 that nothing checked before: the read checks it as it counts records.
  bool check_utf8 = false;

  static ReadRules of(const ReadOptions& options) {
    return {NullMarkers(options.null_values), options.header_names, options.dialect,
            options.ragged_rows, false};
  }
  // The bytes the walker stops at, with the read's delimiter.
  SpecialBytes special(char delimiter) const { return SpecialBytes(delimiter, dialect); }
};

}  // namespace pelto
