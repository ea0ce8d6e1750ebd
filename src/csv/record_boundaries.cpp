// Record starts near block offsets, found with the reader's quote rules.
//
// Whether a line feed ends a record depends on whether a quoted section is open there, and
// that depends on every byte before it. Under the reader's rules the quote state at any
// point is the parity of the double quotes since the start of the record (an opening quote,
// a closing quote and each byte of a doubled quote all flip it), and a record ends only at a
// line feed with even parity. So the state at a target offset is the parity of all quotes
// from `start`, a known record start: one pass counts quotes up to each target (a
// vectorisable count, no per-byte branching) and then looks for the first line feed with
// even parity. Each cut found is itself a known start, so the count restarts from it.
#include "csv/record_boundaries.h"

#include <filesystem>
#include <stdexcept>

#include "csv/file_buffer.h"

namespace pelto {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// 1 when [begin, end) holds an odd number of double quotes.
unsigned quote_parity(const char* begin, const char* end) {
  std::size_t count = 0;
  for (const char* p = begin; p < end; ++p) count += static_cast<std::size_t>(*p == '"');
  return static_cast<unsigned>(count & 1U);
}

}  // namespace

std::vector<std::uint64_t> record_starts_near(const std::string& path, std::uint64_t start,
                                              std::uint64_t blocksize) {
  if (blocksize == 0) throw std::invalid_argument("blocksize must be positive");
  const FileBuffer file(path);  // opens, or throws the reader's own message
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return {};  // not a regular file: nothing to cut
  std::vector<std::uint64_t> cuts;
  std::vector<char> block(kReadBlock);

  std::uint64_t target = start + blocksize;
  std::uint64_t pos = start;  // bytes before `pos` are accounted for in `parity`
  unsigned parity = 0;
  while (target < size && pos < size) {
    const std::size_t got = file.read_at(pos, block.data(), kReadBlock);
    if (got == 0) break;  // the file shrank: no more cuts to make
    const char* const begin = block.data();
    const char* const end = begin + got;
    const char* p = begin;
    while (p < end && target < size) {
      // The byte before the target decides whether the target itself starts a record.
      const std::uint64_t look_from = target - 1;
      if (pos + static_cast<std::uint64_t>(p - begin) < look_from) {
        const std::uint64_t skip = look_from - (pos + static_cast<std::uint64_t>(p - begin));
        const char* const stop = skip < static_cast<std::uint64_t>(end - p) ? p + skip : end;
        parity ^= quote_parity(p, stop);
        p = stop;
        continue;
      }
      const char c = *p++;
      if (c == '"') {
        parity ^= 1U;
      } else if (c == '\n' && parity == 0) {
        const std::uint64_t cut = pos + static_cast<std::uint64_t>(p - begin);
        if (cut < size) cuts.push_back(cut);
        while (target <= cut) target += blocksize;
      }
    }
    pos += got;
  }
  return cuts;
}

}  // namespace pelto
