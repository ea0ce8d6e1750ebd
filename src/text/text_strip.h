// Stripping text at both ends as Python's str.strip() does: its white space (the Unicode
// spaces, NBSP, line and paragraph separators among them) or the code points given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// Python's white space cut from both ends of valid UTF-8 `text` of up to 64 bytes, in one
// AVX-512 register: only where TextStrip chose it.
std::string_view stripped_python_space(std::string_view text);

class TextStrip {
 public:
  // CHOSEN cuts Python's white space from a text of up to 64 bytes in one AVX-512 register
  // where the CPU has it; PORTABLE always takes the byte loops. Both give the same cuts.
  enum class Version { CHOSEN, PORTABLE };

  // Python's white space: bidirectional class WS, B or S, or general category Zs.
  explicit TextStrip(Version version = Version::CHOSEN);
  // These code points (UTF-8 text; std::invalid_argument when it is not valid).
  explicit TextStrip(std::string_view characters);

  // The part of valid UTF-8 `text` left when the set's code points are cut from both ends.
  std::string_view stripped(std::string_view text) const {
    if (by_vector_ && text.size() <= 64) return stripped_python_space(text);
    return stripped_by_bytes(text);
  }
  void append(std::string_view text, std::string& out) const { out.append(stripped(text)); }
  // Whether a text that begins with byte `first` and ends with byte `last` may be cut: false
  // tells, from two bytes, that stripped() keeps it whole.
  bool may_cut(unsigned char first, unsigned char last) const {
    return (first < 0x80 ? ascii_[first] : first_bytes_[first]) ||
           (last < 0x80 ? ascii_[last] : last_bytes_[last]);
  }

 private:
  bool contains(char32_t c) const;
  std::optional<std::string_view> stripped_by_words(std::string_view text) const;
  std::string_view stripped_by_bytes(std::string_view text) const;
  void index_others();

  std::array<bool, 128> ascii_{};
  std::vector<char32_t> others_;  // sorted
  // The first and last bytes of the UTF-8 of others_: most code points past ASCII are told
  // apart from them by one byte, without decoding.
  std::array<bool, 256> first_bytes_{};
  std::array<bool, 256> last_bytes_{};
  bool by_words_ = false;   // the set's ASCII bytes are Python's white space
  bool by_vector_ = false;  // and the others those the vector cut knows, on a CPU it runs on
};

}  // namespace pelto
