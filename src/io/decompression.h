// Compressed input told by its first bytes, whatever its name, and undone as a stream: each
// piece of compressed bytes gives its text to a callback, so neither is held whole.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace pelto {

enum class Compression { NONE, GZIP, ZSTD, BZIP2, XZ };

// The format whose magic number `head` starts with; NONE for anything else.
Compression compression_of(std::string_view head);
const char* compression_name(Compression compression);

class Decompressor {
 public:
  using Output = std::function<void(std::string_view)>;

  // Throws std::invalid_argument for NONE.
  static std::unique_ptr<Decompressor> make(Compression compression);
  virtual ~Decompressor() = default;

  // Undoes the next piece of compressed input; text goes to `output` as it comes. Concatenated
  // streams (gzip members, zstd frames) follow each other. Throws std::runtime_error
  // "Corrupt <format> input: <reason>".
  virtual void decompress(std::string_view piece, const Output& output) = 0;
  // After the last piece; throws std::runtime_error for input that ended inside a stream.
  virtual void finish() = 0;
};

}  // namespace pelto
