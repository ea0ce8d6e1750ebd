// The text operations, written once over a view of cells (TextCells) and sinks that take the
// results, so every storage shares them. Each non-null cell is checked to be UTF-8 first:
// invalid text is never rewritten or matched, it fails the operation at its row.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cancellation.h"
#include "interop/utf8.h"
#include "kernels/text_cells.h"
#include "text/ascii_text.h"
#include "text/text_pattern.h"
#include "text/text_replacement.h"

namespace pelto {

// What a kernel writes a column of results into.
template <class Sink>
concept TextSink = requires(Sink& sink, std::string_view text) {
  sink.append(text);
  sink.append_null();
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

// A sink that stores each text as a std::string lets a rewrite write into it directly.
template <class Sink>
concept StringSink = TextSink<Sink> && requires(Sink& sink) {
  { sink.append_string() } -> std::same_as<std::string&>;
};

// Every cell through rewrite.append(text, out); nulls stay null. Returns whether any text
// changed, so a caller may keep the source column instead.
template <TextCells Cells, class Rewrite, TextSink Sink>
bool rewrite_texts(const Cells& cells, const Rewrite& rewrite, Sink& sink) {
  std::string scratch;
  bool changed = false;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (cells.is_null(row)) {
      sink.append_null();
      continue;
    }
    const std::string_view text = checked_utf8(cells.text(row), row);
    if constexpr (StringSink<Sink>) {
      std::string& result = sink.append_string();
      rewrite.append(text, result);
      changed = changed || result != text;
    } else {
      scratch.clear();
      rewrite.append(text, scratch);
      changed = changed || scratch != text;
      sink.append(scratch);
    }
  }
  return changed;
}

// Every match of a pattern replaced, as str.replace (literal) or re.sub (regex) does.
class PatternReplace {
 public:
  PatternReplace(const TextPattern& pattern, const TextReplacement& replacement)
      : pattern_(&pattern), replacement_(&replacement) {}

  void append(std::string_view text, std::string& out) const {
    out.reserve(out.size() + text.size());  // one allocation where the text keeps its length
    for_each_match(
        *pattern_, text, kEveryMatch, groups_, [&](std::string_view gap) { out.append(gap); },
        [&](const MatchGroups& groups) { replacement_->append(groups, out); });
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
    const bool found =
        !cells.is_null(row) && pattern.find(checked_utf8(cells.text(row), row), 0, groups);
    for (std::size_t g = 0; g < sinks.size(); ++g) {
      if (found && groups[g + 1].data() != nullptr) {
        sinks[g].append(groups[g + 1]);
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
      const std::string_view text = checked_utf8(cells.text(row), row);
      for_each_match(
          pattern, text, sinks.size() - 1, groups,
          [&](std::string_view piece) { sinks[part++].append(piece); }, [](const MatchGroups&) {});
    }
    for (; part < sinks.size(); ++part) sinks[part].append_null();
  }
}

}  // namespace pelto
