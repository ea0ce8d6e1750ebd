// Values are grouped once per column (the duplicates' row identity and group table); counts,
// the top value and, for text, every acceptance test then run once per distinct value and
// are weighted by its count.
#include "clean/column_profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "clean/date_text.h"
#include "clean/group_table.h"
#include "clean/named_columns.h"
#include "clean/number_text.h"
#include "clean/row_identity.h"
#include "clean/strict_text.h"

namespace pelto {

namespace {

constexpr std::array<std::string_view, 11> kNullMarkers = {
    "na", "n/a", "nan", "null", "none", "nil", "-", "--", "?", "missing", "#n/a"};

struct Groups {
  std::vector<std::uint64_t> firsts;  // first row of each group, in order
  std::vector<std::uint64_t> counts;  // its number of rows
};

template <class Slot>
Groups group_values(const Column& column) {
  const std::uint64_t rows = column.size();
  const RowIdentity identity({&column}, rows);
  GroupTable<Slot, RowIdentity> table(identity, rows);
  const BitReader nulls(column.null_mask());
  std::vector<Slot> group_of(rows);  // group index of each first row
  Groups groups;
  for (std::uint64_t row = 0; row < rows; ++row) {
    if (nulls.bit(row)) continue;
    const std::uint64_t first = table.find_or_insert(row);
    if (first == row) {
      group_of[row] = static_cast<Slot>(groups.firsts.size());
      groups.firsts.push_back(row);
      groups.counts.push_back(1);
    } else {
      ++groups.counts[group_of[first]];
    }
  }
  return groups;
}

Groups group_column(const Column& column) {
  return column.size() < std::numeric_limits<std::uint32_t>::max()
             ? group_values<std::uint32_t>(column)
             : group_values<std::uint64_t>(column);
}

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

TextShares text_shares(const StringVector& texts, const Groups& groups) {
  TextShares shares;
  NumberReader numbers(NumberFormat{});
  std::uint64_t ints = 0;
  std::uint64_t floats = 0;
  std::uint64_t bools = 0;
  for (std::size_t g = 0; g < groups.firsts.size(); ++g) {
    const std::string& text = texts[groups.firsts[g]];
    const std::uint64_t count = groups.counts[g];
    NumberValue number;
    Moment moment;
    if (numbers.read(text, number)) shares.numbers += count;
    if (read_iso_moment(text, moment)) shares.dates += count;
    if (strict_int64(text)) ints += count;
    if (strict_float64(text)) floats += count;
    if (strict_bool(text)) bools += count;
    if (is_null_marker(text)) shares.markers.emplace_back(text, count);
  }
  shares.casts = std::max({ints, floats, bools});
  return shares;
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
    profile.min = values[*low];
    profile.max = values[*high];
  }
}

void add_value_summary(ColumnProfile& profile, const Column& column) {
  const Groups groups = group_column(column);
  profile.distinct = groups.firsts.size();
  const auto top = std::max_element(groups.counts.begin(), groups.counts.end());  // first of ties
  if (top != groups.counts.end()) {
    profile.top = column.at(groups.firsts[static_cast<std::size_t>(top - groups.counts.begin())]);
    profile.top_count = *top;
  }
  const ColumnData& data = column.data();
  const auto never = [](const auto&) { return false; };
  switch (data.index()) {
    case 1: {
      const auto& texts = std::get<StringVector>(data);
      set_extremes(profile, texts, groups, std::less<>(), never);
      profile.text = text_shares(texts, groups);
      break;
    }
    case 2:
      set_extremes(profile, std::get<Int64Vector>(data), groups, std::less<>(), never);
      break;
    case 3: {
      const auto& values = std::get<Float64Vector>(data);
      set_extremes(profile, values, groups, std::less<>(), [](double v) { return std::isnan(v); });
      if (profile.min.index() == CELL_NONE && !groups.firsts.empty()) {
        profile.min = profile.max = std::numeric_limits<double>::quiet_NaN();  // NaN only
      }
      break;
    }
    case 4: {
      const BitReader values(std::get<BoolVector>(data));
      set_extremes(profile, values, groups, std::less<>(), never);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::vector<ColumnProfile> profile_columns(const Frame& frame) {
  std::vector<ColumnProfile> profiles;
  profiles.reserve(frame.num_cols());
  for (const Column& column : frame.columns()) {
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
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

}  // namespace pelto
