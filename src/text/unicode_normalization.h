// Unicode normalization forms NFC, NFD, NFKC and NFKD, as Python's unicodedata.normalize,
// with ICU's data.
#pragma once

#include <string>
#include <string_view>

namespace pelto {

inline constexpr const char* kNormalFormInvalid = "form must be 'NFC', 'NFD', 'NFKC' or 'NFKD'";

class UnicodeNormalization {
 public:
  // std::invalid_argument kNormalFormInvalid for another form name.
  explicit UnicodeNormalization(std::string_view form);

  // Whether valid UTF-8 `text` is already in the form (ASCII always is).
  bool is_normalized(std::string_view text) const;
  void append(std::string_view text, std::string& out) const;

 private:
  const void* normalizer_;  // an icu::Normalizer2, owned by ICU
};

}  // namespace pelto
