// Preparing input: the first bytes tell compression and encoding; text is then decompressed,
// decoded or checked in pieces into a memory file, and lines are left out in place.
#include "csv/read/prepared_input.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "core/cancellation.h"
#include "csv/csv_errors.h"
#include "csv/delimiter_sniffing.h"
#include "csv/read/input_lines.h"
#include "csv/read/line_filter.h"
#include "csv/read/utf8_fault.h"
#include "io/decompression.h"
#include "io/file_buffer.h"
#include "io/gzip_whole.h"
#include "io/input_error.h"
#include "io/utf8_text.h"

namespace pelto {

namespace {

// Decoding works through pieces of this size, so its output buffer stays small.
constexpr std::size_t kPiece = std::size_t{1} << 20;
// A file is checked on several threads in slices of at least this size.
constexpr std::size_t kSliceBytes = std::size_t{8} << 20;
// The delimiter is chosen from the first records; this many bytes hold far more than it needs.
constexpr std::size_t kSniffedBytes = std::size_t{1} << 20;

// `at`, or the start of the sequence that holds it (at most three bytes back, not before
// `floor`): a cut there splits no character of valid text.
std::size_t sequence_start_before(std::string_view bytes, std::size_t at, std::size_t floor) {
  for (int back = 0; back < 3 && at < bytes.size() && at > floor + 1 &&
                     (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
       ++back)
    --at;
  return at;
}

// Line and column (1-based, in characters) of the byte after `before`: LF, CR LF and a lone CR
// end a line, as a reader counts physical lines.
struct TextPosition {
  std::uint64_t line = 1;
  std::uint64_t column = 1;

  void advance(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool lone_cr = c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
      const bool line_end = c == '\n' || lone_cr;
      if (line_end) {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r') {
        ++column;
      }
    }
  }
};

InputError invalid_utf8_error(const TextPosition& at, unsigned char byte) {
  return InputError(at.line, invalid_utf8_message(at.column, byte));
}

// Where the invalid sequence at `offset` of `text` is.
InputError invalid_at(std::string_view text, std::uint64_t offset, unsigned char byte) {
  TextPosition position;
  position.advance(text.substr(0, offset));
  return invalid_utf8_error(position, byte);
}

// Text in pieces into the memory file: the encoding is settled once the head is there (a mark,
// encoding="auto"), then each piece is decoded, or checked or repaired as UTF-8.
class TextSink {
 public:
  TextSink(const ReadOptions& options, MemoryFile& file) : options_(options), file_(file) {}

  void add(std::string_view bytes) {
    throw_if_cancelled();
    if (!encoding_) {
      head_.append(bytes);
      if (head_.size() < kEncodingHeadBytes) return;
      settle();
      return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) put(bytes.substr(at, kPiece));
  }

  void finish() {
    if (!encoding_) settle();
    if (decoder_) {
      out_.resize(TextDecoder::max_output(0));
      std::size_t written = 0;
      as_input_error([&] { written = decoder_->finish(out_.data()); });
      file_.append({out_.data(), written});
    } else if (options_.replace_invalid) {
      out_.resize(4);
      file_.append({out_.data(), utf8_.finish_repair(out_.data())});
    } else {
      try {
        utf8_.finish_check();
      } catch (const InvalidUtf8& error) {
        throw invalid_in_file(error);
      }
    }
  }

  TextEncoding encoding() const { return encoding_.value_or(TextEncoding::UTF8); }

 private:
  void settle() {
    encoding_ = settled_encoding(head_, options_.encoding);
    if (needs_decoding(*encoding_)) {
      decoder_.emplace(*encoding_, options_.replace_invalid);
      out_.resize(TextDecoder::max_output(kPiece));
    } else if (options_.replace_invalid) {
      out_.resize(Utf8Pieces::max_output(kPiece));
    }
    const std::string head = std::move(head_);
    head_.clear();
    for (std::size_t at = 0; at < head.size(); at += kPiece)
      put(std::string_view(head).substr(at, kPiece));
  }

  void put(std::string_view piece) {
    if (decoder_) {
      file_.append({out_.data(), decoded(piece)});
    } else if (options_.replace_invalid) {
      file_.append({out_.data(), utf8_.repair(piece, out_.data())});
    } else {
      try {
        utf8_.check(piece);
      } catch (const InvalidUtf8& error) {
        file_.append(piece);  // the text before the fault, to find its line
        throw invalid_in_file(error);
      }
      file_.append(piece);
    }
  }

