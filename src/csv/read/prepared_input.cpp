// Preparing input: decoding in pieces into a memory file, then leaving lines out in place.
#include "csv/read/prepared_input.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "csv/csv_errors.h"
#include "csv/read/line_filter.h"
#include "io/file_buffer.h"
#include "io/text_decoding.h"

namespace pelto {

namespace {

// Decoding works through pieces of this size, so its output buffer stays small.
constexpr std::size_t kPiece = std::size_t{1} << 20;

class DecodingSink {
 public:
  DecodingSink(TextEncoding encoding, MemoryFile& file)
      : decoder_(encoding), file_(file), out_(TextDecoder::max_output(kPiece)) {}

  void add(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      const std::size_t written = decoder_.decode(bytes.substr(at, kPiece), out_.data());
      file_.append({out_.data(), written});
    }
  }
  void finish() const { decoder_.finish(); }

 private:
  TextDecoder decoder_;
  MemoryFile& file_;
  std::vector<char> out_;
};

// The whole input decoded into `file`: read in place where the file maps, block by block
// otherwise (pipes), each block's memory handed back once decoded.
void decode_into(FileBuffer& source, TextEncoding encoding, MemoryFile& file) {
  DecodingSink sink(encoding, file);
  if (const auto mapped = source.map()) {
    mapped->read_checked([&] { sink.add(mapped->bytes()); });
  } else {
    std::size_t done = 0;
    for (bool more = true; more;) {
      more = source.read_more();
      sink.add(source.bytes().substr(done));
      done = source.bytes().size();
      source.release_before(done);
    }
  }
  sink.finish();
}

// A preamble as long as the file leaves no header and no data: a table of nothing would hide it.
void throw_if_all_skipped(std::optional<std::uint64_t> lines, std::uint64_t skip_rows) {
  if (lines) throw CsvLineError(skipped_every_line(skip_rows, *lines), std::nullopt);
}

bool is_regular(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool whole(const std::vector<ByteRange>& ranges, std::size_t size) {
  return ranges.size() == 1 && ranges[0] == ByteRange{0, size};
}

// Moves the kept ranges to the front of `data`; returns their total size.
std::size_t compact(char* data, const std::vector<ByteRange>& ranges) {
  std::size_t kept = 0;
  for (const ByteRange& range : ranges) {
    if (range.begin != kept) std::memmove(data + kept, data + range.begin, range.end - range.begin);
    kept += range.end - range.begin;
  }
  return kept;
}

}  // namespace

PreparedInput::PreparedInput(const std::string& path, const ReadOptions& options) : path_(path) {
  // Choosing the delimiter reads the start of the input once more: a pipe is held first.
  const bool held_for_sniffing = options.auto_delimiter && !is_regular(path);
  if (!options.rewrites_input() && !held_for_sniffing) return;
  FileBuffer source(path);
  if (!needs_decoding(options.encoding)) {
    // UTF-8 from a file that maps: lines are looked for in place, and a file without any to
    // leave out is read as it is, with no copy.
    if (const auto mapped = source.map()) {
      std::vector<ByteRange> ranges;
      std::optional<std::uint64_t> all_skipped;
      mapped->read_checked([&] {
        all_skipped = lines_when_all_skipped(mapped->bytes(), options.skip_rows);
        ranges = kept_ranges(mapped->bytes(), options.skip_rows, options.comment);
      });
      throw_if_all_skipped(all_skipped, options.skip_rows);
      if (whole(ranges, mapped->bytes().size())) return;
      file_ = std::make_unique<MemoryFile>();
      mapped->read_checked([&] {
        for (const ByteRange& range : ranges)
          file_->append(mapped->bytes().substr(range.begin, range.end - range.begin));
      });
      path_ = file_->path();
      return;
    }
  }
  file_ = std::make_unique<MemoryFile>();
  decode_into(source, options.encoding, *file_);
  if (options.skip_rows > 0 || options.comment) {
    std::optional<std::uint64_t> all_skipped;
    file_->rewrite([&](char* data, std::size_t size) {
      all_skipped = lines_when_all_skipped({data, size}, options.skip_rows);
      return compact(data, kept_ranges({data, size}, options.skip_rows, options.comment));
    });
    throw_if_all_skipped(all_skipped, options.skip_rows);
  }
  path_ = file_->path();
}

}  // namespace pelto
