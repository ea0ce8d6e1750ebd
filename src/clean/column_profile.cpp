// Values are grouped once per column (by the duplicates' row identity); counts,
// the top value and, for text, every acceptance test then run once per distinct value and
// are weighted by its count.
#include "clean/column_profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "clean/column_groups.h"
#include "clean/date_text.h"
#include "clean/named_columns.h"
#include "clean/number_text.h"
#include "clean/row_identity.h"
#include "clean/strict_text.h"
#include "clean/text_hash.h"
#include "core/cancellation.h"
#include "core/overloaded.h"
#include "kernels/text_cells.h"
#include "table/table_columns.h"
#include "text/digits.h"

namespace pelto {

namespace {

constexpr std::array<std::string_view, 11> kNullMarkers = {
    "na", "n/a", "nan", "null", "none", "nil", "-", "--", "?", "missing", "#n/a"};

using Groups = ValueGroups;

bool is_null_marker(std::string_view text) {
  text = trim_ascii_space(text);
  if (text.size() > 7) return false;
  std::array<char, 8> lowered{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  const std::string_view lower(lowered.data(), text.size());
  return std::find(kNullMarkers.begin(), kNullMarkers.end(), lower) != kNullMarkers.end();
}

// Bytes outside what a reader can ever accept: a text holding one is not read by it. Only a
// shortcut past readers bound to fail (a timestamp is no number); the readers still decide.
enum ForeignTo : unsigned char { INT_TEXT = 1, FLOAT_TEXT = 2, NUMBER_TEXT = 4 };

constexpr std::array<unsigned char, 256> foreign_bytes() {
  std::array<unsigned char, 256> foreign{};
  for (int c = 0; c < 256; ++c) {
    const bool digit = is_digit(static_cast<char>(c));
    const bool sign = c == '+' || c == '-';
    const bool exponent = c == '.' || c == 'e' || c == 'E';
    const bool special = std::string_view("infinityaINFINITYA").find(static_cast<char>(c)) !=
                         std::string_view::npos;  // inf, infinity and nan in any case
    // Groups, accounting parentheses, percent, white space and the currency signs' bytes.
    const bool number =
        std::string_view(",()%$ \t\n\v\f\r\xE2\x82\xAC\xC2\xA3\xA5").find(static_cast<char>(c)) !=
        std::string_view::npos;
    foreign[c] = static_cast<unsigned char>(
        (digit || sign ? 0 : INT_TEXT) | (digit || sign || exponent || special ? 0 : FLOAT_TEXT) |
        (digit || sign || exponent || number ? 0 : NUMBER_TEXT));
  }
  return foreign;
}

unsigned foreign_to(std::string_view text) {
  static constexpr auto kForeign = foreign_bytes();
  unsigned foreign = 0;
  for (const char c : text) foreign |= kForeign[static_cast<unsigned char>(c)];
  return foreign;
}

template <TextCells Cells>
TextShares text_shares(const Cells& texts, const Groups& groups) {
  TextShares shares;
  NumberReader numbers(NumberFormat{});
  std::uint64_t ints = 0;
  std::uint64_t floats = 0;
  std::uint64_t bools = 0;
  for (std::size_t g = 0; g < groups.firsts.size(); ++g) {
    const std::string_view text = trim_ascii_space(texts.text(groups.firsts[g]));
    const std::uint64_t count = groups.counts[g];
    Moment moment;
    if (read_iso_moment(text, moment)) shares.dates += count;
    const unsigned foreign = foreign_to(text);
    // Every int64 text is a float64 text, and a number parse_numbers reads, too.
    if (!(foreign & INT_TEXT) && strict_int64(text)) {
      ints += count;
      floats += count;
      shares.numbers += count;
    } else {
      if (!(foreign & NUMBER_TEXT) && numbers.accepts(text)) shares.numbers += count;
      if (!(foreign & FLOAT_TEXT) && strict_float64(text)) {
        floats += count;
      } else if (strict_bool(text)) {
        bools += count;
      }
    }
    if (is_null_marker(text)) shares.markers.emplace_back(texts.text(groups.firsts[g]), count);
  }
  shares.casts = std::max({ints, floats, bools});
  return shares;
}

CellValue cell_value(std::string_view text) {
  return std::string(text);
}
template <class Value>
CellValue cell_value(const Value& value) {
  return value;
}

// Min and max over the first rows of the groups; `less` orders values, `skip` drops some.
template <class Values, class Less, class Skip>
void set_extremes(ColumnProfile& profile, const Values& values, const Groups& groups,
                  const Less& less, const Skip& skip) {
  std::optional<std::uint64_t> low;
  std::optional<std::uint64_t> high;
  for (const std::uint64_t row : groups.firsts) {
    if (skip(values[row])) continue;
    if (!low || less(values[row], values[*low])) low = row;
    if (!high || less(values[*high], values[row])) high = row;
  }
  if (low) {
    profile.min = cell_value(values[*low]);
    profile.max = cell_value(values[*high]);
  }
}

// The most frequent group's value (the first of equally frequent ones) and its count.
template <class ValueAt>
void set_top(ColumnProfile& profile, const Groups& groups, const ValueAt& value_at) {
  const auto top = std::max_element(groups.counts.begin(), groups.counts.end());
  if (top == groups.counts.end()) return;
  profile.top = value_at(groups.firsts[static_cast<std::size_t>(top - groups.counts.begin())]);
  profile.top_count = *top;
}

// A skip that drops no value.
const auto never = [](const auto&) { return false; };

template <TextCells Cells>
void add_text_summary(ColumnProfile& profile, const Cells& cells, const BitReader& nulls) {
  const Groups groups = group_texts(cells, nulls);
  profile.distinct = groups.firsts.size();
  set_top(profile, groups,
          [&cells](std::uint64_t row) { return CellValue(std::string(cells.text(row))); });
  set_extremes(profile, TextsByRow<Cells>{cells}, groups, std::less<>(), never);
  profile.text = text_shares(cells, groups);
}

void add_value_summary(ColumnProfile& profile, const Column& column) {
  const ColumnData& data = column.data();
  if (const auto* texts = std::get_if<StringVector>(&data)) {
    return add_text_summary(profile, StringVectorCells(*texts, column.null_mask()),
                            BitReader(column.null_mask()));
  }
  const Groups groups = group_column(column);
  profile.distinct = groups.firsts.size();
  set_top(profile, groups, [&column](std::uint64_t row) { return column.at(row); });
  std::visit(Overloaded{
                 [&](const Int64Vector& values) {
                   set_extremes(profile, values, groups, std::less<>(), never);
                 },
                 [&](const Float64Vector& values) {
                   set_extremes(profile, values, groups, std::less<>(),
                                [](double v) { return std::isnan(v); });
                   if (std::holds_alternative<NoValue>(profile.min) && !groups.firsts.empty()) {
                     profile.min = profile.max =
                         std::numeric_limits<double>::quiet_NaN();  // NaN only
                   }
                 },
                 [&](const BoolVector& bits) {
                   set_extremes(profile, BitReader(bits), groups, std::less<>(), never);
                 },
                 [](const auto&) {},  // no values; text was summarised above
             },
             data);
}

ColumnProfile profile_column(const Column& column) {
  ColumnProfile profile;
  profile.name = column.name();
  profile.type = column.dtype();
  const BitReader nulls(column.null_mask());
  for (std::size_t w = 0; w < word_count(nulls.size()); ++w) {
    profile.nulls += static_cast<std::uint64_t>(std::popcount(nulls.word(w)));
  }
  if (column.dtype() == DType::NULL_TYPE) {
    profile.nulls = column.size();  // every cell of such a column reads as no value
  } else {
    add_value_summary(profile, column);
  }
  return profile;
}

ColumnProfile profile_text(const std::string& name, const TextColumn& text) {
  ColumnProfile profile;
  profile.name = name;
  profile.type = DType::STRING;
  profile.nulls = text.null_count();
  const NullMask nulls = null_mask_of(text);
  add_text_summary(profile, TextColumnCells(text), BitReader(nulls));
  return profile;
}

}  // namespace

std::vector<ColumnProfile> profile_columns(const Frame& frame) {
  std::vector<ColumnProfile> profiles;
  profiles.reserve(frame.num_cols());
  for (const Column& column : frame.columns()) {
    throw_if_cancelled();  // between columns: one column takes milliseconds
    profiles.push_back(profile_column(column));
  }
  return profiles;
}

std::vector<ColumnProfile> profile_columns(const TableData& table) {
  std::vector<ColumnProfile> profiles;
  profiles.reserve(table.num_cols());
  for (const TableColumn& column : table.columns()) {
    throw_if_cancelled();
    profiles.push_back(visit_text_or_values(
        column, [&](const TextColumn& text) { return profile_text(column.name, text); },
        [&](const Column& values) {
          ColumnProfile profile = profile_column(values);
          profile.name = column.name;
          return profile;
        }));
  }
  return profiles;
}

}  // namespace pelto
