// Reading a file in byte ranges cut at record starts gives the same frame as one read.
#include "csv/parallel/byte_range_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "clean_test_support.h"
#include "csv/csv_errors.h"
#include "csv/read/csv_reader.h"
#include "csv/read/type_inference.h"
#include "csv/read/value_parsing.h"
#include "csv/record_boundaries.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

using clean_test::frames_equal;
using clean_test::message_of;

// What a distributed read does: cut, type each range, fold the types, read each range with
// them, and put the partitions one after the other.
Frame read_in_ranges(const std::string& path, const CsvConfig& config, std::uint64_t blocksize) {
  const FileHead head = read_file_head(path, config);
  std::vector<std::uint64_t> starts{head.data_start};
  for (const auto cut : record_starts_near(path, head.data_start, blocksize)) starts.push_back(cut);
  std::vector<PartitionRange> ranges;
  for (std::size_t i = 0; i < starts.size(); ++i)
    ranges.push_back({starts[i], i + 1 < starts.size() ? starts[i + 1] : head.size});

  std::vector<PartitionTypes> typed;
  for (const auto& range : ranges) typed.push_back(infer_partition_types(path, config, range));
  const RangeColumns plan = columns_of_ranges(head.names, config, typed);

  std::vector<Column> columns;
  for (std::size_t i = 0; i < plan.names.size(); ++i)
    columns.emplace_back(plan.names[i], plan.types[i]);
  for (const auto& range : ranges) {
    const Frame part = read_partition(path, config, range, plan.names, plan.positions, plan.types);
    for (std::size_t i = 0; i < plan.names.size(); ++i)
      for (std::uint64_t row = 0; row < part.num_rows(); ++row)
        columns[i].push_back(part.column(i).at(row));
  }
  return Frame(std::move(columns));
}

using PartitionReadTest = TempDirectoryTest;

// Quoted line ends, doubled quotes, CR LF, blank and short records, a column that turns to
// text late, one that turns from integers to floats, an integer past 64 bits.
std::string messy_file(unsigned seed, int rows) {
  std::mt19937 random(seed);
  const std::vector<std::string> texts{
      "plain", "\"two\nlines\"", "\"a,b\"", "\"say \"\"hi\"\"\"", "\"\r\n\"",
      "",      "x\"y\"z",        " spaced "};
  std::string out = "\xEF\xBB\xBF id , text,num,flag\r\n";
  for (int row = 0; row < rows; ++row) {
    const auto pick = random() % 20;
    if (pick == 0) {
      out += "\n";  // blank record
      continue;
    }
    out += std::to_string(row) + ",";
    out += texts[random() % texts.size()] + ",";
    out += pick == 1 ? "2.5" : pick == 2 ? "99999999999999999999" : std::to_string(random() % 7);
    if (pick != 3) out += std::string(",") + (random() % 2 ? "TRUE" : "false");
    out += random() % 3 ? "\n" : "\r\n";
  }
  return out + "last,\"x\ny\",,true";  // no final line end
}

TEST_F(PartitionReadTest, RangesCutAtAnyBlockSizeReadLikeOneRead) {
  for (const unsigned seed : {1U, 2U, 3U}) {
    const auto path = write(messy_file(seed, 300));
    const Frame whole = CsvReader(CsvConfig{}).read(path);
    for (const std::uint64_t blocksize : {1, 2, 3, 7, 64, 500, 100000}) {
      EXPECT_TRUE(frames_equal(read_in_ranges(path, CsvConfig{}, blocksize), whole))
          << "seed " << seed << ", blocksize " << blocksize;
    }
  }
}

TEST_F(PartitionReadTest, FilesWithoutHeaderAndWithSelectionOptions) {
  const auto path = write(
      "\xEF\xBB\xBF"
      "1,\"a\nb\",x\n\n2,3\n4,5,6,7\n");
  CsvConfig config;
  config.has_header = false;
  for (const std::uint64_t blocksize : {1, 4, 100}) {
    EXPECT_TRUE(
        frames_equal(read_in_ranges(path, config, blocksize), CsvReader(config).read(path)));
  }
  config.delimiter = ';';  // one field per record, the whole line
  EXPECT_TRUE(frames_equal(read_in_ranges(path, config, 3), CsvReader(config).read(path)));
}

