// Reading files through the core API: typed storage, the reader's own options, file access.
#include "csv/read/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/file_buffer.h"
#include "io/mapping_guard.h"
#include "many_columns_file.h"
#include "temp_directory_test.h"

namespace pelto {
namespace {

class CsvFileTest : public TempDirectoryTest {
 protected:
  static std::string error_of(const CsvReader& reader, const std::string& path) {
    try {
      reader.read(path);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }
};

TEST_F(CsvFileTest, ColumnsHoldTypedValuesWithPlaceholdersInNullRows) {
  const auto path = write("i,f,s,b\n1,1e400,x,true\n,2.5,,\n3\n");
  const Frame frame = CsvReader(CsvConfig{}).read(path);
  ASSERT_EQ(frame.shape(), (std::pair<std::uint64_t, std::uint64_t>{3, 4}));
  EXPECT_EQ(std::get<Int64Vector>(frame.column("i").data()), (Int64Vector{1, 0, 3}));
  EXPECT_EQ(std::get<Float64Vector>(frame.column("f").data()), (Float64Vector{0.0, 2.5, 0.0}));
  EXPECT_EQ(std::get<StringVector>(frame.column("s").data()), (StringVector{"x", "", ""}));
  EXPECT_EQ(std::get<BoolVector>(frame.column("b").data()), (BoolVector{true, false, false}));
  EXPECT_EQ(frame.column("i").null_mask(), (NullMask{false, true, false}));
  EXPECT_EQ(frame.column("f").null_mask(), (NullMask{true, false, true}));
  EXPECT_EQ(frame.column("b").null_mask(), (NullMask{false, true, true}));
  // Storage is sized once for the rows read, with nothing spare.
  EXPECT_EQ(std::get<Int64Vector>(frame.column("i").data()).capacity(), 3u);
}

// Several megabytes of records that cross the run boundaries of a regular file every way:
// quoted line ends, a record larger than a run, blank lines of both kinds, and columns that
// change type late (parsed again over all runs).
std::string records_across_runs() {
  std::mt19937_64 random(5);
  std::string text = "i,f,s,late,bools\r\n";
  const std::size_t rows = 120000;
  for (std::size_t row = 0; row < rows; ++row) {
    text += std::to_string(static_cast<std::int64_t>(random() % 2000001) - 1000000);
    text += ",";
    if (row % 7 != 0)
      text.append(std::to_string(random() % 100000)).append(".").append(std::to_string(row % 97));
    text += ",";
    switch (random() % 5) {
      case 0:
        text += "\"two\nlines, \"\"quoted\"\"\r\n\"";
        break;
      case 1:
        text += "plain";
        break;
      default:
        text.append("w").append(std::to_string(random() % 1000));
    }
    text += ",";
    text += row == rows - 3 ? std::string("text at last") : std::to_string(row);
    text += random() % 2 ? ",true" : ",FALSE";
    text += row % 3 ? "\n" : "\r\n";
    if (row % 5000 == 0) text += row % 10000 ? "\n" : "\r\r\n";
    if (row == rows / 2) {
      text.append("1,2,\"").append(1500000, 'x').append("\n\"\"y\",3,true\n");
    }
  }
  return text;
}

void expect_same_frames(const Frame& a, const Frame& b) {
  ASSERT_EQ(a.shape(), b.shape());
  for (std::size_t i = 0; i < a.columns().size(); ++i) {
    const Column& x = a.column(i);
    const Column& y = b.column(i);
    EXPECT_EQ(x.name(), y.name());
    EXPECT_EQ(x.dtype(), y.dtype());
    EXPECT_TRUE(x.data() == y.data()) << x.name();
    EXPECT_EQ(x.null_mask(), y.null_mask()) << x.name();
  }
}

// A regular file is read in runs; a held whole buffer (here through an nrows limit beyond the
// end) must give the same frame, with and without a header row.
TEST_F(CsvFileTest, RunsOfARegularFileReadAsTheWholeFile) {
  const std::string text = records_across_runs();
  const auto path = write(text);
  for (const bool header : {true, false}) {
    CsvConfig config;
    config.has_header = header;
    CsvConfig held = config;
    held.nrows = UINT64_MAX;
    const Frame frame = CsvReader(config).read(path);
    EXPECT_EQ(frame.num_rows(), header ? 120001u : 120002u);
    expect_same_frames(frame, CsvReader(held).read(path));
    if (header) {
      EXPECT_EQ(frame.column("late").dtype(), DType::STRING);
    }
  }
  write(text + "1,2,\"open");
  EXPECT_EQ(error_of(CsvReader(CsvConfig{}), path), "Unterminated quoted CSV record");
}

// A column typed as numbers or bools that meets a text late keeps every field's own text,
// whether its values can be printed back (plain ints, lowercase bools) or the file is walked
// again (other spellings), from a regular file and from the held bytes of an nrows read.
TEST_F(CsvFileTest, LateTextKeepsEveryFieldsOwnText) {
  const std::vector<std::vector<std::string>> columns = {
      {"12", "-3", "0", "", "-9223372036854775808", "NA"},
      {"007", "5", "NA"},
      {"-0", "1", "NA"},
      {"+5", "1", "NA"},
      {" 5", "1", "NA"},
      {"1", "2.50", "NA"},
      {"true", "false", "", "x"},
      {"True", "false", "x"},
      {"true", "5"},
  };
  for (const auto& texts : columns) {
    std::string text = "c,other\n";  // a second column, so that an empty field is no blank line
    for (const auto& field : texts) text += field + ",x\n";
    const auto path = write(text);
    CsvConfig held;
    held.nrows = texts.size();
    for (const CsvConfig& config : {CsvConfig{}, held}) {
      const Column column = CsvReader(config).read(path).column("c");
      ASSERT_EQ(column.dtype(), DType::STRING) << text;
      const auto& strings = std::get<StringVector>(column.data());
      ASSERT_EQ(strings.size(), texts.size());
      for (std::size_t row = 0; row < texts.size(); ++row) {
        EXPECT_EQ(strings[row], texts[row]) << text;
        EXPECT_EQ(column.null_mask()[row], texts[row].empty()) << text;
      }
    }
  }
}

// Files of many columns are written to storage in staged runs of rows; each column must come
// out as it does when read among few columns, which are written directly.
TEST_F(CsvFileTest, ManyColumnsReadAsAFewAtATime) {
  const auto path = write(many_columns(8000));
  const Frame frame = CsvReader(CsvConfig{}).read(path);
  ASSERT_EQ(frame.shape(), (std::pair<std::uint64_t, std::uint64_t>{8000, 150}));
  EXPECT_EQ(frame.column("c3").dtype(), DType::FLOAT64);
  EXPECT_EQ(frame.column("c4").dtype(), DType::STRING);
  EXPECT_EQ(frame.column("c5").dtype(), DType::FLOAT64);
  const std::vector<std::string> names = frame.column_names();
  for (std::size_t first = 0; first < names.size(); first += 50) {
    CsvConfig few;
    few.usecols = std::vector<std::string>(names.begin() + first, names.begin() + first + 50);
    const Frame expected = CsvReader(few).read(path);
    for (const std::string& name : *few.usecols) {
      const Column& column = frame.column(name);
      EXPECT_EQ(column.dtype(), expected.column(name).dtype()) << name;
      EXPECT_TRUE(column.data() == expected.column(name).data()) << name;
      EXPECT_EQ(column.null_mask(), expected.column(name).null_mask()) << name;
    }
  }
}

// Where a file cannot be mapped safely (here: every guard of the process is taken), its runs
// are read through a buffer instead, with the same result.
TEST_F(CsvFileTest, RunsReadThroughABufferWhenNoMappingGuardIsFree) {
  const auto path = write(records_across_runs());
  const Frame mapped = CsvReader(CsvConfig{}).read(path);
  const char anywhere = 0;
  std::vector<std::unique_ptr<MappingGuard>> guards;
  do {
    guards.push_back(std::make_unique<MappingGuard>(&anywhere, 1));
  } while (guards.back()->active());
  expect_same_frames(CsvReader(CsvConfig{}).read(path), mapped);
}

TEST_F(CsvFileTest, ReaderKeepsTheOptionsItWasBuiltWith) {
  const auto path = write("a;b\n1;2\n");
  CsvConfig config;
  config.delimiter = ';';
  config.usecols = std::vector<std::string>{"b"};
  const CsvReader reader(config);
  config.delimiter = ',';
  config.usecols->push_back("missing");
  const Frame frame = reader.read(path);
  EXPECT_EQ(frame.column_names(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(reader.parse_line("x;y"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(CsvFileTest, SchemaScan) {
  const auto path = write("b,a,c\n1,2.5,\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"b", "int64"}, {"a", "float64"}, {"c", "string"}};
  EXPECT_EQ(CsvReader(CsvConfig{}).scan_schema(path), expected);
}

TEST_F(CsvFileTest, FileAccessErrors) {
  const CsvReader reader{CsvConfig{}};
  const auto missing = (directory_ / "missing.csv").string();
  EXPECT_EQ(error_of(reader, missing), "Cannot open file: " + missing);
  EXPECT_EQ(error_of(reader, directory_.string()), "Cannot open file: " + directory_.string());
  EXPECT_EQ(error_of(reader, "/proc/self/mem"),
            "Cannot read file: /proc/self/mem: Input/output error");
}

TEST_F(CsvFileTest, BufferGrowsBlockByBlockAndReleasesWalkedPages) {
  std::string bytes(3 << 20, 'x');
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>('a' + i % 26);
  FileBuffer buffer(write(bytes));
  ASSERT_TRUE(buffer.read_more());
  EXPECT_LT(buffer.bytes().size(), bytes.size());
  EXPECT_EQ(buffer.bytes(), std::string_view(bytes).substr(0, buffer.bytes().size()));
  buffer.read_all();
  EXPECT_TRUE(buffer.at_end());
  EXPECT_FALSE(buffer.read_more());
  EXPECT_EQ(buffer.bytes(), bytes);
  buffer.release_before(1 << 20);
  EXPECT_EQ(buffer.bytes().substr(1 << 20), std::string_view(bytes).substr(1 << 20));
}

}  // namespace
}  // namespace pelto
