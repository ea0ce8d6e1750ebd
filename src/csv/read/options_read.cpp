// Reads with options.
#include "csv/read/options_read.h"

#include "csv/delimiter_sniffing.h"
#include "csv/parallel/threaded_read.h"
#include "csv/read/frame_read.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

// The choice looks at the first records only; this many bytes hold far more than it needs.
constexpr std::size_t kSniffedBytes = std::size_t{1} << 20;

char sniffed_delimiter(const std::string& path) {
  FileBuffer head(path);
  while (head.bytes().size() < kSniffedBytes && head.read_more()) {
  }
  return sniff_delimiter(head.bytes(), head.at_end());
}

}  // namespace

CsvConfig OptionsRead::checked(CsvConfig config, const ReadOptions& options) {
  if (!options.auto_delimiter) check_against_delimiter(options, config.delimiter);
  return config;
}

OptionsRead::OptionsRead(const std::string& path, CsvConfig config, const ReadOptions& options,
                         std::size_t threads)
    : config_(checked(std::move(config), options)),
      input_(path, options, threads),
      rules_(ReadRules::of(options)) {
  if (options.auto_delimiter) {
    config_.delimiter = sniffed_delimiter(input_.path());
    check_against_delimiter(options, config_.delimiter);
  }
}

Frame read_with_options(const std::string& path, const CsvConfig& config,
                        const ReadOptions& options, std::size_t parts, std::size_t threads) {
  const OptionsRead read(path, config, options, threads);
  return read_in_parts(read.path(), read.config(), parts, threads, read.rules());
}

OptionsSchema scan_with_options(const std::string& path, const CsvConfig& config,
                                const ReadOptions& options) {
  const OptionsRead read(path, config, options);
  return {scan_columns(read.path(), read.config(), read.rules(), true), read.config().delimiter,
          read.encoding()};
}

}  // namespace pelto
