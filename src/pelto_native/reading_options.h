// Reading options as Python gives them, kept beside their checked form so that they pickle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "csv/read_options.h"

namespace pelto::native {

struct OptionValues {
  // Throws std::invalid_argument for bad options (make_read_options).
  OptionValues(std::vector<std::string> null_values, std::optional<std::string> encoding,
               std::optional<std::string> comment, std::int64_t skip_rows, std::string header_names,
               bool auto_delimiter, std::string quotes, std::string ragged_rows,
               std::string encoding_errors);

  std::vector<std::string> null_values;
  std::optional<std::string> encoding;
  std::optional<std::string> comment;
  std::int64_t skip_rows;
  std::string header_names;
  bool auto_delimiter;
  std::string quotes;
  std::string ragged_rows;
  std::string encoding_errors;
  ReadOptions options;
};

}  // namespace pelto::native
