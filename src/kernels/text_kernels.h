// The text operations, written once over a view of cells (TextCells) and sinks that take the
// results, so every storage shares them. Each non-null cell of storage that does not hold
// checked text is checked to be UTF-8 first: invalid text is never rewritten or matched, it
// fails the operation at its row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancellation.h"
#include "interop/utf8.h"
#include "kernels/text_cells.h"
#include "table/inline_view_case.h"
#include "text/ascii_text.h"
#include "text/short_code_point_case.h"
#include "text/text_pattern.h"
#include "text/text_replacement.h"
#include "text/text_strip.h"
#include "text/unicode_case.h"

namespace pelto {

// What a kernel writes a column of results into: a new text, a null, the source's cell `row`
// as it is, or a part of that cell's text.
template <class Sink>
concept TextSink = requires(Sink& sink, std::size_t row, std::string_view text) {
  sink.append(text);
  sink.append_null();
  sink.append_same(row, text);
  sink.append_part(row, text);
};

class InvalidUtf8Row : public std::invalid_argument {
 public:
  explicit InvalidUtf8Row(std::uint64_t row)
      : std::invalid_argument("row " + std::to_string(row) + ": text is not valid UTF-8"),
        row_(row) {}
  std::uint64_t row() const { return row_; }

 private:
  std::uint64_t row_;
};

inline std::string_view checked_utf8(std::string_view text, std::size_t row) {
  if (!is_ascii(text) && !is_valid_utf8(text)) throw InvalidUtf8Row(row);
  return text;
}

// The text of non-null cell `row`, checked to be UTF-8 unless the storage holds checked text.
template <TextCells Cells>
std::string_view checked_text(const Cells& cells, std::size_t row) {
  if constexpr (holds_checked_utf8<Cells>()) {
    return cells.text(row);
  } else {
    return checked_utf8(cells.text(row), row);
  }
}

// A sink that stores each text as a std::string lets a rewrite write into it directly.
template <class Sink>
concept StringSink = TextSink<Sink> && requires(Sink& sink) {
  { sink.append_string() } -> std::same_as<std::string&>;
};

// A rewrite that appends its result only for a text it changes, saying whether it did
// (rewrite.append_changed(text, out)), so that no work is repeated to tell.
template <class Rewrite>
concept AppendsChangedText = requires(const Rewrite& rewrite, std::string_view text,
                                      std::string& out) {
  { rewrite.append_changed(text, out) } -> std::same_as<bool>;
};

// Appends the rewrite of `text` to `out`; false when the text stays as it is and nothing was
// appended.
template <class Rewrite>
bool append_rewrite(const Rewrite& rewrite, std::string_view text, std::string& out) {
  if constexpr (AppendsChangedText<Rewrite>) {
    return rewrite.append_changed(text, out);
  } else {
    rewrite.append(text, out);
    return true;
  }
}

// The rewrite of cell `row` into the sink through a scratch text, or the cell itself when it
// stays as it is; returns whether it changed.
template <class Rewrite, TextSink Sink>
bool append_rewritten(const Rewrite& rewrite, std::size_t row, std::string_view text,
                      std::string& scratch, Sink& sink) {
  scratch.clear();
  if (append_rewrite(rewrite, text, scratch) && scratch != text) {
    sink.append(scratch);
    return true;
  }
  sink.append_same(row, text);
  return false;
}

// Calls visit(row, text) with each non-null cell's checked text; nulls go to the sink as
// nulls.
template <TextCells Cells, TextSink Sink, class Visit>
void for_each_text(const Cells& cells, Sink& sink, const Visit& visit) {
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (cells.is_null(row)) {
      sink.append_null();
    } else {
      visit(row, checked_text(cells, row));
    }
  }
}

// Every cell through the rewrite (rewrite.append(text, out)); nulls stay null, a text the
// rewrite leaves as it is goes to the sink as the source's cell. Returns whether any text
// changed, so a caller may keep the source column instead.
template <TextCells Cells, class Rewrite, TextSink Sink>
bool rewrite_texts(const Cells& cells, const Rewrite& rewrite, Sink& sink) {
  std::string scratch;
  bool changed = false;
  for_each_text(cells, sink, [&](std::size_t row, std::string_view text) {
    if constexpr (StringSink<Sink>) {
      std::string& result = sink.append_string();
      if (append_rewrite(rewrite, text, result)) {
        changed = changed || result != text;
      } else {
        result.assign(text);
      }
    } else {
      changed = append_rewritten(rewrite, row, text, scratch, sink) || changed;
    }
  });
  return changed;
}

// A sink that gives room for a text of unknown size in its own storage (room(bytes)) and then
// takes the text written there (append_room(size)), so a rewrite writes no scratch text.
template <class Sink>
concept RoomSink = TextSink<Sink> && requires(Sink& sink, std::size_t size) {
  { sink.room(size) } -> std::same_as<char*>;
  sink.append_room(size);
};

// Texts up to this long are written straight into a RoomSink's room, four bytes for each.
inline constexpr std::size_t kLongestRoomText = std::size_t{1} << 20;