// Names, selection and types of a read of ranges are the plain read's, the types folded over
// the ranges in order; a usecols name without a column fails as the plain read does.
TEST(RangeColumnsTest, FoldAndSelect) {
  const PartitionTypes first{{DType::INT64, DType::NULL_TYPE}, 2, 2};
  const PartitionTypes empty{{}, 0, std::nullopt};
  const PartitionTypes last{{DType::FLOAT64, DType::NULL_TYPE, DType::BOOL}, 1, 3};
  CsvConfig config;
  config.has_header = false;
  const RangeColumns generated = columns_of_ranges({}, config, {empty, first, last});
  EXPECT_EQ(generated.names, (std::vector<std::string>{"col_0", "col_1"}));
  EXPECT_EQ(generated.types, (std::vector<DType>{DType::FLOAT64, DType::STRING}));
  EXPECT_TRUE(columns_of_ranges({}, config, {empty}).names.empty());

  config.has_header = true;
  config.usecols = std::vector<std::string>{"c", "a", "c"};
  const RangeColumns chosen = columns_of_ranges({"a", "b", "c", "d"}, config, {first, last});
  EXPECT_EQ(chosen.names, (std::vector<std::string>{"c", "a", "c"}));
  EXPECT_EQ(chosen.positions, (std::vector<std::size_t>{2, 0, 2}));
  EXPECT_EQ(chosen.types, (std::vector<DType>{DType::BOOL, DType::FLOAT64, DType::BOOL}));
  config.usecols = std::vector<std::string>{"a", "x"};
  EXPECT_EQ(message_of<std::runtime_error>([&] {
              columns_of_ranges({"a", "b"}, config, {first});
            }),
            "Column not found: x");
}

// Exact cuts against a byte-by-byte walk of the quote rule, and guessed cuts against plain line
// ends, for every block size over a file of quoted line ends and doubled quotes: the counter's
// 64-byte blocks hold several targets, and targets fall inside quoted fields.
TEST_F(PartitionReadTest, CutsMatchAPlainWalk) {
  std::string text = "h\n";
  const char* const records[] = {"\"a\nb\"\"\n\",x\n", "12,\"\"\n", "\n"};
  for (int i = 0; i < 40; ++i) text += records[i % 3];
  const auto path = write(text);
  const std::uint64_t start = 2;
  // The start after the first line feed at or after `from`, outside quotes when `quotes`.
  const auto line_start_from = [&](std::uint64_t from, bool quotes) {
    bool inside = false;
    for (std::uint64_t i = start; i < text.size(); ++i) {
      if (quotes && text[i] == '"') inside = !inside;
      if (text[i] == '\n' && !inside && i >= from) return i + 1;
    }
    return std::uint64_t{text.size()};
  };
  for (std::uint64_t blocksize = 1; blocksize < text.size(); ++blocksize) {
    std::vector<std::uint64_t> exact;
    for (std::uint64_t target = start + blocksize; target < text.size();) {
      const std::uint64_t cut = line_start_from(target - 1, true);
      if (cut < text.size()) exact.push_back(cut);
      while (target <= cut) target += blocksize;
    }
    std::vector<std::uint64_t> guessed;
    for (std::uint64_t target = start + blocksize; target < text.size(); target += blocksize) {
      const std::uint64_t cut =
          line_start_from(std::max(target - 1, guessed.empty() ? start : guessed.back()), false);
      if (cut < text.size() && (guessed.empty() || cut > guessed.back())) guessed.push_back(cut);
    }
    EXPECT_EQ(record_starts_near(path, start, blocksize), exact) << blocksize;
    EXPECT_EQ(line_starts_near(FileBuffer(path), start, blocksize), guessed) << blocksize;
  }
}

