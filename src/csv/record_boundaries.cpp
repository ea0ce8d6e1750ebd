// Cut points of a file for parallel reads: exact record starts, found by the record counter,
// and guessed line starts, found by reading a little at each target.
#include "csv/record_boundaries.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "csv/record_count.h"
#include "io/file_buffer.h"

namespace pelto {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;
static_assert(kReadBlock % RecordCounter::kBlock == 0);

// The size of the regular file at `path`, or nothing for anything else.
std::optional<std::uint64_t> regular_size(const std::string& path) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

void check_blocksize(std::uint64_t blocksize) {
  if (blocksize == 0) throw std::invalid_argument("blocksize must be positive");
}

}  // namespace

std::vector<std::uint64_t> record_starts_near(const std::string& path, std::uint64_t start,
                                              std::uint64_t blocksize,
                                              const SpecialBytes& records) {
  check_blocksize(blocksize);
  const FileBuffer file(path);  // opens, or throws the reader's own message
  return record_starts_near(file, start, blocksize, records);
}

std::vector<std::uint64_t> record_starts_near(const FileBuffer& file, std::uint64_t start,
                                              std::uint64_t blocksize,
                                              const SpecialBytes& records) {
  check_blocksize(blocksize);
  const auto size = regular_size(file.path());
  if (!size) return {};  // not a regular file: nothing to cut
  RecordCounter counter(records);
  counter.find_cuts(blocksize);
  std::vector<char> block(kReadBlock);
  for (std::uint64_t pos = start; pos < *size && start + counter.next_target() < *size;) {
    const std::size_t got = file.read_at(pos, block.data(), kReadBlock);
    if (got == 0) break;  // the file shrank: no more cuts to make
    counter.add(block.data(), got);
    pos += got;
  }
  std::vector<std::uint64_t> cuts;
  for (const std::uint64_t cut : counter.cuts())
    if (start + cut < *size) cuts.push_back(start + cut);
  return cuts;
}

namespace {

// The first line end in [p, end) and the start of the line after it, or nothing. A carriage
// return in the block's last byte may be the first half of CR LF: nothing is decided then.
std::optional<std::size_t> next_line_start(const char* p, std::size_t size, Dialect dialect) {
  for (std::size_t i = 0; i < size; ++i) {
    if (p[i] == '\n') return i + 1;
    if (p[i] == '\r' && lone_cr_ends_record(dialect)) {
      if (i + 1 == size) return std::nullopt;
      return p[i + 1] == '\n' ? i + 2 : i + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint64_t> line_starts_near(const FileBuffer& file, std::uint64_t start,
                                            std::uint64_t blocksize, Dialect dialect) {
  check_blocksize(blocksize);
  const auto size = regular_size(file.path());
  if (!size) return {};
  std::vector<std::uint64_t> cuts;
  std::string block(std::size_t{1} << 16, '\0');
  for (std::uint64_t target = start + blocksize; target < *size; target += blocksize) {
    std::uint64_t from = std::max(target - 1, cuts.empty() ? start : cuts.back());
    for (;;) {
      const std::size_t got = file.read_at(from, block.data(), block.size());
      if (got == 0) return cuts;
      const auto line_start = next_line_start(block.data(), got, dialect);
      if (!line_start) {
        // Past a carriage return in the last byte its line end is looked at again.
        from += got > 1 && block[got - 1] == '\r' ? got - 1 : got;
        continue;
      }
      const std::uint64_t cut = from + *line_start;
      if (cut < *size && (cuts.empty() || cut > cuts.back())) cuts.push_back(cut);
      break;
    }
  }
  return cuts;
}

}  // namespace pelto
