// The bytes a read splits: UTF-8 text. Input that is compressed, in another encoding, or whose
// invalid UTF-8 is to be replaced, and input with a preamble or comment lines to leave out, is
// rewritten into a memory file that every read path (one thread, several, byte ranges) opens
// by its path as it opens a file on disk (gzip that maps is inflated into it whole). Any other
// file is read where it is, checked to be UTF-8 here or by the read. A pipe is held too, since
// it can be read only once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "csv/read/line_filter.h"
#include "csv/read_options.h"
#include "io/memory_file.h"
#include "io/text_decoding.h"

namespace pelto {

// Who checks that text read in place is UTF-8: this object, before the read, or the read, as
// it counts each run of records while the run is in the cache (see FileChunks).
enum class Utf8Check { BEFORE_THE_READ, BY_THE_READ };

class PreparedInput {
 public:
  // Throws std::runtime_error "Cannot open file: <path>" as the reader does, InputError for
  // invalid UTF-8 (naming its line and column), a byte-order mark that contradicts the given
  // encoding and corrupt compressed input, and the decoder's errors for other bad input. A
  // large file is checked on up to `threads` threads. Comment lines are found by the records'
  // rules with `delimiter`; without one it is chosen from the text's first lines. With
  // Utf8Check::BY_THE_READ a file read as it is may be left for the read to check
  // (utf8_left_to_read()).
  PreparedInput(const std::string& path, const ReadOptions& options, std::size_t threads = 1,
                std::optional<char> delimiter = std::nullopt,
                Utf8Check utf8 = Utf8Check::BEFORE_THE_READ);

  // The path to read: the file's own or the memory file's, valid while this object lives.
  const std::string& path() const { return path_; }
  bool rewritten() const { return file_ != nullptr; }
  // Whether path() is UTF-8 that nothing has checked yet: the read must.
  bool utf8_left_to_read() const { return left_to_read_; }
  // The encoding the text was read in: the given one, a mark's, or encoding="auto"'s choice.
  TextEncoding encoding() const { return encoding_; }
  // The delimiter chosen here, when comment lines needed one before the caller chose it.
  std::optional<char> chosen_delimiter() const { return chosen_delimiter_; }
  // The lines left out of path(): its offsets map back to the file's own lines.
  const LeftOutLines& left_out() const { return left_out_; }

 private:
  // The rules that tell where records start, for finding comment lines in `text`.
  SpecialBytes records_of(std::string_view text, const ReadOptions& options,
                          std::optional<char> delimiter);
  std::vector<ByteRange> kept(std::string_view text, const ReadOptions& options,
                              std::optional<char> delimiter);

  std::unique_ptr<MemoryFile> file_;
  std::optional<char> chosen_delimiter_;
  LeftOutLines left_out_;
  std::string path_;
  TextEncoding encoding_ = TextEncoding::UTF8;
  bool left_to_read_ = false;
};

// Whether reading `path` with the options goes through a memory file, from its first bytes:
// compressed input, a UTF-16 mark, another encoding, lines to leave out, replaced UTF-8. Byte
// ranges of the file itself then mean nothing to a read.
bool input_rewritten(const std::string& path, const ReadOptions& options);

}  // namespace pelto
