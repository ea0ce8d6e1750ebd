// Input rewritten before a read: decoded, preamble and comments left out, in a memory file.
#include "csv/read/prepared_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "temp_directory_test.h"

namespace pelto {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PreparedInputTest : public TempDirectoryTest {};

TEST_F(PreparedInputTest, DecodesAndLeavesLinesOut) {
  ReadOptions options;
  options.encoding = TextEncoding::LATIN1;
  options.skip_rows = 1;
  options.comment = '#';
  const std::string path = write("Report\xE9\nnom,ville\n#\xE9t\xE9\nRen\xE9,\"#x\n#y\"\n");
  const PreparedInput input(path, options);
  EXPECT_TRUE(input.rewritten());
  EXPECT_EQ(contents(input.path()), "nom,ville\nRen\xC3\xA9,\"#x\n#y\"\n");
}

TEST_F(PreparedInputTest, ReadsInPlaceWhenNothingChanges) {
  const std::string path = write("a,b\n1,\"#2\"\n");
  ReadOptions comments;
  comments.comment = '#';
  EXPECT_EQ(PreparedInput(path, comments).path(), path);
  EXPECT_EQ(PreparedInput(path, ReadOptions{}).path(), path);
  comments.skip_rows = 1;
  const PreparedInput skipped(path, comments);
  EXPECT_EQ(contents(skipped.path()), "1,\"#2\"\n");
}

TEST_F(PreparedInputTest, EmptyInputDecodesToAnEmptyFile) {
  ReadOptions options;
  options.encoding = TextEncoding::CP1252;
  options.comment = '#';
  const PreparedInput input(write(""), options);
  EXPECT_EQ(contents(input.path()), "");
}

TEST_F(PreparedInputTest, Errors) {
  ReadOptions utf16;
  utf16.encoding = TextEncoding::UTF16LE;
  const std::string odd = write(std::string("a\0,\0b", 5));
  EXPECT_THROW(PreparedInput(odd, utf16), std::runtime_error);
  try {
    PreparedInput(directory_ / "missing.csv", utf16);
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file: " + (directory_ / "missing.csv").string());
  }
}

}  // namespace
}  // namespace pelto
