// Output compressed by its name's extension (.gz, .zst), as a stream: each buffer of text is
// compressed as it is written.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pelto {

class Compressor {
 public:
  using Output = std::function<void(std::string_view)>;

  // The compressor for a file named `path`; nullptr for a name that asks for plain text.
  static std::unique_ptr<Compressor> for_path(const std::string& path);
  virtual ~Compressor() = default;

  virtual void compress(std::string_view text, const Output& output) = 0;
  // Ends the stream; its last bytes go to `output`.
  virtual void finish(const Output& output) = 0;
};

}  // namespace pelto