enum class CaseWritten { CHANGED, SAME, NOT_WRITTEN };

// The case of a non-ASCII text written straight into the sink's room. NOT_WRITTEN, with
// nothing appended, for a text that ICU must take.
template <RoomSink Sink>
CaseWritten write_case_into(const CaseConverter& converter, std::string_view text, Sink& sink) {
  if (text.size() > kLongestRoomText) return CaseWritten::NOT_WRITTEN;
  char* to = sink.room(4 * text.size());
  const char* end = write_short_code_point_case(converter.text_case(), text, to);
  if (end == nullptr) return CaseWritten::NOT_WRITTEN;
  const auto size = static_cast<std::size_t>(end - to);
  sink.append_room(size);  // a text that stays as it is too: its bytes are written already
  return std::string_view(to, size) == text ? CaseWritten::SAME : CaseWritten::CHANGED;
}

// A sink of the view layout that takes a short text as its length and 12 zero-padded bytes,
// and says whether its result keeps the source's null mask whatever is written at a null.
template <class Sink>
concept InlineWordSink = TextSink<Sink> &&
    requires(Sink& sink, TwelveBytes words, const TextView* views) {
  sink.append_inline(std::int32_t{0}, words);
  sink.append_views(views, std::size_t{0});
  { sink.keeps_source_nulls() } -> std::same_as<bool>;
};

// change_case_texts over views, into a sink that keeps the source's nulls: ASCII texts of up
// to 12 bytes change as two words with no branch on the null mask or on the result (a null's
// view, whatever it holds, is changed like a text and stays under the null); every other cell
// goes to change_text(row, text), or to the sink as a null.
template <TextCells Cells, InlineWordSink Sink, class ChangeText>
bool change_views_case(const Cells& cells, unsigned char first_letter, Sink& sink,
                       const ChangeText& change_text) {
  const std::span<const TextView> views = cells.column().views();
  std::uint64_t differs = 0;
  // A batch's leading short ASCII texts change together; the rest of it row by row.
  for (std::size_t batch = 0; batch < views.size(); batch += kViewCaseBatch) {
    static_assert(kRowsBetweenChecks % kViewCaseBatch == 0);
    if (batch % kRowsBetweenChecks == 0) throw_if_cancelled();
    const std::size_t end = std::min(views.size(), batch + kViewCaseBatch);
    std::size_t row = batch;
    if (views[batch].length >= 0 && views[batch].is_inline()) {  // a column of long texts skips
      TextView converted[kViewCaseBatch];
      const ViewCaseBatch done =
          convert_inline_views(views.data() + batch, end - batch, first_letter, converted);
      sink.append_views(converted, done.converted);
      differs |= done.changed;
      row += done.converted;
    }
    for (; row < end; ++row) {
      const TextView& view = views[row];
      if (view.length >= 0 && view.is_inline()) {
        const TwelveBytes words = load_twelve(view.body.data());
        if (((words.low | words.high) & byte_words::kHighs) == 0) {
          const TwelveBytes result = {ascii_case_word(words.low, first_letter),
                                      ascii_case_word(words.high, first_letter)};
          differs |= (result.low ^ words.low) | (result.high ^ words.high);
          sink.append_inline(view.length, result);
          continue;
        }
      }
      if (cells.is_null(row)) {
        sink.append_null();
      } else {
        change_text(row, cells.text(row));
      }
    }
  }
  return differs != 0;
}

// Every text in the converter's case. ASCII text of a case that changes it byte by byte is
// converted a word at a time straight into the sink, and kept as it is when it holds no
// letter to change. Returns whether any text changed.
template <TextCells Cells, TextSink Sink>
bool change_case_texts(const Cells& cells, const CaseConverter& converter, Sink& sink) {
  const unsigned char first_letter = converter.ascii_first_letter();
  if (first_letter == 0) return rewrite_texts(cells, converter, sink);
  std::string scratch;
  bool changed = false;
  const ShortTextCaseWriter short_case(converter.text_case());
  const auto change_long_text = [&](std::size_t row, std::string_view text) {
    if constexpr (RoomSink<Sink>) {
      if (text.size() <= kShortCaseText) {
        // One pass writes the case and tells a change, ASCII or not.
        char* to = sink.room(std::max<std::size_t>(4 * text.size(), 8));
        const ShortTextCase written = short_case.write(text, to);
        if (written.end != nullptr) {
          sink.append_room(static_cast<std::size_t>(written.end - to));
          changed = changed || written.changed;
          return;
        }
      }
    }
    const AsciiLetters scan = scan_ascii_letters(text, first_letter);
    if (scan.ascii && !scan.letters) {
      sink.append_same(row, text);
    } else if (scan.ascii) {
      changed = true;
      sink.append_written(text.size(), [&](char* to) {
        convert_ascii_case(text.data(), text.size(), to, first_letter);
      });
    } else {
      if constexpr (RoomSink<Sink>) {
        const CaseWritten written = write_case_into(converter, text, sink);
        if (written != CaseWritten::NOT_WRITTEN) {
          changed = changed || written == CaseWritten::CHANGED;
          return;
        }
      }
      changed = append_rewritten(converter, row, text, scratch, sink) || changed;
    }
  };
  if constexpr (InlineWordSink<Sink> && pads_short_texts<Cells>()) {
    if (sink.keeps_source_nulls()) {
      return change_views_case(cells, first_letter, sink, change_long_text) || changed;
    }
  }
  for_each_text(cells, sink, change_long_text);
  return changed;
}

