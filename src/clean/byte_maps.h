// Per-byte tables of the character functions under the current character-type locale,
// built once per call so the hot loops index a table instead of calling the C library.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pelto {

using ByteMap = std::array<unsigned char, 256>;
using ByteSet = std::array<bool, 256>;

ByteMap lower_case_map();
ByteMap upper_case_map();
ByteSet space_set();

inline unsigned char byte_of(char c) {
  return static_cast<unsigned char>(c);
}

// The text with every byte replaced through `map`.
std::string mapped_copy(const std::string& text, const ByteMap& map);

}  // namespace pelto
