// The row identity over the package's text columns: rows compare through TextCells as they do
// over the module's strings, both in the check of hash groups and in the grouping by cells
// (which no hash collision reaches from Python).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clean/row_identity.h"
#include "clean_test_support.h"
#include "table/table_data.h"

namespace pelto {
namespace {

using namespace clean_test;

struct TextCase {
  const char* what;
  Frame frame;  // two rows
  bool duplicates;
};

std::vector<TextCase> text_cases() {
  const std::string long_a = "a text longer than twelve bytes";
  const std::string long_b = "a text longer than twelve bytez";  // the same prefix
  return {
      {"null and empty text", Frame({make_column("s", DType::STRING, {NoValue{}, text("")})}),
       false},
      {"nulls", Frame({make_column("s", DType::STRING, {NoValue{}, NoValue{}})}), true},
      {"inline texts", Frame({make_column("s", DType::STRING, {text("é"), text("é")})}), true},
      {"long texts of one prefix", Frame({make_column("s", DType::STRING, {long_a, long_b})}),
       false},
      {"equal long texts", Frame({make_column("s", DType::STRING, {long_a, long_a})}), true},
      {"text split differently",
       Frame({make_column("a", DType::STRING, {text("ab"), text("a")}),
              make_column("b", DType::STRING, {text("c"), text("bc")})}),
       false},
      {"text beside numbers",
       Frame({make_column("a", DType::STRING, {text("x"), text("x")}),
              make_column("i", DType::INT64, {int64(1), int64(2)})}),
       false},
  };
}

// Each column as the identity reads it, text through views over `texts` (kept alive there).
std::vector<IdentityColumn> viewed_columns(const Frame& frame, std::vector<TextColumn>& texts) {
  static const ColumnData kNoValues;
  texts.reserve(frame.num_cols());
  std::vector<IdentityColumn> columns;
  for (const Column& column : frame.columns()) {
    if (column.dtype() != DType::STRING) {
      columns.push_back(identity_column(column));
      continue;
    }
    const TextColumn& text = texts.emplace_back(text_column_of(column));
    columns.push_back({&column.null_mask(), &kNoValues, TextColumnCells(text)});
  }
  return columns;
}

TEST(TableRowIdentityTest, ViewsCompareAsStrings) {
  for (const auto& c : text_cases()) {
    std::vector<const Column*> strings;
    for (const Column& column : c.frame.columns()) strings.push_back(&column);
    std::vector<TextColumn> texts;
    const RowIdentity by_strings(strings, 2);
    const RowIdentity by_views(viewed_columns(c.frame, texts), 2, DoubleEquality::EXACT);
    EXPECT_EQ(by_views.hash(0), by_strings.hash(0)) << c.what;
    EXPECT_EQ(by_views.hash(1), by_strings.hash(1)) << c.what;
    EXPECT_EQ(by_views.same_as(std::vector<std::uint32_t>{0, 0}), c.duplicates) << c.what;
    EXPECT_EQ(by_views.same(0, 1), c.duplicates) << c.what;
    EXPECT_EQ(first_rows<std::uint32_t>(by_views, 2, false),
              (std::vector<std::uint32_t>{0, c.duplicates ? 0u : 1u}))
        << c.what;
  }
}

}  // namespace
}  // namespace pelto