// Whether `strip` cuts any text: read alone, it lets a caller keep a column that strip leaves
// as it is without building one.
template <TextCells Cells>
bool strips_any(const Cells& cells, const TextStrip& strip) {
  const auto cuts = [&](std::size_t row, std::string_view text) {
    return !cells.is_null(row) && strip.stripped(checked_text(cells, row)).size() != text.size();
  };
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if constexpr (pads_short_texts<Cells>()) {
      // A view's ends told from its own bytes: a null's view may hold anything, so its
      // inline bytes are read within the view and no other byte before the null mask.
      const TextView& view = cells.column().views()[row];
      if (view.length <= 0) continue;
      if (view.is_inline()) {
        const auto first = static_cast<unsigned char>(view.body[0]);
        const auto last = static_cast<unsigned char>(view.body[view.length - 1]);
        if (strip.may_cut(first, last) && cuts(row, cells.text(row))) return true;
        continue;
      }
    }
    if (cells.is_null(row)) continue;
    const std::string_view text = checked_text(cells, row);
    if (!text.empty() && !strip.may_cut(static_cast<unsigned char>(text.front()),
                                        static_cast<unsigned char>(text.back()))) {
      continue;
    }
    if (strip.stripped(text).size() != text.size()) return true;
  }
  return false;
}

// Every text cut at both ends by `strip`; a cut text is a part of its cell, so a sink that can
// keeps it by view. Returns whether any text changed.
template <TextCells Cells, TextSink Sink>
bool strip_texts(const Cells& cells, const TextStrip& strip, Sink& sink) {
  bool changed = false;
  for_each_text(cells, sink, [&](std::size_t row, std::string_view text) {
    const std::string_view kept = strip.stripped(text);
    if (text.size() > kWriteRoom) {
      // A long text kept whole is a part too: no branch on a cut that padding makes random.
      changed = changed || kept.size() != text.size();
      sink.append_part(row, kept);
    } else if (kept.size() == text.size()) {
      sink.append_same(row, text);
    } else {
      changed = true;
      sink.append_part(row, kept);
    }
  });
  return changed;
}

// Every match of a pattern replaced, as str.replace (literal) or re.sub (regex) does.
class PatternReplace {
 public:
  PatternReplace(const TextPattern& pattern, const TextReplacement& replacement)
      : pattern_(&pattern), replacement_(&replacement) {}

  // A text without a match is left as it is, searched once.
  bool append_changed(std::string_view text, std::string& out) const {
    if (!pattern_->find(text, 0, groups_)) return false;
    out.reserve(out.size() + text.size());  // one allocation where the text keeps its length
    for_each_match(
        *pattern_, text, kEveryMatch, groups_, [&](std::string_view gap) { out.append(gap); },
        [&](const MatchGroups& groups) { replacement_->append(groups, out); }, kFirstMatchFound);
    return true;
  }

 private:
  const TextPattern* pattern_;
  const TextReplacement* replacement_;
  mutable MatchGroups groups_;  // reused from match to match
};

// The groups of each text's first match, one sink per group from 1; a text without a match
// gives nulls, as does a group that took no part in the match.
template <TextCells Cells, TextSink Sink>
void extract_texts(const Cells& cells, const TextPattern& pattern, std::vector<Sink>& sinks) {
  MatchGroups groups;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    const bool found = !cells.is_null(row) && pattern.find(checked_text(cells, row), 0, groups);
    for (std::size_t g = 0; g < sinks.size(); ++g) {
      if (found && groups[g + 1].data() != nullptr) {
        sinks[g].append_part(row, groups[g + 1]);
      } else {
        sinks[g].append_null();
      }
    }
  }
}

// Each text cut at the pattern's matches into at most sinks.size() parts, the last taking
// the rest (str.split and re.split with maxsplit = parts - 1); missing parts are nulls.
template <TextCells Cells, TextSink Sink>
void split_texts(const Cells& cells, const TextPattern& pattern, std::vector<Sink>& sinks) {
  if (sinks.empty()) return;
  MatchGroups groups;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    std::size_t part = 0;
    if (!cells.is_null(row)) {
      const std::string_view text = checked_text(cells, row);
      for_each_match(
          pattern, text, sinks.size() - 1, groups,
          [&](std::string_view piece) { sinks[part++].append_part(row, piece); },
          [](const MatchGroups&) {});
    }
    for (; part < sinks.size(); ++part) sinks[part].append_null();
  }
}

}  // namespace pelto