  std::size_t decoded(std::string_view piece) {
    std::size_t written = 0;
    as_input_error([&] { written = decoder_->decode(piece, out_.data()); });
    return written;
  }

  // The decoder's errors are faults of the input, on the line its output had reached.
  template <class Call>
  void as_input_error(Call&& call) {
    try {
      call();
    } catch (const Utf16Error& error) {
      file_.append({out_.data(), error.written});
      FileBuffer text(file_.path());
      text.read_all();
      throw InputError(line_at(text.bytes(), text.bytes().size()), error.what());
    } catch (const std::runtime_error& error) {
      throw InputError(std::nullopt, error.what());
    }
  }

  // The text checked so far is all in the file.
  InputError invalid_in_file(const InvalidUtf8& error) const {
    FileBuffer text(file_.path());
    text.read_all();
    return invalid_at(text.bytes(), error.offset, error.byte);
  }

  const ReadOptions& options_;
  MemoryFile& file_;
  std::string head_;
  std::optional<TextEncoding> encoding_;
  std::optional<TextDecoder> decoder_;
  Utf8Pieces utf8_;
  std::vector<char> out_;
};

// Every byte of `source` to `take`: read in place where the file maps, block by block otherwise
// (pipes), each block's memory handed back once taken.
template <class Take>
void stream_bytes(FileBuffer& source, const MappedFile* mapped, Take&& take) {
  if (mapped != nullptr) {
    mapped->read_checked([&] {
      const std::string_view bytes = mapped->bytes();
      for (std::size_t at = 0; at < bytes.size(); at += kPiece) take(bytes.substr(at, kPiece));
    });
    return;
  }
  std::size_t done = 0;
  for (bool more = true; more;) {
    take(source.bytes().substr(done));
    done = source.bytes().size();
    source.release_before(done);
    more = source.read_more();
  }
  take(source.bytes().substr(done));
}

void decompress_into(FileBuffer& source, const MappedFile* mapped, Compression compression,
                     TextSink& sink) {
  const auto decompressor = Decompressor::make(compression);
  const Decompressor::Output output = [&sink](std::string_view text) { sink.add(text); };
  try {
    stream_bytes(source, mapped,
                 [&](std::string_view piece) { decompressor->decompress(piece, output); });
    decompressor->finish();
  } catch (const InputError&) {
    throw;
  } catch (const std::runtime_error& error) {
    if (!std::string_view(error.what()).starts_with("Corrupt ")) throw;
    throw InputError(std::nullopt, error.what());
  }
}

// The first text of a gzip input, enough to settle its encoding; nullopt for a fault, which
// the stream's own read then names.
std::optional<std::string> gzip_head(const MappedFile& mapped) {
  constexpr std::size_t kHeadPiece = std::size_t{1} << 14;
  std::string head;
  try {
    const auto decompressor = Decompressor::make(Compression::GZIP);
    const std::string_view bytes = mapped.bytes();
    for (std::size_t at = 0; at < bytes.size() && head.size() < kEncodingHeadBytes;
         at += kHeadPiece)
      decompressor->decompress(bytes.substr(at, kHeadPiece),
                               [&head](std::string_view text) { head.append(text); });
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
  return head;
}

// gzip text that maps and is UTF-8 to keep as it is, inflated whole into `file` (unchecked);
// false leaves the input to the stream, and `file` to be thrown away.
bool inflated_whole(const MappedFile& mapped, const ReadOptions& options, MemoryFile& file,
                    TextEncoding& encoding) {
  std::optional<std::string> head;
  mapped.read_checked([&] { head = gzip_head(mapped); });
  if (!head) return false;
  const TextEncoding settled = settled_encoding(*head, options.encoding);
  if (needs_decoding(settled) || options.replace_invalid) return false;
  bool whole = false;
  mapped.read_checked([&] { whole = inflate_gzip_whole(mapped.bytes(), file); });
  if (whole) encoding = settled;
  return whole;
}

// Throws InputError at the first invalid sequence of the memory file's text.
void check_utf8_of(MemoryFile& file) {
  file.rewrite([](char* data, std::size_t size) {
    const std::string_view text(data, size);
    const std::size_t invalid = first_invalid_utf8(text);
    if (invalid < size) throw invalid_at(text, invalid, static_cast<unsigned char>(text[invalid]));
    return size;
  });
}

// A preamble as long as the file leaves no header and no data: a table of nothing would hide it.
void throw_if_all_skipped(std::optional<std::uint64_t> lines, std::uint64_t skip_rows) {
  if (lines) throw InputError(std::nullopt, skipped_every_line(skip_rows, *lines));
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

// The first bytes of the input, enough to tell compression and encoding.
std::string_view head_of(FileBuffer& source, const MappedFile* mapped) {
  if (mapped != nullptr) return mapped->bytes().substr(0, kEncodingHeadBytes);
  while (source.bytes().size() < kEncodingHeadBytes && source.read_more()) {
  }
  return source.bytes();
}

// Where the first invalid sequence of bytes[begin, end) is (bytes.size() when none), piece by
// piece, each cut before a sequence's first byte.
std::size_t first_invalid_between(const MappedFile& mapped, std::size_t begin, std::size_t end) {
  const std::string_view bytes = mapped.bytes();
  for (std::size_t at = begin; at < end;) {
    throw_if_cancelled();
    const std::size_t stop = sequence_start_before(bytes, std::min(end, at + kPiece), at);
    const std::size_t invalid = first_invalid_utf8(bytes.substr(at, stop - at));
    if (at + invalid < stop) return at + invalid;
    at = stop;
  }
  return bytes.size();
}

// Checks a mapped UTF-8 file in place, a large one in a slice per thread; throws InputError at
// the first invalid sequence.
void check_utf8_in_place(const MappedFile& mapped, std::size_t threads) {
  mapped.read_checked([&] {
    const std::string_view bytes = mapped.bytes();
    const std::size_t slices = std::clamp<std::size_t>(bytes.size() / kSliceBytes, 1, threads);
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 1; i < slices; ++i)
      bounds.push_back(sequence_start_before(bytes, bytes.size() / slices * i, bounds.back()));
    bounds.push_back(bytes.size());
    std::vector<std::size_t> found(slices, bytes.size());
    std::vector<std::exception_ptr> failures(slices);
    {
      std::vector<std::jthread> helpers;
      const auto check = [&](std::size_t i) {
        try {
          found[i] = first_invalid_between(mapped, bounds[i], bounds[i + 1]);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      };
      for (std::size_t i = 1; i < slices; ++i) helpers.emplace_back(carrying_stop(check, i));
      check(0);
    }
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
    const std::size_t invalid = *std::min_element(found.begin(), found.end());
    if (invalid < bytes.size())
      throw invalid_at(bytes, invalid, static_cast<unsigned char>(bytes[invalid]));
  });
}

}  // namespace

SpecialBytes PreparedInput::records_of(std::string_view text, const ReadOptions& options,
                                       std::optional<char> delimiter) {
  if (!delimiter && options.comment) {
    // Chosen from the head without its comment lines, found here with quotes opening anywhere:
    // that rule needs no delimiter to tell where records end.
    const std::string_view head = text.substr(0, kSniffedBytes);
    std::string kept_head;
    for (const ByteRange& range : kept_ranges(head, options.skip_rows, options.comment,
                                              SpecialBytes(',', Dialect::QUOTES_ANYWHERE)))
      kept_head.append(head.substr(range.begin, range.end - range.begin));
    chosen_delimiter_ = sniff_delimiter(kept_head, head.size() == text.size());
    delimiter = chosen_delimiter_;
  }
  return SpecialBytes(delimiter.value_or(','), options.dialect);
}

// The kept ranges of `text`, with the map of their offsets back to the text's lines.
std::vector<ByteRange> PreparedInput::kept(std::string_view text, const ReadOptions& options,
                                           std::optional<char> delimiter) {
  std::vector<ByteRange> ranges =
      kept_ranges(text, options.skip_rows, options.comment, records_of(text, options, delimiter));
  left_out_ = LeftOutLines(text, ranges);
  return ranges;
}

PreparedInput::PreparedInput(const std::string& path, const ReadOptions& options,
                             std::size_t threads, std::optional<char> delimiter, Utf8Check utf8)
    : path_(path) {
  FileBuffer source(path);
  const auto mapped = source.map();
  Compression compression = Compression::NONE;
  bool valid_in_place = false;
  if (mapped) {
    mapped->read_checked([&] {
      const std::string_view head = head_of(source, mapped.get());
      compression = compression_of(head);
      if (compression == Compression::NONE) encoding_ = settled_encoding(head, options.encoding);
    });
    valid_in_place = compression == Compression::NONE && !needs_decoding(encoding_);
    if (valid_in_place && options.replace_invalid) {
      mapped->read_checked(
          [&] { valid_in_place = first_invalid_utf8(mapped->bytes()) == mapped->bytes().size(); });
    }
  } else {
    const std::string_view head = head_of(source, nullptr);
    // An empty file maps to nothing; it is read where it is, as before, unless a preamble
    // was to be cut from it.
    if (head.empty() && source.at_end() && is_regular(path)) {
      throw_if_all_skipped(lines_when_all_skipped({}, options.skip_rows), options.skip_rows);
      return;
    }
    compression = compression_of(head);
  }
  if (valid_in_place) {
    // UTF-8 from a file that maps: lines are looked for in place, and a file without any to
    // leave out is read as it is, with no copy, and checked by the read where it may be.
    std::vector<ByteRange> ranges;
    std::optional<std::uint64_t> all_skipped;
    mapped->read_checked([&] {
      all_skipped = lines_when_all_skipped(mapped->bytes(), options.skip_rows);
      ranges = kept(mapped->bytes(), options, delimiter);
    });
    const bool as_it_is = whole(ranges, mapped->bytes().size());
    if (!options.replace_invalid && !(as_it_is && utf8 == Utf8Check::BY_THE_READ))
      check_utf8_in_place(*mapped, std::max<std::size_t>(threads, 1));
    throw_if_all_skipped(all_skipped, options.skip_rows);
    if (as_it_is) {
      left_to_read_ = !options.replace_invalid && utf8 == Utf8Check::BY_THE_READ;
      return;
    }
    file_ = std::make_unique<MemoryFile>();
    mapped->read_checked([&] {
      for (const ByteRange& range : ranges)
        file_->append(mapped->bytes().substr(range.begin, range.end - range.begin));
    });
    path_ = file_->path();
    return;
  }
  file_ = std::make_unique<MemoryFile>();
  const bool lines_to_leave_out = options.skip_rows > 0 || options.comment;
  if (compression == Compression::GZIP && mapped &&
      inflated_whole(*mapped, options, *file_, encoding_)) {
    if (lines_to_leave_out || utf8 == Utf8Check::BEFORE_THE_READ) check_utf8_of(*file_);
    left_to_read_ = !lines_to_leave_out && utf8 == Utf8Check::BY_THE_READ;
  } else {
    if (file_->size() > 0) file_ = std::make_unique<MemoryFile>();  // a part inflated whole
    TextSink sink(options, *file_);
    if (compression != Compression::NONE) {
      decompress_into(source, mapped.get(), compression, sink);
    } else {
      stream_bytes(source, mapped.get(), [&sink](std::string_view piece) { sink.add(piece); });
    }
    sink.finish();
    encoding_ = sink.encoding();
  }
  if (lines_to_leave_out) {
    std::optional<std::uint64_t> all_skipped;
    file_->rewrite([&](char* data, std::size_t size) {
      all_skipped = lines_when_all_skipped({data, size}, options.skip_rows);
      return compact(data, kept({data, size}, options, delimiter));
    });
    throw_if_all_skipped(all_skipped, options.skip_rows);
  }
  path_ = file_->path();
}

bool input_rewritten(const std::string& path, const ReadOptions& options) {
  if (options.rewrites_input() || options.replace_invalid || !is_regular(path)) return true;
  // The head alone decides, read without a mapping: a file that cannot be mapped is held in a
  // memory file byte for byte, so its offsets stay the file's.
  FileBuffer source(path);
  const std::string_view head = head_of(source, nullptr);
  return compression_of(head) != Compression::NONE ||
         needs_decoding(settled_encoding(head, options.encoding));
}

}  // namespace pelto
