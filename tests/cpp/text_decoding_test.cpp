// Decoding other encodings to UTF-8: code points, the fast path's edges, pieces, bad UTF-16.
#include "io/text_decoding.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelto {
namespace {

// The input decoded in pieces of `piece` bytes (0: all at once).
std::string decoded(TextEncoding encoding, const std::string& input, std::size_t piece = 0,
                    bool replace_invalid = false) {
  // One decoder lives through the whole call, so a character cut between two pieces can be
  // completed by the next piece.
  TextDecoder decoder(encoding, replace_invalid);
  std::string out;
  // The step is at least one even for empty input. The loop body then never runs, and whatever
  // comes out is written by finish alone.
  const std::size_t step = piece == 0 ? std::max<std::size_t>(input.size(), 1) : piece;
  for (std::size_t at = 0; at < input.size(); at += step) {
    const std::string_view part = std::string_view(input).substr(at, step);
    // The buffer is sized for the worst case of this piece. decode returns how many bytes it
    // wrote, and only those are appended, so the zeros that fill the rest never reach the result.
    std::vector<char> buffer(TextDecoder::max_output(part.size()));
    out.append(buffer.data(), decoder.decode(part, buffer.data()));
  }
  // finish can still write when the input ends inside a character: with replacement on, "a\0b"
  // leaves one byte over, which becomes U+FFFD here. That is why it gets a buffer of its own,
  // sized for no further input.
  std::vector<char> rest(TextDecoder::max_output(0));
  out.append(rest.data(), decoder.finish(rest.data()));
  return out;
}

// Gives the message of the error, or an empty string when decoding succeeds, so comparing with an
// expected message also fails if nothing was thrown. Other exception types pass through and fail
// the test.
std::string error_of(TextEncoding encoding, const std::string& input, std::size_t piece = 0) {
  try {
    decoded(encoding, input, piece);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

struct Case {
  TextEncoding encoding;
  std::string input;
  std::string utf8;
};

TEST(TextDecoding, CodePoints) {
  // Inputs holding zero bytes are built with an explicit length, since a plain literal would end
  // at the first zero. In the first UTF-16 case the last four bytes are the units 0xD83D and
  // 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80 in UTF-8.
  const std::vector<Case> cases = {
      {TextEncoding::LATIN1, "caf\xe9 \x80\xff", "caf\xc3\xa9 \xc2\x80\xc3\xbf"},
      // cp1252: the euro sign, a curly quote, Y with diaeresis; undefined 0x81 and 0x9D as
      // their control characters; above 0x9F as Latin-1.
      {TextEncoding::CP1252, "\x80\x93\x9f\x81\x9d\xe9",
       "\xe2\x82\xac\xe2\x80\x9c\xc5\xb8\xc2\x81\xc2\x9d\xc3\xa9"},
      {TextEncoding::UTF16,
       std::string("\xff\xfe"
                   "a\0\xe9\0\xac\x20=\xd8\x00\xde",
                   12),
       "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {TextEncoding::UTF16, std::string("\xfe\xff\0a\x20\xac", 6), "a\xe2\x82\xac"},
      {TextEncoding::UTF16LE,
       std::string("\xff\xfe"
                   "a\0",
                   4),
       "a"},  // the mark is dropped
      {TextEncoding::UTF16LE, std::string("a\0\xff\xfe", 4), "a\xef\xbb\xbf"},  // not leading
      {TextEncoding::UTF16BE, std::string("\xfe\xff\0a\xfe\xff", 6), "a\xef\xbb\xbf"},
      {TextEncoding::UTF16, "", ""},
      {TextEncoding::UTF8, "caf\xc3\xa9\xff", "caf\xc3\xa9\xff"},  // bytes kept
  };
  for (const Case& c : cases) {
    // Pieces of one byte split the byte-order mark, every UTF-16 unit and every surrogate pair;
    // pieces of three put the cuts in turn inside a unit and between units.
    for (const std::size_t piece : {0, 1, 3}) {
      EXPECT_EQ(decoded(c.encoding, c.input, piece), c.utf8) << c.input << " piece " << piece;
    }
  }
}

// Long ASCII runs take the sixteen-byte path; other bytes anywhere in a block leave it.
TEST(TextDecoding, FastPathAgreesWithByteByByte) {
  std::string latin;
  std::string utf16le;
  std::string utf16be;
  for (int i = 0; i < 1000; ++i) {
    // Both remainders are zero at multiples of 21, so an accented byte comes first and then after
    // every 20 ASCII bytes: enough room for a full block, with the accent at a different place in
    // it each time.
    const char c = static_cast<char>(i % 7 == 0 && i % 3 == 0 ? 0xe9 : 'a' + i % 26);
    latin += c;
    // The cast to unsigned char matters where char is signed: 0xE9 would otherwise widen to 0xFFE9
    // rather than to the unit 0x00E9.
    const char16_t unit = i % 37 == 0 ? u'\u20ac' : static_cast<unsigned char>(c);
    utf16le += static_cast<char>(unit & 0xff);
    utf16le += static_cast<char>(unit >> 8);
    utf16be += static_cast<char>(unit >> 8);
    utf16be += static_cast<char>(unit & 0xff);
  }
  // A piece of one byte can never fill a block, so the second decoding serves as the slow path's
  // answer.
  for (const TextEncoding e : {TextEncoding::LATIN1, TextEncoding::CP1252})
    EXPECT_EQ(decoded(e, latin), decoded(e, latin, 1));
  EXPECT_EQ(decoded(TextEncoding::UTF16LE, utf16le), decoded(TextEncoding::UTF16LE, utf16le, 1));
  // Both texts hold the same units in opposite byte order. The little-endian result was just
  // compared with its bytewise decoding, so it can stand as the reference here.
  EXPECT_EQ(decoded(TextEncoding::UTF16BE, utf16be), decoded(TextEncoding::UTF16LE, utf16le));
}

// UTF-8 of a code point, the plain way.
std::string utf8_of(char32_t code) {
  // Surrogates and values above 0x10FFFF are not checked for; the callers below stay outside those
  // ranges. Example for three bytes: 0x20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2
  // 82 AC.
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

// Text of every density and width, decoded whole and in pieces, against the plain encoders:
// the block paths (eight or sixteen units at a time, stopping at wider characters) must agree
// with them wherever a block starts or ends.
TEST(TextDecoding, BlocksAgreeWithThePlainEncoding) {
  // The fixed seed makes each run decode the same texts, so a failing round can be repeated.
  std::mt19937 random(21);
  for (int round = 0; round < 60; ++round) {
    const int accented = 1 + round % 6;  // in ten characters, from sparse to dense
    std::string latin1;
    std::string latin1_utf8;
    std::string utf16le;
    std::string utf16be;
    std::string utf16_utf8;
    // Each unit goes into both texts, so one expected UTF-8 string serves both byte orders.
    const auto put_unit = [&](char16_t unit) {
      utf16le += static_cast<char>(unit & 0xFF);
      utf16le += static_cast<char>(unit >> 8);
      utf16be += static_cast<char>(unit >> 8);
      utf16be += static_cast<char>(unit & 0xFF);
    };
    for (int i = 0; i < 400; ++i) {
      const bool other = static_cast<int>(random() % 10) < accented;
      const auto byte =
          static_cast<unsigned char>(other ? 0x80 + random() % 0x80 : random() % 0x80);
      // The Latin-1 text takes the byte before the code point may be widened below, so both kinds
      // of text keep the same pattern of ASCII and other characters.
      latin1 += static_cast<char>(byte);
      latin1_utf8 += utf8_of(byte);
      char32_t code = byte;
      const unsigned width = random() % 20;
      // The largest value is 0x10000 + 0xFFFFE = 0x10FFFE, still inside Unicode. The next line
      // stops at 0xD7FF, so no lone surrogate is ever generated and decoding must not throw.
      if (other && width == 0) code = 0x10000 + random() % 0xFFFFF;           // a pair
      if (other && width == 1) code = 0x800 + random() % (0xD800 - 0x800);    // three bytes
      if (other && width >= 2 && width < 8) code = 0x100 + random() % 0x700;  // two bytes
      if (code >= 0x10000) {
        // The 20 bits left after subtracting 0x10000 are split in two halves of ten. For 0x1F600
        // the rest is 0xF600: 0x3D goes to the high half, 0xD83D, and 0x200 to the low half,
        // 0xDE00.
        put_unit(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
        put_unit(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        put_unit(static_cast<char16_t>(code));
      }
      utf16_utf8 += utf8_of(code);
    }
    // 7 bytes are too few for a block, 33 leave one byte after two sixteen-byte blocks and also
    // split a UTF-16 unit, and 100 leave four bytes after six blocks.
    for (const std::size_t piece : {0, 7, 33, 100}) {
      EXPECT_EQ(decoded(TextEncoding::LATIN1, latin1, piece), latin1_utf8) << round;
      // CP1252 differs from Latin-1 between 0x80 and 0x9F, so latin1_utf8 is no answer for it; its
      // own bytewise decoding is used instead.
      EXPECT_EQ(decoded(TextEncoding::CP1252, latin1, piece),
                decoded(TextEncoding::CP1252, latin1, 1))
          << round;
      EXPECT_EQ(decoded(TextEncoding::UTF16LE, utf16le, piece), utf16_utf8) << round;
      EXPECT_EQ(decoded(TextEncoding::UTF16BE, utf16be, piece), utf16_utf8) << round;
    }
  }
  // Offsets of errors stay exact after blocks of accented letters.
  std::string narrow;
  // Forty units of two bytes put the bad unit at byte 80. With pieces of 33 it lies in the third
  // piece, so the offset must count from the start of the input, not of the piece.
  for (int i = 0; i < 40; ++i) narrow += std::string("\xe9\0", 2);
  for (const std::size_t piece : {0, 33}) {
    EXPECT_EQ(error_of(TextEncoding::UTF16LE, narrow + std::string("\x00\xdc", 2), piece),
              "Invalid UTF-16 input: lone surrogate at byte 80");
  }
}

TEST(TextDecoding, BadUtf16NamesTheByteOffset) {
  const std::string a = std::string("a\0", 2);
  EXPECT_EQ(error_of(TextEncoding::UTF16LE, a + std::string("\x00\xdc", 2)),
            "Invalid UTF-16 input: lone surrogate at byte 2");
  // The error names the high half at byte 2, although it only shows once the "b" at byte 4 has
  // been read. One-byte pieces require the decoder to remember that earlier offset.
  EXPECT_EQ(error_of(TextEncoding::UTF16LE,
                     a + std::string("\x00\xd8"
                                     "b\0",
                                     4),
                     1),
            "Invalid UTF-16 input: lone surrogate at byte 2");
  // A high half at the end of a piece may still find its partner in the next one, so this error
  // can only be raised by finish.
  EXPECT_EQ(error_of(TextEncoding::UTF16LE, a + a + std::string("\x00\xd8", 2)),
            "Invalid UTF-16 input: lone surrogate at byte 4");
  EXPECT_EQ(error_of(TextEncoding::UTF16LE, a + "b"),
            "Invalid UTF-16 input: odd byte count, a character cut short at byte 2");
  EXPECT_EQ(error_of(TextEncoding::UTF16, a), "Invalid UTF-16 input: no byte-order mark at byte 0");
}

TEST(TextDecoding, ReplacedUtf16GivesOneReplacementPerBadUnit) {
  // As Python's bytes.decode("utf-16-le", "replace"): the unit after a lone high half is
  // read on its own, whatever the pieces.
  const std::string fffd = "\xEF\xBF\xBD";
  // In the third case the first 0xD800 is replaced, while the second pairs with 0xDC00 to give
  // U+10000. A decoder that dropped the unit after a bad one would lose that pair.
  const struct {
    std::string input;
    std::string utf8;
  } cases[] = {
      {std::string("a\0\x00\xdc"
                   "b\0",
                   6),
       "a" + fffd + "b"},
      {std::string("\x00\xd8"
                   "b\0",
                   4),
       fffd + "b"},
      {std::string("\x00\xd8\x00\xd8\x00\xdc", 6), fffd + "\xF0\x90\x80\x80"},
      {std::string("a\0\x00\xd8", 4), "a" + fffd},
      {std::string("a\0b", 3), "a" + fffd},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {0, 1, 3}) {
      EXPECT_EQ(decoded(TextEncoding::UTF16LE, c.input, piece, true), c.utf8) << piece;
    }
  }
}

TEST(TextDecoding, EncodingNames) {
  EXPECT_EQ(encoding_named("UTF-8"), TextEncoding::UTF8);
  EXPECT_EQ(encoding_named("iso-8859-1"), TextEncoding::LATIN1);
  EXPECT_EQ(encoding_named("latin_1"), TextEncoding::LATIN1);
  EXPECT_EQ(encoding_named("Windows-1252"), TextEncoding::CP1252);
  EXPECT_EQ(encoding_named("utf-16-be"), TextEncoding::UTF16BE);
  try {
    encoding_named("ebcdic");
    // Reached only when no exception came; the try block is needed because the message is compared
    // as well as the type.
    FAIL();
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("Unknown encoding: ebcdic (supported: ") + kSupportedEncodings + ")");
  }
}

}  // namespace
}  // namespace pelto
