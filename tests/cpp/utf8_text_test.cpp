// UTF-8 checked and repaired in pieces: the same answer wherever the pieces are cut.
#include "io/utf8_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pelto {
namespace {

constexpr std::size_t kValid = std::string::npos;

// Where the first invalid sequence starts when `text` is fed in pieces cut at `cut`.
std::size_t checked_in_two(const std::string& text, std::size_t cut) {
  Utf8Pieces pieces;
  try {
    pieces.check(std::string_view(text).substr(0, cut));
    pieces.check(std::string_view(text).substr(cut));
    pieces.finish_check();
  } catch (const InvalidUtf8& error) {
    return error.offset;
  }
  return kValid;
}

std::string repaired_in_two(const std::string& text, std::size_t cut) {
  Utf8Pieces pieces;
  std::vector<char> out(Utf8Pieces::max_output(text.size()) + 8);
  std::size_t size = pieces.repair(std::string_view(text).substr(0, cut), out.data());
  size += pieces.repair(std::string_view(text).substr(cut), out.data() + size);
  size += pieces.finish_repair(out.data() + size);
  return {out.data(), size};
}

TEST(Utf8Text, FirstInvalidSequence) {
  const std::string ascii_run(100, 'a');  // past the 64-byte ASCII blocks
  struct Case {
    std::string text;
    std::size_t invalid;  // kValid when the text is valid
  };
  const std::vector<Case> cases = {
      {"plain, text\n", kValid},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", kValid},
      {"caf\xE9", 3},                        // Latin-1 byte
      {"\xC0\xAF", 0},                       // overlong
      {"\xE0\x80\x80", 0},                   // overlong three-byte form
      {"ab\xED\xA0\x80", 2},                 // a surrogate
      {"\xF4\x90\x80\x80", 0},               // above U+10FFFF
      {"x\xE2\x82", 1},                      // cut short by the end
      {"\x80", 0},                           // a lone continuation byte
      {ascii_run + "\xFF" + ascii_run, 100},  // after the block path
  };
  for (const Case& c : cases) {
    const std::size_t expected = c.invalid == kValid ? c.text.size() : c.invalid;
    EXPECT_EQ(first_invalid_utf8(c.text), expected) << c.text;
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut)
      EXPECT_EQ(checked_in_two(c.text, cut), c.invalid) << c.text << " cut at " << cut;
  }
  EXPECT_TRUE(valid_utf8_head("ok \xE2\x82"));  // a head may end inside a character
  EXPECT_FALSE(valid_utf8_head("no \xE2\x41"));
}

// Where a text stops being well-formed, straight from the Unicode table, one sequence at a time.
std::size_t reference_first_invalid(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    if (i + length > text.size()) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return i;
    }
    i += length;
  }
  return text.size();
}

TEST(Utf8Text, BlockCheckAgreesWithTheTableOnRandomText) {
  const std::vector<std::string> pieces = {
      "a", "bc", ",", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\xC3", "\xE2\x82", "\x80", "\xC0\xAF",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF"};
  std::mt19937 random(29);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, 'x');  // ASCII first, so that blocks start anywhere
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) {
      // Mostly valid pieces, so that a fault comes late, after whole valid blocks.
      const std::size_t pick = random() % 8 == 0 ? random() % pieces.size() : random() % 9;
      text += pieces[pick];
    }
    ASSERT_EQ(first_invalid_utf8(text), reference_first_invalid(text)) << text;
  }
}

// Long texts: runs of ASCII as long as a kilobyte or more are passed over at once, so faults
// just before, inside and after such runs, at every alignment, are what this looks for.
TEST(Utf8Text, BlockCheckAgreesWithTheTableAcrossLongAsciiRuns) {
  const std::vector<std::string> pieces = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                           "\xC3",     "\xE2\x82",     "\x80",
                                           "\xED\xA0\x80", "\xFF"};
  std::mt19937 random(2029);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int segments = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < segments; ++i) {
      text.append(random() % 2600, 'x');
      // Mostly valid letters; a fault in one text of about five.
      const std::size_t pick = random() % 24 == 0 ? 3 + random() % 5 : random() % 3;
      text += pieces[pick];
    }
    ASSERT_EQ(first_invalid_utf8(text), reference_first_invalid(text)) << text.size();
  }
}

TEST(Utf8Text, RepairReplacesEachMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string repaired;
  };
  // As bytes.decode("utf-8", "replace") gives them.
  const std::vector<Case> cases = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"caf\xE9!", "caf" + fffd + "!"},
      {"\xE2\x82" "A", fffd + "A"},  // a valid start cut short is one replacement
      {"\xF0\x9F\x98", fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},  // no surrogates: each byte on its own
      {"\xC0\xAF", fffd + fffd},
      {"\xFF\xFE", fffd + fffd},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut)
      EXPECT_EQ(repaired_in_two(c.text, cut), c.repaired) << c.text << " cut at " << cut;
  }
}

}  // namespace
}  // namespace pelto
