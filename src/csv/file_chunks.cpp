// Counting and walking a regular file in runs of whole records.
#include "csv/file_chunks.h"

#include <stdexcept>
#include <string>

#include "csv/csv_errors.h"
#include "csv/record_count.h"

namespace pelto {

namespace {

// Small enough to stay in the cache between reading a run and parsing it.
constexpr std::size_t kReadSize = std::size_t{1} << 20;
// Reads before the last fill the block, so the counter gets multiples of kBlock until the final
// piece.
static_assert(kReadSize % RecordCounter::kBlock == 0);

}  // namespace

std::uint64_t FileChunks::count_records() {
  RecordCounter counter;
  std::string block(kReadSize, '\0');
  std::uint64_t offset = start_;
  cuts_.clear();
  for (;;) {
    const std::size_t size = file_.read_at(offset, block.data(), block.size());
    if (size == 0) break;
    counter.add(block.data(), size);
    offset += size;
    const std::uint64_t cut = start_ + counter.whole_records_size();
    // A block in which no record ends adds no cut, so a 3 MiB record gives one run longer than
    // kReadSize instead of being split.
    if (cut > (cuts_.empty() ? start_ : cuts_.back())) cuts_.push_back(cut);
    if (size < block.size()) break;
  }
  // Bytes after the last whole record still need a run. With no data the sole cut equals start_,
  // and walk() skips that empty run.
  if (cuts_.empty() || cuts_.back() < offset) cuts_.push_back(offset);
  return counter.finish();
}

void FileChunks::walk(const SpecialBytes& special,
                      const std::function<void(const DataRegion&)>& on_region) const {
  std::string run;
  std::uint64_t begin = start_;
  for (const std::uint64_t cut : cuts_) {
    const auto size = static_cast<std::size_t>(cut - begin);
    if (size == 0) continue;
    // The buffer never shrinks and may hold the tail of a longer run, so the view below stops at
    // size.
    if (run.size() < size) run.resize(size);
    if (file_.read_at(begin, run.data(), size) != size) {
      throw std::runtime_error(kFileChanged);
    }
    on_region(DataRegion{std::string_view(run.data(), size), 0, special});
    begin = cut;
  }
}

}  // namespace pelto
