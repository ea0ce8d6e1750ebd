// Reading files through the core API: typed storage, the reader's own options, file access.
#include "csv/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "csv/file_buffer.h"

namespace pelto {
namespace {

class CsvFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelto_csv_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string write(const std::string& bytes) {
    const auto path = (directory_ / "data.csv").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string error_of(const CsvReader& reader, const std::string& path) {
    try {
      reader.read(path);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "";
  }

  std::filesystem::path directory_;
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
