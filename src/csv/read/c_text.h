// Runs a C library conversion over a field text, which is not NUL-terminated in the input.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace pelto {

// Calls fn(const char*) with a NUL-terminated copy of `text`. A NUL byte inside the text
// ends what the C functions see, exactly as for std::string::c_str().
template <class Fn>
auto with_c_string(std::string_view text, Fn&& fn) {
  constexpr std::size_t kInline = 128;
  if (text.size() < kInline) {
    std::array<char, kInline> copy;
    std::memcpy(copy.data(), text.data(), text.size());
    copy[text.size()] = '\0';
    return fn(static_cast<const char*>(copy.data()));
  }
  const std::string copy(text);
  return fn(copy.c_str());
}

}  // namespace pelto
