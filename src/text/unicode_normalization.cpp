// Normalization through ICU's Normalizer2 instances, straight on UTF-8.
#include "text/unicode_normalization.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <stdexcept>

#include "text/ascii_text.h"
#include "text/icu_output.h"

namespace pelto {

namespace {

// Picks one of ICU's shared normalizers by form name, once, at construction, and then uses it to
// test UTF-8 text or append its normalized form. Both text methods answer ASCII input themselves,
// since all four forms leave ASCII unchanged, and hand other text to ICU. ICU calls do nothing
// when the status passed in already holds a failure, so each use starts from a fresh one and turns
// a failure into an exception.
const icu::Normalizer2* normalizer_for(std::string_view form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = nullptr;
  if (form == "NFC") {
    normalizer = icu::Normalizer2::getNFCInstance(status);
  } else if (form == "NFD") {
    normalizer = icu::Normalizer2::getNFDInstance(status);
  } else if (form == "NFKC") {
    normalizer = icu::Normalizer2::getNFKCInstance(status);
  } else if (form == "NFKD") {
    normalizer = icu::Normalizer2::getNFKDInstance(status);
  } else {
    throw std::invalid_argument(kNormalFormInvalid);
  }
  throw_if_icu_failed(status, "Unicode normalization");
  return normalizer;
}

// The cast is valid because the constructor stores exactly this pointer type in the untyped field.
const icu::Normalizer2& as_normalizer(const void* normalizer) {
  return *static_cast<const icu::Normalizer2*>(normalizer);
}

}  // namespace

UnicodeNormalization::UnicodeNormalization(std::string_view form)
    : normalizer_(normalizer_for(form)) {}

bool UnicodeNormalization::is_normalized(std::string_view text) const {
  if (is_ascii(text)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool normalized =
      as_normalizer(normalizer_)
          .isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                            status);
  throw_if_icu_failed(status, "Unicode normalization");
  return normalized;
}

void UnicodeNormalization::append(std::string_view text, std::string& out) const {
  if (is_ascii(text)) {
    out.append(text);
    return;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&out);
  // The sink appends, so text already in out stays in front of the result; the null argument means
  // that no record of edits is kept.
  as_normalizer(normalizer_)
      .normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                     nullptr, status);
  throw_if_icu_failed(status, "Unicode normalization");
}

}  // namespace pelto
