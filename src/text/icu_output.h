// Calling ICU's functions that write UTF-8 into a caller's buffer: room for the usual result,
// a second call at the size ICU asks for when it is longer, and failures as exceptions.
#pragma once

#include <unicode/utypes.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelto {

inline void throw_if_icu_failed(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) {
    throw std::runtime_error(std::string(what) + " failed: " + u_errorName(status));
  }
}

// Appends what write(dest, capacity, &status) writes for `text`; write returns the length of
// its whole result, as ICU's functions do.
template <class Write>
void append_icu_output(std::string_view text, std::string& out, const Write& write) {
  const std::size_t start = out.size();
  // Case changes rarely grow a text by more than half; a larger result is written again.
  std::size_t room = text.size() + text.size() / 2 + 8;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + room);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = write(out.data() + start, static_cast<int32_t>(room), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      room = static_cast<std::size_t>(length);
      continue;
    }
    throw_if_icu_failed(status, "text conversion");
    out.resize(start + static_cast<std::size_t>(length));
    return;
  }
  throw std::runtime_error("text conversion failed: its result kept growing");
}

}  // namespace pelto
