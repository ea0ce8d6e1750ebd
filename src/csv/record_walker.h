// Finds the end of one CSV record in a byte range and the boundaries of its fields, without
// copying: fields come back as spans over the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pelto {

// How quotes and line ends read. MODULE is _pelto_cpp's rule: a double quote opens a quoted
// section anywhere in a field, only a line feed ends a record and a carriage return outside
// quotes is dropped. The package's reader ends a record at LF, CR LF or a lone CR, and opens a
// quoted section anywhere (QUOTES_ANYWHERE) or only at a field's first byte (FIELD_START), where
// a quote further on is a literal character, as in the files spreadsheets and peers write.
enum class Dialect : std::uint8_t { MODULE, QUOTES_ANYWHERE, FIELD_START };

inline bool lone_cr_ends_record(Dialect dialect) {
  return dialect != Dialect::MODULE;
}

// How a field's text differs from its raw bytes (see field_text.h).
enum class Escape : std::uint8_t {
  NONE,             // the bytes are the text
  SECTIONS,         // quoted sections anywhere, carriage returns outside them dropped
  LEADING_SECTION,  // one quoted section at the start; the bytes after it are kept as they stand
};

// One field as it stands in the input.
struct RawField {
  std::string_view bytes;
  Escape escape;
};

struct RecordEnd {
  std::size_t next;         // where the following record starts
  bool terminated;          // a line end outside quotes ended the record
  bool open_quote;          // the input ended inside a quoted section
  bool blank;               // nothing but line-end bytes; no fields
  std::size_t open_at = 0;  // with open_quote: where the field of the open section starts
};

// The bytes that stop the scan over plain field text, for one delimiter, and the dialect that
// says what they mean.
class SpecialBytes {
 public:
  explicit SpecialBytes(char delimiter, Dialect dialect = Dialect::MODULE)
      : delimiter_(delimiter), dialect_(dialect) {
    special_.fill(false);
    for (const char c : {'"', '\n', '\r', delimiter})
      special_[static_cast<unsigned char>(c)] = true;
  }
  bool operator()(char c) const { return special_[static_cast<unsigned char>(c)]; }
  char delimiter() const { return delimiter_; }
  Dialect dialect() const { return dialect_; }

  // The first special byte in [p, end), or end. Sixteen bytes at a time where they are there.
  const char* find(const char* p, const char* end) const {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    const __m128i delimiter = _mm_set1_epi8(delimiter_);
    while (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hits = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, line_feed)),
          _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage_return), _mm_cmpeq_epi8(bytes, delimiter)));
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    while (p < end && !(*this)(*p)) ++p;
    return p;
  }

 private:
  std::array<bool, 256> special_{};
  char delimiter_;
  Dialect dialect_;
};

// How a field ended and where the input goes on after it.
enum class FieldEnd { DELIMITER, LINE_END, INPUT_END, OPEN_QUOTE };
struct FieldStep {
  RawField field;
  const char* next;  // after the delimiter or the line end; the input end otherwise
  FieldEnd end;
};

