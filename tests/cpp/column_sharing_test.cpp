// Copy-on-write storage: columns that share storage behave as independent columns, and the
// transforms keep what they leave unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "clean/transforms.h"
#include "clean_test_support.h"

namespace pelto {
namespace {

using clean_test::cells_are;
using clean_test::make_column;
using clean_test::text;

// Checks that columns sharing storage still act as separate columns, and that transforms hand back
// unchanged columns without copying them. Sharing is detected by comparing the addresses of data()
// and null_mask(), and independence by changing one holder and reading the other. The
// parameterised tests run the same append and view checks over several ways of sharing. Later
// tests cover which transforms share, when a column must be rebuilt, release on another thread,
// and moved-from columns.
Frame sample_frame() {
  return Frame({make_column("i", DType::INT64, {1, NoValue{}, 3}),
                make_column("f", DType::FLOAT64, {1.5, 2.5, NoValue{}}),
                make_column("s", DType::STRING, {text(" Ab "), NoValue{}, text("c")}),
                make_column("b", DType::BOOL, {true, false, NoValue{}})});
}

// What the "i" columns hold before a test changes them; the other holder must still read as this
// afterwards.
const std::vector<CellValue> kInts = {std::int64_t{1}, NoValue{}, std::int64_t{3}};

// Ways of getting a second column that shares the first one's storage.
struct SharingCase {
  const char* name;
  std::function<Column(const Column&)> share;
};

// The rename and cast entries look the column up as "i" and cast it to int64, so the tests must
// pass an INT64 column of that name. Each lambda returns a Column by value, which keeps the
// storage alive after its temporary frame is gone.
const SharingCase kSharingCases[] = {
    {"copy", [](const Column& c) { return Column(c); }},
    {"clone", [](const Column& c) { return c.clone(); }},
    {"frame clone", [](const Column& c) { return Frame({c}).clone().column(0); }},
    {"rename",
     [](const Column& c) {
       return rename_columns(Frame({c}), {{"i", "j"}}).column(0);
     }},
    {"same-type cast",
     [](const Column& c) {
       // The column already has the target type, so the cast has nothing to convert and can return
       // the same storage.
       return cast_types(Frame({c}), {{"i", "int64"}}).column(0);
     }},
    {"drop_nulls of no row",
     [](const Column& c) { return drop_nulls(Frame({c}), std::vector<std::string>{}).column(0); }},
    {"fill_nulls with no value",
     [](const Column& c) { return fill_nulls(Frame({c}), NoValue{}, std::nullopt).column(0); }},
};

class SharingPair : public ::testing::TestWithParam<SharingCase> {};

TEST_P(SharingPair, AnAppendToEitherSideLeavesTheOtherAsItWas) {
  // Both directions are tried, since the original and the sharer could differ in whether they copy
  // before writing.
  for (const bool append_to_source : {true, false}) {
    Column source = make_column("i", DType::INT64, {1, NoValue{}, 3});
    Column shared = GetParam().share(source);
    // Equal addresses prove that the storage really is shared. Without this, a case that had
    // copied would pass the checks below for the wrong reason.
    ASSERT_EQ(&source.data(), &shared.data()) << "not shared: the case tests nothing";
    Column& appended = append_to_source ? source : shared;
    const Column& other = append_to_source ? shared : source;
    appended.push_back(std::int64_t{7});
    appended.push_null();
    EXPECT_TRUE(cells_are(other, kInts));
    // Looks at the stored vector as well as the rows, which would reveal an append that reached
    // the common storage while the other column's row count stayed at 3.
    EXPECT_EQ(std::get<Int64Vector>(other.data()).size(), 3u);
    EXPECT_TRUE(cells_are(
        appended, {std::int64_t{1}, NoValue{}, std::int64_t{3}, std::int64_t{7}, NoValue{}}));
  }
}

TEST_P(SharingPair, AWriteThroughAViewReachesOnlyTheExportingColumn) {
  for (const bool export_source : {true, false}) {
    Column source = make_column("i", DType::INT64, {1, NoValue{}, 3});
    Column shared = GetParam().share(source);
    Column& exporting = export_source ? source : shared;
    const Column& other = export_source ? shared : source;
    // The view is taken before it is registered, and the write through it must still appear in
    // exporting. So int64_values has to give the column its own storage already, and
    // add_storage_view must not move it again.
    const auto view = exporting.int64_values();
    exporting.add_storage_view();
    view[0] = 100;
    EXPECT_TRUE(cells_are(other, kInts));
    EXPECT_EQ(std::get<Int64Vector>(exporting.data())[0], 100);
    // Storage with a view is never shared again: a copy gets its own.
    Column copy = exporting;
    // The copy was made while the view was registered. If it shared the storage, this write would
    // turn its row 2 from 3 into 300.
    view[2] = 300;
    EXPECT_EQ(std::get<Int64Vector>(copy.data())[2], 3);
    // Balances add_storage_view, so the column does not end its life with a view still counted.
    exporting.remove_storage_view();
  }
}

INSTANTIATE_TEST_SUITE_P(Column, SharingPair, ::testing::ValuesIn(kSharingCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "same-type cast" becomes "same_type_cast". The results must
                           // also stay distinct, which matters when adding a case.
                           std::string name = info.param.name;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(ColumnSharingTest, AColumnSharedByThreeFramesSurvivesAnyTwoOfThemDropped) {
  // Each of the three is the survivor once; the sanitizer build sees any early release.
  for (int survivor = 0; survivor < 3; ++survivor) {
    // The second frame is made from the first and the third from the second, so one storage passes
    // through a rename and a strip with an empty subset before three frames hold it.
    auto first = std::make_unique<Frame>(sample_frame());
    auto second = std::make_unique<Frame>(rename_columns(*first, {{"s", "name"}}));
    auto third = std::make_unique<Frame>(strip_whitespace(*second, std::vector<std::string>{}));
    ASSERT_EQ(&first->column(0).data(), &third->column(0).data());
    // Pointers to the owners let the loop reset two frames by index, leaving the survivor as the
    // only holder of the storage.
    std::unique_ptr<Frame>* frames[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
      if (i != survivor) frames[i]->reset();
    }
    const Frame& kept = **frames[survivor];
    EXPECT_TRUE(cells_are(kept.column(0), kInts));
    // Read by position, because the column is called "s" in the first frame and "name" in the
    // other two.
    EXPECT_TRUE(cells_are(kept.column(2), {text(" Ab "), NoValue{}, text("c")}));
  }
}

TEST(ColumnSharingTest, TransformsShareTheColumnsTheyLeaveUnchanged) {
  const Frame source = sample_frame();
  // Both the values and the null mask must be the same objects. They can be shared separately: a
  // stripped column has new values but keeps the old mask.
  const auto shares = [&source](const Frame& result, std::uint64_t i) {
    return &result.column(i).data() == &source.column(i).data() &&
           &result.column(i).null_mask() == &source.column(i).null_mask();
  };
  const Subset only_s = std::vector<std::string>{"s"};
  const Frame stripped = strip_whitespace(source, only_s);
  EXPECT_TRUE(shares(stripped, 0) && shares(stripped, 1) && shares(stripped, 3));
  EXPECT_FALSE(shares(stripped, 2));
  EXPECT_EQ(&stripped.column(2).null_mask(), &source.column(2).null_mask());  // nulls unchanged
  const Frame lowered = normalize_case(source, std::nullopt, "lower");
  EXPECT_TRUE(shares(lowered, 0) && shares(lowered, 3));
  // "i" has a null in row 1 that becomes 0, so it needs new storage, while the unselected columns
  // are passed on.
  const Frame filled = fill_nulls(source, std::int64_t{0}, std::vector<std::string>{"i"});
  EXPECT_TRUE(shares(filled, 1) && shares(filled, 2) && !shares(filled, 0));
  // Only "i" changes type. "s" and "b" are cast to the type they have and "f" is not listed, so
  // these three stay shared.
  const Frame cast = cast_types(source, {{"i", "float64"}, {"s", "string"}, {"b", "bool"}});
  EXPECT_TRUE(!shares(cast, 0) && shares(cast, 1) && shares(cast, 2) && shares(cast, 3));
  const Frame renamed = rename_columns(source, {{"i", "x"}});
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(shares(renamed, i));
  // No two rows of the sample are equal, so no row is dropped and all four columns can be shared.
  const Frame unique = drop_duplicates(source, std::nullopt, "first");
  for (std::uint64_t i = 0; i < 4; ++i) EXPECT_TRUE(shares(unique, i));
  // Rows 1 and 2 each contain a null and only row 0 remains, so the columns have to be rebuilt.
  const Frame no_nulls = drop_nulls(source, std::nullopt);  // drops rows: nothing shared
  EXPECT_FALSE(shares(no_nulls, 0));
}

// A text rewrite that changes no value of a column gives the column back shared; one that
// changes a value past the first row keeps the rows before it and rewrites the rest.
TEST(ColumnSharingTest, TextRewritesShareAColumnInWhichNoValueChanges) {
  // Each case has one column that the rewrite must return as it is and one that it must rebuild,
  // with the cells the rebuilt one should hold.
  struct Case {
    const char* name;
    std::function<Frame(const Frame&)> rewrite;
    std::vector<CellValue> unchanged;
    std::vector<CellValue> changed;
    std::vector<CellValue> expected;
  };
  // The first change comes after rows that need none. In the strip case "a" and the null are kept,
  // "b " is the first value to change, and "d" after it needs no change but must still be carried
  // over. In the lower case the first capital of the long text is at offset 11, so looking at only
  // the start of a value would miss it.
  const Case cases[] = {
      {"strip",
       [](const Frame& f) { return strip_whitespace(f, std::nullopt); },
       {text("a b"), NoValue{}, text(""), text("x\ty")},
       {text("a"), NoValue{}, text("b "), text(" c"), text("d")},
       {text("a"), NoValue{}, text("b"), text("c"), text("d")}},
      {"lower",
       [](const Frame& f) { return normalize_case(f, std::nullopt, "lower"); },
       {text("abc"), NoValue{}, text("long text, all lower 12345")},
       {text("abc"), NoValue{}, text("long text, ALL upper past eight"), text("X")},
       {text("abc"), NoValue{}, text("long text, all upper past eight"), text("x")}},
      {"upper",
       [](const Frame& f) { return normalize_case(f, std::nullopt, "upper"); },
       {text("ABC 1"), NoValue{}},
       {text("ABC"), text("abcdefghij")},
       {text("ABC"), text("ABCDEFGHIJ")}},
      {"title",
       [](const Frame& f) { return normalize_case(f, std::nullopt, "title"); },
       {text("Ann-Marie O.Neil"), NoValue{}, text("")},
       {text("Ann"), NoValue{}, text("bob SMITH")},
       {text("Ann"), NoValue{}, text("Bob Smith")}},
  };
  for (const Case& c : cases) {
    // Adds the case name to failure messages, since all cases share the same assertions.
    SCOPED_TRACE(c.name);
    const Frame source({make_column("same", DType::STRING, c.unchanged),
                        make_column("changes", DType::STRING, c.changed)});
    const Frame result = c.rewrite(source);
    EXPECT_EQ(&result.column(0).data(), &source.column(0).data());
    EXPECT_TRUE(cells_are(result.column(0), c.unchanged));
    EXPECT_NE(&result.column(1).data(), &source.column(1).data());
    EXPECT_TRUE(cells_are(result.column(1), c.expected));
    EXPECT_TRUE(cells_are(source.column(1), c.changed));  // the source is left as it was
  }
}

TEST(ColumnSharingTest, NullSlotsWrittenThroughAViewGetTheirPlaceholderInRebuiltColumns) {
  Frame frame({make_column("i", DType::INT64, {1, NoValue{}, 3})});
  Column& column = frame.mutable_column(0);
  // The write goes past the null mask, so row 1 stays null while its slot holds 42 in place of the
  // placeholder 0.
  column.int64_values()[1] = 42;  // a null row's slot, as a NumPy write can set it
  EXPECT_FALSE(frame.column(0).null_slots_hold_placeholders());
  // None of these calls changes a row, so each could have shared the column. The 42 prevents that,
  // and all four must build storage with 0 in the null slot.
  const Frame checks[] = {
      cast_types(frame, {{"i", "int64"}}), drop_nulls(frame, std::vector<std::string>{}),
      drop_duplicates(frame, std::nullopt, "first"), fill_nulls(frame, NoValue{}, std::nullopt)};
  for (const Frame& result : checks) {
    EXPECT_EQ(std::get<Int64Vector>(result.column(0).data()), (Int64Vector{1, 0, 3}));
  }
  // Writing the placeholder back makes the column shareable again.
  column.int64_values()[1] = 0;
  EXPECT_TRUE(frame.column(0).null_slots_hold_placeholders());
  // With the slot back at 0, a cast to the same type returns the original storage again.
  EXPECT_EQ(&cast_types(frame, {{"i", "int64"}}).column(0).data(), &frame.column(0).data());
}

TEST(ColumnSharingTest, AHolderMayReleaseSharedStorageOnAnotherThread) {
  Column column = make_column("i", DType::INT64, {1, 2, 3});
  // The copy shares the storage and is moved into the thread, so its release can fall before,
  // during or after the append below. The lambda is mutable because reset changes the captured
  // pointer.
  auto held = std::make_unique<Column>(column);
  std::thread releaser([holder = std::move(held)]() mutable { holder.reset(); });
  column.push_back(std::int64_t{4});  // copies or not, depending on the race: both are sound
  releaser.join();
  // After the join no other holder is left. The write must land in the column's storage whether or
  // not the append made a copy.
  column.int64_values()[0] = 10;
  EXPECT_TRUE(
      cells_are(column, {std::int64_t{10}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}}));
}

TEST(ColumnSharingTest, MovedFromColumnIsAnEmptyColumnOfItsType) {
  Column source = make_column("i", DType::INT64, {1, 2});
  // The move leaves the source with zero rows but still typed INT64, so it can be appended to
  // again. The append must not reach the storage that target now owns.
  Column target = std::move(source);
  EXPECT_EQ(target.size(), 2u);
  EXPECT_EQ(source.size(), 0u);  // NOLINT(bugprone-use-after-move): the state is defined
  source.push_back(std::int64_t{5});
  EXPECT_TRUE(cells_are(source, {std::int64_t{5}}));
  EXPECT_TRUE(cells_are(target, {std::int64_t{1}, std::int64_t{2}}));
}

TEST(ColumnSharingTest, RegisteringAViewGivesTheColumnStorageOfItsOwn) {
  Column column = make_column("f", DType::FLOAT64, {1.0});
  const Column sharer = column;
  // No value is written here: registering the view is enough to separate the storages, because
  // later writes through a view bypass the column and could not trigger a copy.
  column.add_storage_view();
  EXPECT_NE(&column.data(), &sharer.data());
  column.remove_storage_view();
}

}  // namespace
}  // namespace pelto
