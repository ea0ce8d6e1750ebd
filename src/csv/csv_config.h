// Reading options of the CSV reader: a plain record with public fields and defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelto {

struct CsvConfig {
  char delimiter = ',';
  bool has_header = true;
  std::optional<std::vector<std::string>> usecols;
  std::optional<std::uint64_t> nrows;
  std::string encoding = "utf-8";  // kept for callers; input bytes are never decoded
  bool trim_headers = true;
};

}  // namespace pelto
