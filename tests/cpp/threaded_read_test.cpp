// One file read in parts on several threads gives the frame of one plain read, and the plain
// read's errors.
#include "csv/parallel/threaded_read.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "clean_test_support.h"
#include "csv/read/csv_reader.h"
#include "csv/read/frame_read.h"
#include "many_columns_file.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

using clean_test::frames_equal;
using clean_test::message_of;

using PartedReadTest = TempDirectoryTest;

// Rows whose columns change type at random places: ints that meet floats, "-0", a late text (or
// a late float), bools in two spellings, empty fields, a column empty but in its last rows;
// quoted line ends and delimiters (or an empty column), CR LF, blank lines and ragged records,
// so cuts fall next to every one of them. Without text the parted read is not sent to one thread.
std::string changing_file(unsigned seed, int rows, bool text) {
  std::mt19937 random(seed);
  const auto pick = [&random](unsigned n) { return random() % n; };
  std::string out =
      "\xEF\xBB\xBF"
      "id;note;amount;flag;code;late\r\n";
  for (int row = 0; row < rows; ++row) {
    if (pick(25) == 0) out += pick(2) ? "\n" : "\r\n";
    out += std::to_string(row) + ";";
    const char* const notes[] = {"plain", "\"two\nlines\"", "\"a;b\"", "\"q\"\"q\"", ""};
    out += std::string(text ? notes[pick(5)] : "") + ";";
    const unsigned amount = pick(40);
    out += amount == 0 ? "2.5" : amount == 1 ? "-0" : amount == 2 ? "" : std::to_string(amount);
    if (pick(15) != 0) {  // else a short record
      out += std::string(";") + (pick(2) ? "TRUE" : "false") + ";";
      out += row != rows - 3 ? std::to_string(pick(1000)) : text ? "n/a" : "2.5";
      out += ";";
      if (row >= rows - 5) out += std::to_string(row);  // empty but in the last range
    }
    out += pick(3) ? "\n" : "\r\n";
  }
  return out;
}

TEST_F(PartedReadTest, AnyNumberOfPartsReadsLikeOnePlainRead) {
  CsvConfig semicolons;
  semicolons.delimiter = ';';
  CsvConfig no_header = semicolons;
  no_header.has_header = false;
  CsvConfig some_columns = semicolons;
  some_columns.usecols = std::vector<std::string>{"note", "code", "amount", "note"};
  for (const auto& [seed, text] : {std::pair{1U, true}, {2U, true}, {3U, false}}) {
    // More records than the first ones that decide which columns are text in place.
    const auto path = write(changing_file(seed, 2500, text));
    for (const CsvConfig& config : {semicolons, no_header, some_columns}) {
      const Frame whole = CsvReader(config).read(path);
      for (const std::size_t parts : {2, 3, 16, 1000}) {
        const auto parted = try_read_in_parts(path, config, parts, 3);
        ASSERT_TRUE(parted.has_value()) << "parts " << parts;
        EXPECT_TRUE(frames_equal(*parted, whole)) << "seed " << seed << ", parts " << parts;
        EXPECT_TRUE(frames_equal(read_in_parts(path, config, parts, 2), whole));
      }
    }
  }
}

// Number columns past the first records are written in place while they keep their type; one
// that changes later (to floats, to text, or through "-0" to floats) in the first, a middle or
// the last range leaves that storage, and the read still gives the plain read's frame.
TEST_F(PartedReadTest, NumberColumnsThatChangeAfterTheFirstRecordsReadLikeOnePlainRead) {
  constexpr int kRows = 6000;
  for (const int change : {2100, 3500, kRows - 2}) {
    std::string file = "same,floats,text,zero,flag\n";
    for (int row = 0; row < kRows; ++row) {
      const std::string n = std::to_string(row % 977);
      file += n + "," + (row == change ? "2.5" : n) + "," + (row == change ? "x" : n) + ",";
      file += (row == change ? "-0" : row == change + 1 ? "0.5" : n) + ",";
      file += row % 3 ? "true\n" : "\n";
    }
    const auto path = write(file);
    const Frame whole = CsvReader(CsvConfig{}).read(path);
    for (const std::size_t parts : {2, 3, 7}) {
      const auto parted = try_read_in_parts(path, CsvConfig{}, parts, 2);
      ASSERT_TRUE(parted.has_value());
      EXPECT_TRUE(frames_equal(*parted, whole)) << "change " << change << ", parts " << parts;
    }
  }
}

