// The text kernels' sink over TextColumn: inline and block texts, cells kept and cut by view
// of the source, the source's blocks left when too little of them is kept; and the kernels
// giving the same cells over both storages.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/column.h"
#include "kernels/text_kernels.h"
#include "table/text_column.h"
#include "text/text_arguments.h"
#include "text/text_strip.h"
#include "text/unicode_case.h"
#include "text_column_support.h"

namespace pelto {
namespace {

using namespace text_column_testing;

Cells sink_cells(StringVectorSink& sink) {
  Cells cells;
  for (std::size_t row = 0; row < sink.values().size(); ++row) {
    cells.push_back(sink.nulls()[row] ? std::nullopt
                                      : std::optional<std::string>(sink.values()[row]));
  }
  return cells;
}

const std::string kLong = "a text past the twelve inline bytes";

TEST(TextColumnSinkTest, NewTextsInlineUpToTwelveBytesAndInBlocksBeyond) {
  const TextColumn source = column_of({"x", std::nullopt, ""});
  TextColumnSink sink(source);
  sink.append("twelve bytes");
  sink.append_null();
  sink.append("");
  const TextColumn inline_only = sink.finish();
  EXPECT_EQ(cells_of(inline_only), (Cells{"twelve bytes", std::nullopt, ""}));
  EXPECT_TRUE(inline_only.blocks().empty()) << "inline texts touch no block";
  EXPECT_EQ(inline_only.null_count(), 1u);

  TextColumnSink longer(source);
  longer.append(kLong);
  longer.append("thirteen byte");
  longer.append("short");
  const TextColumn written = longer.finish();
  EXPECT_EQ(cells_of(written), (Cells{kLong, "thirteen byte", "short"}));
  ASSERT_EQ(written.blocks().size(), 1u);
  EXPECT_EQ(written.blocks()[0].size, static_cast<std::int64_t>(kLong.size() + 13));
  EXPECT_EQ(written.validity(), nullptr);
}

TEST(TextColumnSinkTest, KeptCellsAndTheirPartsAreViewsOfTheSource) {
  const TextColumn source = column_of({kLong, "inline", std::nullopt, "  " + kLong + "  "});
  TextColumnSink sink(source);
  sink.append_same(0, source.text(0));
  sink.append_same(1, source.text(1));
  sink.append_null();
  sink.append_part(3, source.text(3).substr(2, kLong.size()));  // long: a view in the block
  sink.append_part(0, source.text(0).substr(2, 4));             // short: inline
  sink.append("a new text beyond twelve bytes");
  const TextColumn result = sink.finish();
  EXPECT_EQ(cells_of(result), (Cells{kLong, "inline", std::nullopt, kLong, "text",
                                     "a new text beyond twelve bytes"}));
  ASSERT_EQ(result.blocks().size(), 2u) << "the source's block, then the sink's own";
  EXPECT_EQ(result.blocks()[0].bytes.get(), source.blocks()[0].bytes.get()) << "no byte copied";
  EXPECT_EQ(result.views()[3].block(), 0);
  EXPECT_EQ(result.views()[3].offset(), source.views()[3].offset() + 2);
  EXPECT_EQ(std::string(result.views()[3].body.data(), 4), kLong.substr(0, 4)) << "its prefix";
  EXPECT_TRUE(result.views()[4].is_inline());
  EXPECT_EQ(result.views()[5].block(), 1);
}

// A row-for-row sink that writes its own bytes: kept cells and parts are copied into its own
// block, the source's null mask is shared, and room written then appended inline or not.
TEST(TextColumnSinkTest, OwnBytesSinkCopiesKeptCellsAndSharesTheNullMask) {
  const TextColumn source = column_of({kLong, std::nullopt, "  " + kLong + "  ", "short"});
  TextColumnSink sink(source, /*same_nulls=*/true);
  sink.write_own_bytes(source);
  sink.append_same(0, source.text(0));
  sink.append_null();
  sink.append_part(2, source.text(2).substr(2, kLong.size()));
  char* room = sink.room(40);
  std::memcpy(room, "SHORT", 5);
  sink.append_room(5);
  const TextColumn result = sink.finish();
  EXPECT_EQ(cells_of(result), (Cells{kLong, std::nullopt, kLong, "SHORT"}));
  EXPECT_EQ(result.validity(), source.validity()) << "the source's mask, not a copy";
  ASSERT_EQ(result.blocks().size(), 1u);
  EXPECT_NE(result.blocks()[0].bytes.get(), source.blocks()[0].bytes.get());
  EXPECT_EQ(result.block_bytes(), 2 * kLong.size());
  EXPECT_TRUE(result.views()[3].is_inline());
}

TEST(TextColumnSinkTest, SourceBlocksAreLeftWhenNothingOrLittleOfThemIsKept) {
  const TextColumn source = column_of({kLong, kLong + "!"});
  TextColumnSink fresh(source);
  fresh.append("another text past twelve bytes");
  fresh.append("tiny");
  const TextColumn unshared = fresh.finish();
  ASSERT_EQ(unshared.blocks().size(), 1u) << "no view into the source: its block is not listed";
  EXPECT_NE(unshared.blocks()[0].bytes.get(), source.blocks()[0].bytes.get());
  EXPECT_EQ(unshared.views()[0].block(), 0);
  EXPECT_EQ(cells_of(unshared), (Cells{"another text past twelve bytes", "tiny"}));

  // Keeping 1 of 20,000 texts of 100 bytes (2 MB) copies that one rather than pin them all.
  Cells many;
  for (int i = 0; i < 20'000; ++i) many.push_back(std::to_string(i) + std::string(95, 'x'));
  const TextColumn large = column_of(many);
  TextColumnSink sparse(large);
  sparse.append_same(7, large.text(7));
  sparse.append(kLong);
  const TextColumn compact = sparse.finish();
  EXPECT_EQ(cells_of(compact), (Cells{many[7], kLong}));
  for (const TextBlock& block : compact.blocks()) {
    EXPECT_NE(block.bytes.get(), large.blocks()[0].bytes.get());
  }
  EXPECT_EQ(compact.block_bytes(), many[7]->size() + kLong.size());
}

// Whether strip cuts anything, told before a column is built: the one text it cuts comes last,
// at either end, ASCII or not, inline or in a block; a null's view may hold anything.
TEST(TextColumnSinkTest, StripsAnyFindsTheOneTextCut) {
  const TextStrip strip = strip_of(std::nullopt);
  const TextStrip chosen = strip_of("xé");
  struct Case {
    std::optional<std::string> last;
    const TextStrip* strip;
    bool cut;
  };
  const Case cases[] = {
      {"kept", &strip, false},       {"tail ", &strip, true},
      {"\u00a0head", &strip, true},  {"é\u3000", &strip, true},
      {"é", &strip, false},          {kLong + "\t", &strip, true},
      {kLong, &strip, false},        {"\u2028" + kLong, &strip, true},
      {std::nullopt, &strip, false}, {"", &strip, false},
      {"axe", &chosen, false},       {"xa", &chosen, true},
      {"aé", &chosen, true},         {"éa", &chosen, true},
  };
  for (const Case& c : cases) {
    const TextColumn column = column_of({"plain", std::nullopt, kLong, "ab", c.last});
    EXPECT_EQ(strips_any(TextColumnCells(column), *c.strip), c.cut) << c.last.value_or("null");
  }
  const TextColumn nulls = column_of({"plain", std::nullopt});
  std::vector<TextView> views(nulls.views().begin(), nulls.views().end());
  for (const TextView odd : {TextView{-7, {}}, TextView::inline_text(" x "), TextView{40, {}}}) {
    views[1] = odd;
    const TextColumn odd_null(share_vector(views), 2, nulls.blocks(), nulls.validity(), 1);
    EXPECT_FALSE(strips_any(TextColumnCells(odd_null), strip));
  }
}

// The kernels over a TextColumn and over the module's string vectors give the same cells.
TEST(TextColumnSinkTest, KernelsGiveTheSameCellsOverBothStorages) {
  const Cells cells = {
      "  Émilie Du Châtelet\u00a0", std::nullopt, "",  "sku-04217-AB", "straße", "ΟΔΥΣΣΕΥΣ",
      "Curie, Marie Skłodowska",    kLong,        "\t"};
  const TextColumn column = column_of(cells);
  StringVector values;
  NullMask nulls;
  for (const auto& cell : cells) {
    values.push_back(cell.value_or(""));
    nulls.push_back(!cell);
  }
  const StringVectorCells vector_cells(values, nulls);
  const TextColumnCells column_cells(column);
  const auto same_cells = [&](const auto& kernel) {
    StringVectorSink vector_sink(cells.size());
    TextColumnSink column_sink(column);
    kernel(vector_cells, vector_sink);
    kernel(column_cells, column_sink);
    EXPECT_EQ(cells_of(column_sink.finish()), sink_cells(vector_sink));
  };
  const TextStrip strip = strip_of(std::nullopt);
  same_cells([&](const auto& in, auto& out) { strip_texts(in, strip, out); });
  for (const TextCase text_case :
       {TextCase::LOWER, TextCase::UPPER, TextCase::TITLE, TextCase::FOLD}) {
    const CaseConverter converter(text_case);
    same_cells([&](const auto& in, auto& out) { rewrite_texts(in, converter, out); });
  }
  // Row for row into a sink that keeps the source's nulls, as the Table's methods write: the
  // view loops take a null's view like a text's, so whatever it holds (the layout leaves it
  // unspecified, an imported array's may hold anything) the row stays null.
  for (const TextView odd : {TextView{-7, {}}, TextView::inline_text("ABCDE")}) {
    std::vector<TextView> views(column.views().begin(), column.views().end());
    views[1] = odd;
    const TextColumn odd_nulls(share_vector(std::move(views)), column.size(), column.blocks(),
                               column.validity(), column.null_count());
    const auto same_rows = [&](const auto& kernel) {
      StringVectorSink vector_sink(cells.size());
      TextColumnSink column_sink(odd_nulls, /*same_nulls=*/true);
      kernel(vector_cells, vector_sink);
      kernel(TextColumnCells(odd_nulls), column_sink);
      EXPECT_EQ(cells_of(column_sink.finish()), sink_cells(vector_sink));
    };
    same_rows([&](const auto& in, auto& out) { strip_texts(in, strip, out); });
    for (const TextCase text_case : {TextCase::LOWER, TextCase::UPPER, TextCase::FOLD}) {
      const CaseConverter converter(text_case);
      same_rows([&](const auto& in, auto& out) {
        if constexpr (requires { out.write_own_bytes(odd_nulls); }) out.write_own_bytes(odd_nulls);
        change_case_texts(in, converter, out);
      });
    }
  }
  for (const bool regex : {false, true}) {
    const TextPattern pattern = pattern_of(regex ? "(\\w)(\\w)" : "e", regex);
    const TextReplacement replacement = replacement_of(regex ? "\\2\\1" : "E", pattern, regex);
    same_cells([&](const auto& in, auto& out) {
      rewrite_texts(in, PatternReplace(pattern, replacement), out);
    });
  }
  // Extract and split into two sinks each: the parts are views of the source's cells.
  const TextPattern groups = TextPattern::regex("(\\w+)[ -](\\w+)?");
  const TextPattern comma = TextPattern::literal(", ");
  const auto two_columns = [&](const auto& kernel) {
    std::vector<StringVectorSink> vector_sinks(2, StringVectorSink(cells.size()));
    std::vector<TextColumnSink> column_sinks;
    column_sinks.emplace_back(column);
    column_sinks.emplace_back(column);
    kernel(vector_cells, vector_sinks);
    kernel(column_cells, column_sinks);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(cells_of(column_sinks[i].finish()), sink_cells(vector_sinks[i]));
    }
  };
  two_columns([&](const auto& in, auto& out) { extract_texts(in, groups, out); });
  two_columns([&](const auto& in, auto& out) { split_texts(in, comma, out); });
}

}  // namespace
}  // namespace pelto
