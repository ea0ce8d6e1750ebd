// Counting and walking a regular file in runs of whole records.
#include "csv/read/file_chunks.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "csv/csv_errors.h"
#include "csv/read/utf8_fault.h"
#include "csv/record_count.h"
#include "io/utf8_text.h"

namespace pelto {

namespace {

// Small enough to stay in the cache between reading a run and parsing it.
constexpr std::size_t kReadSize = std::size_t{1} << 20;
// Only the last piece of a pass can be shorter than kReadSize, so every earlier add() hands the
// counter whole blocks.
static_assert(kReadSize % RecordCounter::kBlock == 0);
// The line of an invalid byte is looked back over in windows of this size to find its column.
constexpr std::size_t kColumnWindow = std::size_t{1} << 12;

// Each step of a run is checked just after it is counted, while it is in the nearest cache: a
// pass of its own, or a whole run's, would read the bytes from memory again.
constexpr std::size_t kCheckedStep = std::size_t{1} << 14;
static_assert(kCheckedStep % RecordCounter::kBlock == 0);

// A full run of 1 MiB goes through in 64 steps of 16 KiB; only the last step of a short run is
// smaller.
void checked_while_counted(RecordCounter& counter, Utf8Pieces& utf8, std::string_view run) {
  for (std::size_t at = 0; at < run.size(); at += kCheckedStep) {
    const std::string_view step = run.substr(at, kCheckedStep);
    counter.add(step.data(), step.size());
    utf8.check(step);
  }
}

}  // namespace

// The counter measures from start_, so its size is shifted to a file offset. A record longer than
// a run leaves the size unchanged and adds no cut, which keeps the cuts strictly ascending and
// lets that run grow until the record ends.
void FileChunks::note_cut(const RecordCounter& counter) {
  const std::uint64_t cut = start_ + counter.whole_records_size();
  if (cut > (cuts_.empty() ? start_ : cuts_.back())) cuts_.push_back(cut);
}

// Leaves behind cuts_ and mapping_, which walk() depends on; clearing the cuts first lets the
// count be repeated.
std::uint64_t FileChunks::count_records() {
  cuts_.clear();
  mapping_ = file_.map();
  std::uint64_t records = 0;
  try {
    records = mapping_ ? count_mapped_records() : count_read_records();
  } catch (const InvalidUtf8& error) {
    // The checker's offsets start at utf8_from_, not at start_: with a check from 0 and data from
    // 20, a fault at 7 is file offset 7.
    throw invalid_utf8_at(*utf8_from_ + error.offset, error.byte);
  } catch (const CsvInputError& error) {
    // The counter's offsets start at start_, so 30 with data from 20 becomes 50; an error without
    // an offset points at start_.
    throw CsvInputError(error.what(), start_ + error.offset().value_or(0));
  }
  // A part whose end the file no longer reaches was cut from another version of the file.
  if (end_ != kFileEnd && (cuts_.empty() ? start_ : cuts_.back()) < end_)
    throw std::runtime_error(kFileChanged);
  return records;
}

// Goes back window by window, adding up characters until a line start turns up. For offset 5000
// the windows are [904, 5000) and then [0, 904).
CsvInputError FileChunks::invalid_utf8_at(std::uint64_t offset, unsigned char byte) const {
  std::uint64_t characters = 0;
  std::string window;
  for (std::uint64_t end = offset; end > 0;) {
    const std::uint64_t begin = end > kColumnWindow ? end - kColumnWindow : 0;
    window.resize(static_cast<std::size_t>(end - begin));
    // A short read trims the window to the bytes that really arrived.
    window.resize(file_.read_at(begin, window.data(), window.size()));
    const LineColumn found = column_after(window);
    characters += found.characters;
    if (found.line_start_found) break;
    end = begin;
  }
  return CsvInputError(invalid_utf8_message(characters + 1, byte), offset);
}

std::uint64_t FileChunks::count_read_records() {
  RecordCounter counter(records_);
  std::string block(kReadSize, '\0');
  std::optional<Utf8Pieces> utf8;
  if (utf8_from_) {
    utf8.emplace();
    // Bytes ahead of the data are checked but not counted. The same checker then carries on into
    // the data, so its offsets stay continuous.
    for (std::uint64_t at = *utf8_from_; at < start_;) {
      const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, start_ - at));
      const std::size_t size = file_.read_at(at, block.data(), wanted);
      if (size == 0) break;
      utf8->check({block.data(), size});
      at += size;
    }
  }
  std::uint64_t offset = start_;
  while (offset < end_) {
    // The minimum is taken in 64 bits before narrowing, so an end_ of kFileEnd is harmless.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, end_ - offset));
    const std::size_t size = file_.read_at(offset, block.data(), wanted);
    if (size == 0) break;
    if (utf8) {
      checked_while_counted(counter, *utf8, {block.data(), size});
    } else {
      counter.add(block.data(), size);
    }
    offset += size;
    note_cut(counter);
    if (size < wanted) break;
  }
  // Bytes after the last whole record still need a run, such as a final record without a line end.
  if (cuts_.empty() || cuts_.back() < offset) cuts_.push_back(offset);
  // Comes before the counter's finish, so an encoding error takes precedence over one raised
  // there.
  if (utf8) utf8->finish_check();
  return counter.finish();
}

std::uint64_t FileChunks::count_mapped_records() {
  const MappedFile& mapping = *mapping_;
  const std::string_view bytes = mapping.bytes();
  RecordCounter counter(records_);
  // Never below start_: with data from 100 and only 80 bytes mapped, end is 100 and the loop does
  // not run.
  const std::uint64_t end =
      std::max<std::uint64_t>(start_, std::min<std::uint64_t>(end_, bytes.size()));
  std::optional<Utf8Pieces> utf8;
  if (utf8_from_) {
    utf8.emplace();
    const std::uint64_t from = std::min<std::uint64_t>(*utf8_from_, start_);
    const std::uint64_t to = std::min<std::uint64_t>(start_, bytes.size());
    if (from < to) {
      mapping.prepare(from, to);
      utf8->check(bytes.substr(from, to - from));
      mapping.expect_intact();
    }
  }
  for (std::uint64_t offset = start_; offset < end; offset += kReadSize) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, end - offset));
    mapping.prepare(offset, offset + size);
    if (utf8) {
      checked_while_counted(counter, *utf8, bytes.substr(offset, size));
    } else {
      counter.add(bytes.data() + offset, size);
    }
    // Must follow the counting and precede note_cut(), so that no cut rests on bytes the file had
    // lost.
    mapping.expect_intact();
    mapping.release(offset, offset + size);
    note_cut(counter);
  }
  if (cuts_.empty() || cuts_.back() < end) cuts_.push_back(end);
  if (utf8) utf8->finish_check();
  return counter.finish();
}

// Needs count_records() first, since without cuts no region is delivered.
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
    // The buffer only grows, so it may be longer than the run; the region's view is limited to
    // size and holds only until the next read.
    if (run.size() < size) run.resize(size);
    if (file_.read_at(begin, run.data(), size) != size) {
      throw std::runtime_error(kFileChanged);
    }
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
    // The callback reads the mapped bytes itself, so it has to run inside the check.
    mapping.read_checked([&] {
      on_region(DataRegion{mapping.bytes().substr(begin, cut - begin), 0, special});
    });
    mapping.release(begin, cut);
    begin = cut;
  }
}

}  // namespace pelto