TEST_F(PartedReadTest, ManyColumnsReadLikeOnePlainRead) {
  const auto path = write(many_columns(8000));
  const Frame whole = CsvReader(CsvConfig{}).read(path);
  for (const std::size_t parts : {2, 5}) {
    const auto parted = try_read_in_parts(path, CsvConfig{}, parts, 2);
    ASSERT_TRUE(parted.has_value()) << "parts " << parts;
    EXPECT_TRUE(frames_equal(*parted, whole)) << "parts " << parts;
  }
}

TEST_F(PartedReadTest, FilesTooSmallToCutAndRowLimitsTakeThePlainRead) {
  CsvConfig first_rows;
  first_rows.nrows = 2;
  const struct {
    std::string bytes;
    CsvConfig config;
  } cases[] = {{"", {}}, {"a,b\n", {}}, {"a,b\n1,2\n", {}}, {"a\n1\n2\n3\n", first_rows}};
  for (const auto& [bytes, config] : cases) {
    const auto path = write(bytes);
    EXPECT_TRUE(frames_equal(read_in_parts(path, config, 4, 2), CsvReader(config).read(path)))
        << bytes;
  }
}

TEST_F(PartedReadTest, FailuresAreThePlainReadsErrors) {
  const auto open_quote = write("a,b\n1,2\n3,\"4\n5,6\n", "open.csv");
  const auto rows = write("a,b\n1,2\n3,4\n5,6\n", "rows.csv");
  CsvConfig missing_column;
  missing_column.usecols = std::vector<std::string>{"b", "zz"};
  const struct {
    std::string path;
    CsvConfig config;
  } cases[] = {{open_quote, {}}, {rows, missing_column}, {rows + ".gone", {}}};
  for (const auto& [path, config] : cases) {
    const std::string expected =
        message_of<std::runtime_error>([&] { CsvReader(config).read(path); });
    ASSERT_NE(expected, "no exception");
    EXPECT_EQ(message_of<std::runtime_error>([&] { read_in_parts(path, config, 3, 2); }), expected);
  }
}

// The table read, on one thread or in parts, holds exactly the table of the frame read: its
// names, types, values and nulls. In parts, each range writes blocks of its own and the joined
// text column keeps them all.
TEST_F(PartedReadTest, TableReadsHoldTheFrameReadsTable) {
  const auto same = [](const TableData& table, const Frame& frame) {
    const TableData expected = TableData::from_frame(frame);
    std::vector<LogicalType> types;
    std::vector<LogicalType> expected_types;
    for (const TableColumn& column : table.columns()) types.push_back(column.type);
    for (const TableColumn& column : expected.columns()) expected_types.push_back(column.type);
    return types == expected_types && table.num_rows() == expected.num_rows() &&
           frames_equal(table.to_frame(), frame);
  };
  CsvConfig semicolons;
  semicolons.delimiter = ';';
  CsvConfig some_columns = semicolons;
  some_columns.usecols = std::vector<std::string>{"note", "code", "amount", "note"};
  for (const unsigned seed : {1U, 2U}) {
    const auto path = write(changing_file(seed, 2500, true));
    for (const CsvConfig& config : {semicolons, some_columns}) {
      const Frame whole = CsvReader(config).read(path);
      EXPECT_TRUE(same(read_table(path, config, {}), whole)) << "seed " << seed;
      for (const std::size_t parts : {2, 3, 16}) {
        const auto parted = try_read_table_in_parts(path, config, parts, 3);
        ASSERT_TRUE(parted.has_value()) << "parts " << parts;
        EXPECT_TRUE(same(*parted, whole)) << "seed " << seed << ", parts " << parts;
      }
    }
  }
  // Long texts in every range: the joined column has one block (at least) per range.
  std::string file = "id,text\n";
  for (int row = 0; row < 4000; ++row)
    file += std::to_string(row) + ",a text of more than twelve bytes " + std::to_string(row) + "\n";
  const auto path = write(file);
  const auto parted = try_read_table_in_parts(path, CsvConfig{}, 4, 2);
  ASSERT_TRUE(parted.has_value());
  EXPECT_TRUE(same(*parted, CsvReader(CsvConfig{}).read(path)));
  EXPECT_EQ(std::get<TextColumn>(parted->column(1).storage).blocks().size(), 4U);
}

}  // namespace
}  // namespace pelto