// The field that starts at `p`. Outside quotes the tests run in this order: a double quote
// opens a quoted section (with FIELD_START only as the field's first byte; later it is text), a
// line feed ends the record, the delimiter ends the field, a carriage return ends the record
// before a line feed (and, outside MODULE, alone) or is dropped. So a delimiter set to the
// double quote or to the line feed never splits, and one set to the carriage return does.
// Inside quotes two double quotes stand for one and any other double quote closes the section;
// everything else is text.
// Forced inline: it is the inner loop of every walk, and with the main walk built for each text
// store GCC called it out of line, a fifth more time on a file of text.
[[gnu::always_inline]] inline FieldStep walk_field(const char* p, const char* const end,
                                                   const SpecialBytes& special) {
  const char delimiter = special.delimiter();
  const Dialect dialect = special.dialect();
  const char* const field_begin = p;
  Escape escape = Escape::NONE;
  const auto field = [&](const char* stop) {
    return RawField{{field_begin, static_cast<std::size_t>(stop - field_begin)}, escape};
  };
  for (;;) {
    p = special.find(p, end);
    if (p == end) return {field(p), end, FieldEnd::INPUT_END};
    const char c = *p;
    if (c == '"') {
      if (dialect == Dialect::FIELD_START) {
        if (p != field_begin) {
          ++p;  // a quote inside unquoted text, or after the closing one, is text
          continue;
        }
        escape = Escape::LEADING_SECTION;
      } else {
        escape = Escape::SECTIONS;
      }
      ++p;
      for (;;) {
        p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (p == nullptr) return {field(end), end, FieldEnd::OPEN_QUOTE};
        if (p + 1 < end && p[1] == '"') {
          p += 2;
          continue;
        }
        ++p;
        break;
      }
    } else if (c == '\n') {
      return {field(p), p + 1, FieldEnd::LINE_END};
    } else if (c == delimiter) {
      return {field(p), p + 1, FieldEnd::DELIMITER};
    } else if (p + 1 < end && p[1] == '\n') {
      // CR LF: the line end of most files; the CR belongs to no field.
      return {field(p), p + 2, FieldEnd::LINE_END};
    } else if (lone_cr_ends_record(dialect)) {
      return {field(p), p + 1, FieldEnd::LINE_END};  // old spreadsheet exports end lines so
    } else {
      escape = Escape::SECTIONS;  // a carriage return inside the field, dropped from its text
      ++p;
    }
  }
}

// The end of a blank record (nothing but line-end bytes: with MODULE, carriage returns up to a
// line feed or the input end; otherwise one LF, CR LF or lone CR) that starts at `p`, or
// nullptr when the record has fields.
inline const char* blank_record_end(const char* p, const char* const end, Dialect dialect) {
  if (lone_cr_ends_record(dialect)) {
    if (p == end) return end;
    if (*p == '\n') return p + 1;
    if (*p != '\r') return nullptr;
    return p + 1 < end && p[1] == '\n' ? p + 2 : p + 1;
  }
  while (p < end && *p == '\r') ++p;
  if (p == end) return end;
  return *p == '\n' ? p + 1 : nullptr;
}

// Walks the record that starts at `pos` (which must be below data.size()) and calls
// on_field(index, RawField) for each field in order (see walk_field for the rules). A record
// of only line-end bytes is blank, like an empty line.
template <class OnField>
RecordEnd walk_record(std::string_view data, std::size_t pos, const SpecialBytes& special,
                      OnField&& on_field) {
  const char* const base = data.data();
  const char* const end = base + data.size();
  const char* p = base + pos;
  const auto offset = [base](const char* q) { return static_cast<std::size_t>(q - base); };

  if (const char* blank_end = blank_record_end(p, end, special.dialect())) {
    const bool terminated =
        blank_end > p && (blank_end[-1] == '\n' || lone_cr_ends_record(special.dialect()));
    return {offset(blank_end), terminated, false, true};
  }
  for (std::size_t index = 0;; ++index) {
    const FieldStep step = walk_field(p, end, special);
    switch (step.end) {
      case FieldEnd::OPEN_QUOTE:
        return {data.size(), false, true, false, offset(p)};
      case FieldEnd::INPUT_END:
        on_field(index, step.field);
        return {data.size(), false, false, false};
      case FieldEnd::LINE_END:
        on_field(index, step.field);
        return {offset(step.next), true, false, false};
      case FieldEnd::DELIMITER:
        on_field(index, step.field);
        p = step.next;
        break;
    }
  }
}

// The end of the record at `pos` without looking at its fields.
inline RecordEnd find_record_end(std::string_view data, std::size_t pos,
                                 const SpecialBytes& special) {
  return walk_record(data, pos, special, [](std::size_t, const RawField&) {});
}

}  // namespace pelto
