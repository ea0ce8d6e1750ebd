// Blocks of 16 K rows: the condition's columns of one block (24 bytes a row for a text and a
// number column) then fit a 1 MiB L2 beside the result's growing ends. The result is sized
// from the first block's share of kept rows, with room to spare, and grows past it if a
// later part of the table keeps more.
#include "table/blocked_filter.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "core/cancellation.h"
#include "table/bit_compaction.h"
#include "table/text_gather.h"
#include "table/value_gather.h"

namespace pelto {

namespace {

constexpr std::size_t kBlockRows = 16 * 1024;

using Appender = std::variant<KeptViewsAppender, KeptValuesAppender>;

// The rows a result is first sized for, from the `kept` rows of the first `seen`: a quarter
// more than their share, and a block, so that sampling noise seldom makes it grow.
std::size_t expected_rows(std::size_t rows, std::size_t seen, std::uint64_t kept) {
  const double share =
      static_cast<double>(kept) / static_cast<double>(std::max<std::size_t>(seen, 1));
  const auto expected =
      static_cast<std::size_t>(share * 1.25 * static_cast<double>(rows)) + kBlockRows;
  return std::min(rows, expected);
}

// Text columns the condition read block by block are gathered as views in cache.
std::vector<Appender> appenders_of(const TableData& table, const BlockCondition& condition,
                                   std::size_t expected) {
  const std::vector<std::string>& cached = condition.columns_read_per_block();
  std::vector<Appender> appenders;
  appenders.reserve(table.num_cols());
  for (std::size_t i = 0; i < table.num_cols(); ++i) {
    visit_text_or_values(
        table.column(i),
        [&](const TextColumn& text) {
          const bool read = std::ranges::find(cached, table.column(i).name) != cached.end();
          appenders.emplace_back(std::in_place_type<KeptViewsAppender>, text, read, kBlockRows,
                                 expected);
        },
        [&](const Column& values) {
          appenders.emplace_back(std::in_place_type<KeptValuesAppender>, values, kBlockRows,
                                 expected);
        });
  }
  return appenders;
}

}  // namespace

TableData filter_in_blocks(const TableData& table, const BlockCondition& condition) {
  const std::size_t rows = table.num_rows();
  std::optional<std::vector<Appender>> appenders;
  std::uint64_t kept_rows = 0;
  for (std::size_t begin = 0; begin < rows; begin += kBlockRows) {
    throw_if_cancelled();
    const std::size_t end = std::min(rows, begin + kBlockRows);
    const std::vector<BitWord> kept = condition.true_rows(begin, end);
    kept_rows += count_set_bits(kept);
    if (!appenders) appenders = appenders_of(table, condition, expected_rows(rows, end, kept_rows));
    for (Appender& appender : *appenders) {
      std::visit([&](auto& gather) { gather.append(begin, kept); }, appender);
    }
  }
  if (kept_rows == rows) return table;
  std::vector<TableColumn> columns;
  columns.reserve(table.num_cols());
  for (std::size_t i = 0; i < table.num_cols(); ++i) {
    const TableColumn& source = table.column(i);
    columns.push_back(
        {source.name, source.type,
         std::visit([](auto& gather) -> ColumnStorage { return std::move(gather).finish(); },
                    (*appenders)[i])});
  }
  return TableData(std::move(columns), kept_rows);
}

}  // namespace pelto
