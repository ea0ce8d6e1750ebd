// Case changes through ICU's UTF-8 case mapping in the root locale, whose full mappings and
// final-sigma rule are those of Python's str methods.
#include "text/unicode_case.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <stdexcept>

#include "text/ascii_text.h"
#include "text/icu_output.h"
#include "text/short_code_point_case.h"

namespace pelto {

namespace {

// Apostrophe and right single quotation mark keep "they're" one word.
bool is_word_character(UChar32 c) {
  if (c == '\'' || c == 0x2019) return true;
  return (U_MASK(u_charType(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool is_ascii_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c ^ 0x20) : c;
}
char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c ^ 0x20) : c;
}

// The case functions of ICU share one signature but for title's non-const map.
int32_t map_case(TextCase text_case, UCaseMap* map, char* dest, int32_t capacity, const char* src,
                 int32_t length, UErrorCode* status) {
  switch (text_case) {
    case TextCase::LOWER:
      return ucasemap_utf8ToLower(map, dest, capacity, src, length, status);
    case TextCase::UPPER:
      return ucasemap_utf8ToUpper(map, dest, capacity, src, length, status);
    case TextCase::FOLD:
      return ucasemap_utf8FoldCase(map, dest, capacity, src, length, status);
    case TextCase::TITLE:
      return ucasemap_utf8ToTitle(map, dest, capacity, src, length, status);
  }
  return 0;
}

}  // namespace

TextCase text_case_named(std::string_view name) {
  if (name == "lower") return TextCase::LOWER;
  if (name == "upper") return TextCase::UPPER;
  if (name == "title") return TextCase::TITLE;
  if (name == "casefold") return TextCase::FOLD;
  throw std::invalid_argument(kTextCaseInvalid);
}

void CaseConverter::CaseMapClose::operator()(UCaseMap* map) const {
  ucasemap_close(map);
}

CaseConverter::CaseConverter(TextCase text_case) : case_(text_case) {
  // Title casing is asked of one word at a time: the whole text given is the word, and its
  // first character is the one title-cased, whatever it is.
  const uint32_t options = text_case == TextCase::TITLE
                               ? U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT
                               : U_FOLD_CASE_DEFAULT;
  UErrorCode status = U_ZERO_ERROR;
  map_.reset(ucasemap_open("", options, &status));
  throw_if_icu_failed(status, "case mapping");
}

CaseConverter::~CaseConverter() = default;
CaseConverter::CaseConverter(CaseConverter&&) noexcept = default;
CaseConverter& CaseConverter::operator=(CaseConverter&&) noexcept = default;

void CaseConverter::append(std::string_view text, std::string& out) const {
  if (!is_ascii(text)) {
    if (case_ == TextCase::TITLE) {
      append_title(text, out);
    } else {
      append_unicode(text, out);
    }
    return;
  }
  if (case_ == TextCase::TITLE) {
    append_ascii_title(text, out);
  } else {
    append_ascii_case(text, ascii_first_letter(), out);
  }
}

unsigned char CaseConverter::ascii_first_letter() const {
  switch (case_) {
    case TextCase::LOWER:
    case TextCase::FOLD:  // for ASCII, folding is lower-casing
      return 'A';
    case TextCase::UPPER:
      return 'a';
    case TextCase::TITLE:
      return 0;
  }
  return 0;
}

void CaseConverter::append_unicode(std::string_view text, std::string& out) const {
  if (append_short_code_point_case(case_, text, out)) return;
  append_icu_output(text, out, [&](char* dest, int32_t capacity, UErrorCode* status) {
    return map_case(case_, map_.get(), dest, capacity, text.data(),
                    static_cast<int32_t>(text.size()), status);
  });
}

void CaseConverter::append_ascii_title(std::string_view text, std::string& out) const {
  bool in_word = false;
  for (const char c : text) {
    const bool word = is_ascii_word_character(c);
    out.push_back(word && !in_word ? ascii_upper(c) : ascii_lower(c));
    in_word = word;
  }
}

// Runs of word characters are title-cased whole by ICU (first character title, rest lower,
// with the final sigma judged within the word); the runs between them lower-cased.
void CaseConverter::append_title(std::string_view text, std::string& out) const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  int32_t run_start = 0;
  bool run_is_word = false;
  const auto flush = [&](int32_t end) {
    if (end == run_start) return;
    const std::string_view run = text.substr(run_start, end - run_start);
    const TextCase run_case = run_is_word ? TextCase::TITLE : TextCase::LOWER;
    append_icu_output(run, out, [&](char* dest, int32_t capacity, UErrorCode* status) {
      return map_case(run_case, map_.get(), dest, capacity, run.data(),
                      static_cast<int32_t>(run.size()), status);
    });
  };
  int32_t i = 0;
  while (i < size) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT_UNSAFE(bytes, i, c);
    const bool word = is_word_character(c);
    if (start == 0 || word != run_is_word) {
      flush(start);
      run_start = start;
      run_is_word = word;
    }
  }
  flush(size);
}

}  // namespace pelto
