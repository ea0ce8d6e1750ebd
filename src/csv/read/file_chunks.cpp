// Counting and walking a regular file in runs of whole records.
#include "csv/read/file_chunks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "csv/csv_errors.h"
#include "csv/record_count.h"

namespace pelto {

namespace {

// Small enough to stay in the cache between reading a run and parsing it.
constexpr std::size_t kReadSize = std::size_t{1} << 20;
// Each full read then hands RecordCounter a whole number of its blocks; just the last, shorter
// read may end inside one.
static_assert(kReadSize % RecordCounter::kBlock == 0);

}  // namespace

void FileChunks::note_cut(const RecordCounter& counter) {
  // The counter measures from start_, not from the file's first byte.
  const std::uint64_t cut = start_ + counter.whole_records_size();
  // A record longer than one read leaves the cut where it was, so it is not noted again and cuts_
  // stays strictly ascending. With start_ 100 and a first record of 3 MiB, the first two reads
  // note nothing.
  if (cut > (cuts_.empty() ? start_ : cuts_.back())) cuts_.push_back(cut);
}

std::uint64_t FileChunks::count_records() {
  cuts_.clear();
  // walk() follows this choice too: a null mapping sends both passes through read_at.
  mapping_ = file_.map();
  std::uint64_t records = 0;
  try {
    records = mapping_ ? count_mapped_records() : count_read_records();
  } catch (const CsvInputError& error) {
    // An offset of 40 in a part that starts at 1000 is reported as 1040; an error without an
    // offset points at start_.
    throw CsvInputError(error.what(), start_ + error.offset().value_or(0));
  }
  // A part whose end the file no longer reaches was cut from another version of the file.
  if (end_ != kFileEnd && (cuts_.empty() ? start_ : cuts_.back()) < end_)
    throw std::runtime_error(kFileChanged);
  return records;
}

std::uint64_t FileChunks::count_read_records() {
  RecordCounter counter(records_);
  std::string block(kReadSize, '\0');
  std::uint64_t offset = start_;
  while (offset < end_) {
    // The minimum is taken in 64 bits before narrowing, as end_ may be kFileEnd.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, end_ - offset));
    const std::size_t size = file_.read_at(offset, block.data(), wanted);
    if (size == 0) break;
    counter.add(block.data(), size);
    offset += size;
    note_cut(counter);
    if (size < wanted) break;
  }
  // A last record without a line end still needs a run. If nothing was read, start_ itself becomes
  // the one cut, which gives an empty run that walk_read skips.
  if (cuts_.empty() || cuts_.back() < offset) cuts_.push_back(offset);
  return counter.finish();
}

std::uint64_t FileChunks::count_mapped_records() {
  const MappedFile& mapping = *mapping_;
  const std::string_view bytes = mapping.bytes();
  RecordCounter counter(records_);
  // Clamped to start_ from below: with start_ 500 and a mapping of 300 bytes the loop does not run
  // and the single cut is 500.
  const std::uint64_t end =
      std::max<std::uint64_t>(start_, std::min<std::uint64_t>(end_, bytes.size()));
  for (std::uint64_t offset = start_; offset < end; offset += kReadSize) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, end - offset));
    mapping.prepare(offset, offset + size);
    counter.add(bytes.data() + offset, size);
    // Checked before the cut is noted, so bytes counted while the file was being cut short add no
    // run.
    mapping.expect_intact();
    mapping.release(offset, offset + size);
    note_cut(counter);
  }
  if (cuts_.empty() || cuts_.back() < end) cuts_.push_back(end);
  return counter.finish();
}

void FileChunks::walk(const SpecialBytes& special,
                      const std::function<void(const DataRegion&)>& on_region) const {
  if (mapping_) {
    walk_mapped(special, on_region);
  } else {
    walk_read(special, on_region);
  }
}

void FileChunks::walk_read(const SpecialBytes& special,
                           const std::function<void(const DataRegion&)>& on_region) const {
  std::string run;
  std::uint64_t begin = start_;
  for (const std::uint64_t cut : cuts_) {
    const auto size = static_cast<std::size_t>(cut - begin);
    if (size == 0) continue;
    // The buffer just grows; the view below is limited to size, so bytes left from a longer run
    // stay out of sight.
    if (run.size() < size) run.resize(size);
    if (file_.read_at(begin, run.data(), size) != size) {
      throw std::runtime_error(kFileChanged);
    }
    // The next run overwrites these bytes, so on_region must not keep views into them.
    on_region(DataRegion{std::string_view(run.data(), size), 0, special});
    begin = cut;
  }
}

void FileChunks::walk_mapped(const SpecialBytes& special,
                             const std::function<void(const DataRegion&)>& on_region) const {
  const MappedFile& mapping = *mapping_;
  std::uint64_t begin = start_;
  for (const std::uint64_t cut : cuts_) {
    if (cut == begin) continue;
    mapping.prepare(begin, cut);
    // The callback runs inside the check because it is what touches the mapped pages.
    mapping.read_checked([&] {
      on_region(DataRegion{mapping.bytes().substr(begin, cut - begin), 0, special});
    });
    mapping.release(begin, cut);
    begin = cut;
  }
}

}  // namespace pelto
