// The tables hold, for each code point from U+0080 to U+07FF, the UTF-8 of its full case
// mapping in ICU's root locale (the one Python's str methods follow), or a mark that the text
// must go to ICU whole.
#include "text/short_code_point_case.h"

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/icu_output.h"

namespace pelto {

namespace {

constexpr char32_t kFirst = 0x80;
constexpr char32_t kLast = 0x7FF;
constexpr std::uint8_t kToIcu = 0xFF;
constexpr char32_t kCapitalSigma = 0x3A3;  // final or not, by what follows it

struct Mapping {
  std::uint8_t length = kToIcu;
  char bytes[7] = {};
};

using Table = std::array<Mapping, kLast - kFirst + 1>;

struct CaseMapClose {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

Table read_table(TextCase text_case) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, CaseMapClose> map(
      ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  throw_if_icu_failed(status, "case mapping");
  Table table;
  for (char32_t c = kFirst; c <= kLast; ++c) {
    if (text_case == TextCase::LOWER && c == kCapitalSigma) continue;
    char source[2];
    int32_t length = 0;
    U8_APPEND_UNSAFE(source, length, static_cast<UChar32>(c));
    Mapping& mapping = table[c - kFirst];
    status = U_ZERO_ERROR;
    const auto call = text_case == TextCase::LOWER   ? ucasemap_utf8ToLower
                      : text_case == TextCase::UPPER ? ucasemap_utf8ToUpper
                                                     : ucasemap_utf8FoldCase;
    const int32_t written =
        call(map.get(), mapping.bytes, sizeof mapping.bytes, source, length, &status);
    if (U_SUCCESS(status) && written <= static_cast<int32_t>(sizeof mapping.bytes)) {
      mapping.length = static_cast<std::uint8_t>(written);
    }
  }
  return table;
}

const Table& table_for(TextCase text_case) {
  static const Table lower = read_table(TextCase::LOWER);
  static const Table upper = read_table(TextCase::UPPER);
  static const Table fold = read_table(TextCase::FOLD);
  return text_case == TextCase::UPPER ? upper : text_case == TextCase::FOLD ? fold : lower;
}

}  // namespace

namespace {

// Writes the case of `text` to `to`, which has room for 4 * text.size() bytes (a code point
// of two bytes maps to at most seven), and returns the end; null for a text ICU must take.
char* write_case(const Table& table, unsigned char first_letter, std::string_view text, char* to) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = bytes[i];
    if (byte < 0x80) {
      const bool letter = byte >= first_letter && byte < first_letter + 26;
      *to++ = static_cast<char>(letter ? byte ^ 0x20 : byte);
      ++i;
      continue;
    }
    if (byte >= 0xE0) return nullptr;  // three or four bytes
    const char32_t c = (char32_t{byte} & 0x1F) << 6 | (char32_t{bytes[i + 1]} & 0x3F);
    const Mapping& mapping = table[c - kFirst];
    if (mapping.length == kToIcu) return nullptr;
    std::memcpy(to, mapping.bytes, sizeof mapping.bytes);  // the room holds all seven
    to += mapping.length;
    i += 2;
  }
  return to;
}

// Texts up to this long are written on the stack and appended at their size: a string
// built for each cell then gets one allocation of the size it needs.
constexpr std::size_t kStackText = 64;

}  // namespace

bool append_short_code_point_case(TextCase text_case, std::string_view text, std::string& out) {
  const Table& table = table_for(text_case);
  const unsigned char first_letter = text_case == TextCase::UPPER ? 'a' : 'A';
  if (text.size() <= kStackText) {
    char buffer[4 * kStackText];
    const char* end = write_case(table, first_letter, text, buffer);
    if (end == nullptr) return false;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
  }
  const std::size_t start = out.size();
  out.resize(start + 4 * text.size());
  const char* end = write_case(table, first_letter, text, out.data() + start);
  out.resize(end == nullptr ? start : static_cast<std::size_t>(end - out.data()));
  return end != nullptr;
}

}  // namespace pelto