TEST_F(PartitionReadTest, CutsLandOnlyAfterLineEndsOutsideQuotes) {
  const auto path = write("h\n\"1\n2\n3\"\nab\n\"\"\"\n\"\n");
  // Record starts: 2, 10, 13 (after the quoted field), 19 is the end.
  EXPECT_EQ(record_starts_near(path, 2, 1), (std::vector<std::uint64_t>{10, 13}));
  EXPECT_EQ(record_starts_near(path, 2, 8), (std::vector<std::uint64_t>{10}));
  EXPECT_EQ(record_starts_near(path, 2, 9), (std::vector<std::uint64_t>{13}));
  EXPECT_EQ(record_starts_near(path, 2, 100), (std::vector<std::uint64_t>{}));
  EXPECT_THROW(record_starts_near(path, 2, 0), std::invalid_argument);
  EXPECT_EQ(message_of<std::runtime_error>([&] { record_starts_near(path + "x", 0, 1); }),
            std::string(kCannotOpenFile) + path + "x");
}

TEST_F(PartitionReadTest, RangeEndingInsideAQuoteFailsAndHeaderErrorsAreTheReaders) {
  const auto path = write("a,b\n1,2\n3,\"open\n");
  const FileHead head = read_file_head(path, CsvConfig{});
  EXPECT_EQ(head.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(head.data_start, 4u);
  EXPECT_EQ(message_of<std::runtime_error>([&] {
              infer_partition_types(path, CsvConfig{}, {8, head.size});
            }),
            kUnterminatedQuote);
  const auto first = infer_partition_types(path, CsvConfig{}, {4, 8});
  EXPECT_EQ(first.rows, 1u);
  EXPECT_EQ(first.types, (std::vector<DType>{DType::INT64, DType::INT64}));

  const auto duplicate = write("a,a\n");
  EXPECT_EQ(message_of<std::runtime_error>([&] { read_file_head(duplicate, CsvConfig{}); }),
            std::string(kDuplicateColumnName) + "a");
  const auto empty = write("");
  const FileHead none = read_file_head(empty, CsvConfig{});
  EXPECT_FALSE(none.has_header_record);
  EXPECT_EQ(none.data_start, 0u);
}

// A range the file no longer holds in full (it was cut after the ranges were found) is reported
// as a changed file by both passes; an empty range past the end reads as empty.
TEST_F(PartitionReadTest, RangeBeyondTheFileEndIsAChangedFile) {
  const auto path = write("a,b\n1,2\n3,4\n");
  const std::vector<std::string> names{"a", "b"};
  const std::vector<std::size_t> positions{0, 1};
  const std::vector<DType> types{DType::INT64, DType::INT64};
  for (const PartitionRange range : {PartitionRange{8, 13}, PartitionRange{20, 30}}) {
    EXPECT_EQ(
        message_of<std::runtime_error>([&] { infer_partition_types(path, CsvConfig{}, range); }),
        kFileChanged);
    EXPECT_EQ(message_of<std::runtime_error>(
                  [&] { read_partition(path, CsvConfig{}, range, names, positions, types); }),
              kFileChanged);
  }
  EXPECT_EQ(infer_partition_types(path, CsvConfig{}, {30, 30}).rows, 0u);
  const auto empty = write("", "empty.csv");  // the partition of an empty file among others
  EXPECT_EQ(infer_partition_types(empty, CsvConfig{}, {0, 0}).rows, 0u);
  EXPECT_EQ(read_partition(empty, CsvConfig{}, {0, 0}, names, positions, types).num_rows(), 0u);
  EXPECT_EQ(read_partition(path, CsvConfig{}, {8, 12}, names, positions, types).num_rows(), 1u);
}

TEST_F(PartitionReadTest, GivenTypesKeepTheOriginalTextAndRepeatedPositions) {
  const auto path = write("a\n007\n+7\n\n");
  const Frame frame = read_partition(path, CsvConfig{}, {2, 10}, {"a", "again"}, {0, 0},
                                     {DType::STRING, DType::FLOAT64});
  EXPECT_TRUE(
      clean_test::cells_are(frame.column(0), {clean_test::text("007"), clean_test::text("+7")}));
  EXPECT_TRUE(clean_test::cells_are(frame.column(1), {7.0, 7.0}));
}

// Raw fields and their texts: numbers of every form, bools, quoted fields, texts that only
// start like numbers, and the empty field.
const std::vector<std::pair<std::string, std::string>> kFields{
    {"7", "7"},
    {"-0", "-0"},
    {"007", "007"},
    {"2.5", "2.5"},
    {"1e5", "1e5"},
    {"99999999999999999999", "99999999999999999999"},
    {"+5", "+5"},
    {" 5", " 5"},
    {"0x10", "0x10"},
    {"nan", "nan"},
    {"-", "-"},
    {"TRUE", "TRUE"},
    {"false", "false"},
    {"yes", "yes"},
    {"12abc", "12abc"},
    {"\"12\"", "12"},
    {"\"tr\"\"ue\"", "tr\"ue"},
    {"", ""}};

// The typing pass over every pair of fields in one column: the fold of infer_field_type with
// promote, whichever field comes first. Each pair is a column of a two-record file.
TEST_F(PartitionReadTest, TypingPassFoldsEveryPairOfFieldsLikeTheReader) {
  std::string first;
  std::string second;
  std::vector<DType> expected;
  for (const auto& [raw_a, text_a] : kFields) {
    for (const auto& [raw_b, text_b] : kFields) {
      first += raw_a + ",";
      second += raw_b + ",";
      expected.push_back(promote(infer_field_type(text_a), infer_field_type(text_b)));
    }
  }
  first.back() = '\n';
  second.back() = '\n';
  const auto path = write(first + "\r\n" + second);
  const PartitionTypes types = infer_partition_types(path, CsvConfig{}, {0, first.size() * 2 + 2});
  EXPECT_EQ(types.types, expected);
  EXPECT_EQ(types.rows, 2u);
  EXPECT_EQ(types.first_width, expected.size());
}

// A typing pass that checks widths notes every wide row; rows it skips leave the types as the
// other rows give them, rows it keeps take part as usual.
TEST_F(PartitionReadTest, WideRowsAreNotedAndSkippedOnesTakeNoPartInTheTypes) {
  const std::string text = "1,true\n2.5,x,3\n\n3,false\ny,1,2,3\n";
  const auto path = write(text);
  const PartitionRange range{0, text.size()};
  for (const bool skip : {false, true}) {
    WideRecords wide;
    const PartitionTypes types =
        infer_partition_types(path, CsvConfig{}, range, ReadRules{}, WideFold{&wide, 2, skip});
    EXPECT_EQ(wide, (WideRecords{{1, 3, 2}, {3, 4, 2}}));
    EXPECT_EQ(types.rows, 4u);
    const std::vector<DType> kept{DType::INT64, DType::BOOL};
    if (skip) {
      EXPECT_EQ(types.types, kept);
    } else {
      EXPECT_EQ(types.types, infer_partition_types(path, CsvConfig{}, range).types);
    }
  }
}

// A given type is kept whatever a field holds: a field that does not fit is read as a cast of
// its text would read it. One position read in every type at once.
TEST_F(PartitionReadTest, FieldsThatDoNotFitAGivenTypeReadAsACast) {
  const std::vector<DType> types{DType::STRING, DType::INT64, DType::FLOAT64, DType::BOOL,
                                 DType::NULL_TYPE};
  std::string file;
  for (const auto& field : kFields) file += field.first + ",x\n";
  const auto path = write(file);
  const Frame frame = read_partition(path, CsvConfig{}, {0, file.size()}, {"s", "i", "f", "b", "n"},
                                     {0, 0, 0, 0, 0}, types);
  ASSERT_EQ(frame.num_rows(), kFields.size());
  for (std::size_t output = 0; output < types.size(); ++output) {
    const DType type = types[output] == DType::NULL_TYPE ? DType::STRING : types[output];
    std::vector<CellValue> expected;
    for (const auto& field : kFields) expected.push_back(parse_field_value(field.second, type));
    EXPECT_EQ(frame.column(output).dtype(), type);
    EXPECT_TRUE(clean_test::cells_are(frame.column(output), expected));
  }
}

}  // namespace
}  // namespace pelto
