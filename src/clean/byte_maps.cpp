// Byte tables from tolower, toupper and isspace.
#include "clean/byte_maps.h"

#include <cctype>

#include "text/byte_space.h"

namespace pelto {

namespace {

template <class Function>
ByteMap map_of(Function function) {
  ByteMap map{};
  // Counting in int from 0 to 255 stays within the arguments the C character functions accept; a
  // negative char would be undefined behaviour.
  for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(function(c));
  return map;
}

}  // namespace

ByteMap lower_case_map() {
  return map_of([](int c) { return std::tolower(c); });
}
ByteMap upper_case_map() {
  return map_of([](int c) { return std::toupper(c); });
}

ByteSet space_set() {
  ByteSet set{};
  for (int c = 0; c < 256; ++c) set[c] = is_locale_space(static_cast<char>(c));
  return set;
}

std::string mapped_copy(const std::string& text, const ByteMap& map) {
  std::string result(text);
  // Where char is signed, byte 0xE9 is -23; byte_of turns it into index 233.
  for (char& c : result) c = static_cast<char>(map[byte_of(c)]);
  return result;
}

}  // namespace pelto
