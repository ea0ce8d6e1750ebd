// Streams through zlib, libzstd, libbz2 and liblzma, each with its own small output buffer.
#include "io/decompression.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelto {

namespace {

// Recognises gzip, zstd, bzip2 and xz input by its leading bytes and turns it into text with one
// library decoder per format. A caller passes the head to compression_of, gives the result to
// make, then calls decompress for the pieces in order and finish once after the last. Decoder
// state carries over between calls, so a piece may end anywhere, even inside a header. Text handed
// to the callback lies in the decoder's own buffer, which the next round overwrites, so it must be
// used or copied before the callback returns.
constexpr std::size_t kOutputBlock = std::size_t{1} << 18;

std::runtime_error corrupt(Compression format, const std::string& reason) {
  return std::runtime_error(std::string("Corrupt ") + compression_name(format) +
                            " input: " + reason);
}

std::runtime_error truncated(Compression format) {
  return corrupt(format, "the input ends inside a compressed stream");
}

// ended_ is true while the last member is closed and nothing has been decoded after it. The reset
// waits for further input, so a file that stops right after a member leaves ended_ true and finish
// accepts it.
class GzipStream : public Decompressor {
 public:
  GzipStream() : out_(kOutputBlock) {
    // 15 is the largest window zlib allows; adding 16 makes it accept only the gzip wrapper.
    if (inflateInit2(&stream_, 15 + 16) != Z_OK) throw std::bad_alloc();
  }
  ~GzipStream() override { inflateEnd(&stream_); }

  void decompress(std::string_view piece, const Output& output) override {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    while (stream_.avail_in > 0) {
      if (ended_) {  // another member follows
        if (inflateReset(&stream_) != Z_OK) throw corrupt(Compression::GZIP, "reset failed");
        ended_ = false;
      }
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, which zlib does not treat as fatal.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        throw corrupt(Compression::GZIP, stream_.msg != nullptr ? stream_.msg : "inflate failed");
      const std::size_t written = out_.size() - stream_.avail_out;
      if (written > 0) output({out_.data(), written});
      if (status == Z_STREAM_END) ended_ = true;
      if (status == Z_BUF_ERROR && written == 0) break;
    }
    started_ = true;
  }
  void finish() override {
    // A decoder that was never given a piece passes, because started_ is still false.
    if (started_ && !ended_) throw truncated(Compression::GZIP);
  }

 private:
  z_stream stream_{};
  std::vector<char> out_;
  bool ended_ = false;
  bool started_ = false;
};

class ZstdStream : public Decompressor {
 public:
  ZstdStream() : stream_(ZSTD_createDStream()), out_(ZSTD_DStreamOutSize()) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdStream() override { ZSTD_freeDStream(stream_); }

  void decompress(std::string_view piece, const Output& output) override {
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    while (in.pos < in.size) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t status = ZSTD_decompressStream(stream_, &out, &in);
      if (ZSTD_isError(status)) throw corrupt(Compression::ZSTD, ZSTD_getErrorName(status));
      if (out.pos > 0) output({out_.data(), out.pos});
      // zstd returns 0 only when a frame is fully decoded and flushed; any other value that is not
      // an error leaves the frame open.
      frame_open_ = status != 0;
    }
    // The decoder may hold text it had no room for.
    for (bool more = frame_open_; more;) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t status = ZSTD_decompressStream(stream_, &out, &in);
      if (ZSTD_isError(status)) throw corrupt(Compression::ZSTD, ZSTD_getErrorName(status));
      if (out.pos > 0) output({out_.data(), out.pos});
      frame_open_ = status != 0;
      // A full buffer may mean that more text is waiting. A partly filled one means the decoder
      // has given all it can, so the loop ends even if the frame stays open for the next piece.
      more = out.pos == out.size;
    }
  }
  void finish() override {
    if (frame_open_) throw truncated(Compression::ZSTD);
  }

 private:
  ZSTD_DStream* stream_;
  std::vector<char> out_;
  bool frame_open_ = false;
};

class Bzip2Stream : public Decompressor {
 public:
  Bzip2Stream() : out_(kOutputBlock) { start(); }
  ~Bzip2Stream() override { BZ2_bzDecompressEnd(&stream_); }

  void decompress(std::string_view piece, const Output& output) override {
    stream_.next_in = const_cast<char*>(piece.data());
    stream_.avail_in = static_cast<unsigned>(piece.size());
    // Input may be used up while libbz2 still holds text that did not fit, so an open stream keeps
    // the loop going. The break at the bottom leaves it once a round has no input left and does
    // not fill the buffer.
    while (stream_.avail_in > 0 || !ended_) {
      if (ended_) {  // another stream follows
        BZ2_bzDecompressEnd(&stream_);
        // start() zeroes stream_, so the unread position and count are saved across it; otherwise
        // the rest of the piece would be lost.
        const char* next = stream_.next_in;
        const unsigned left = stream_.avail_in;
        start();
        stream_.next_in = const_cast<char*>(next);
        stream_.avail_in = left;
      }
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<unsigned>(out_.size());
      const int status = BZ2_bzDecompress(&stream_);
      if (status != BZ_OK && status != BZ_STREAM_END)
        throw corrupt(Compression::BZIP2, "error " + std::to_string(status));
      const std::size_t written = out_.size() - stream_.avail_out;
      if (written > 0) output({out_.data(), written});
      ended_ = status == BZ_STREAM_END;
      if (!ended_ && stream_.avail_in == 0 && written < out_.size()) break;
    }
  }
  void finish() override {
    // ended_ starts out false, so this decoder also reports truncation when it got no input at
    // all, unlike the gzip and zstd ones.
    if (!ended_) throw truncated(Compression::BZIP2);
  }

 private:
  void start() {
    stream_ = bz_stream{};
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw std::bad_alloc();
    ended_ = false;
  }

  bz_stream stream_{};
  std::vector<char> out_;
  bool ended_ = false;
};

class XzStream : public Decompressor {
 public:
  XzStream() : out_(kOutputBlock) {
    // With LZMA_CONCATENATED, liblzma reports the end only after LZMA_FINISH, since another stream
    // may follow. UINT64_MAX sets no memory limit.
    if (lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
      throw std::bad_alloc();
  }
  ~XzStream() override { lzma_end(&stream_); }

  void decompress(std::string_view piece, const Output& output) override {
    stream_.next_in = reinterpret_cast<const std::uint8_t*>(piece.data());
    stream_.avail_in = piece.size();
    run(LZMA_RUN, output);
  }
  void finish() override {
    // No text is lost here: each LZMA_RUN pass went on until the output buffer had room to spare,
    // so this only checks that the last stream is complete.
    run(LZMA_FINISH, [](std::string_view) {});
  }

 private:
  void run(lzma_action action, const Output& output) {
    for (;;) {
      stream_.next_out = reinterpret_cast<std::uint8_t*>(out_.data());
      stream_.avail_out = out_.size();
      const lzma_ret status = lzma_code(&stream_, action);
      const std::size_t written = out_.size() - stream_.avail_out;
      if (written > 0) output({out_.data(), written});
      if (status == LZMA_STREAM_END) return;
      // liblzma gives LZMA_BUF_ERROR when repeated calls make no progress. Under LZMA_FINISH no
      // more input can come, so the stream was cut; under LZMA_RUN it just waits for the next
      // piece.
      if (status == LZMA_BUF_ERROR && action == LZMA_FINISH) throw truncated(Compression::XZ);
      if (status != LZMA_OK && status != LZMA_BUF_ERROR)
        throw corrupt(Compression::XZ, "error " + std::to_string(static_cast<int>(status)));
      if (stream_.avail_in == 0 && stream_.avail_out > 0 && action == LZMA_RUN) return;
    }
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<char> out_;
};

}  // namespace

Compression compression_of(std::string_view head) {
  if (head.starts_with("\x1F\x8B")) return Compression::GZIP;
  if (head.starts_with("\x28\xB5\x2F\xFD")) return Compression::ZSTD;
  // The fourth byte is the block size digit, and the length check guards head[3]: "BZh" alone
  // gives NONE.
  if (head.size() >= 4 && head.starts_with("BZh") && head[3] >= '1' && head[3] <= '9')
    return Compression::BZIP2;
  // The length is explicit because the magic ends in a NUL, which a plain literal would drop. The
  // literal is split so that the 7 is not read as part of the hex escape.
  if (head.starts_with(std::string_view("\xFD" "7zXZ\0", 6))) return Compression::XZ;
  return Compression::NONE;
}

const char* compression_name(Compression compression) {
  switch (compression) {
    case Compression::GZIP:
      return "gzip";
    case Compression::ZSTD:
      return "zstd";
    case Compression::BZIP2:
      return "bzip2";
    case Compression::XZ:
      return "xz";
    default:
      return "uncompressed";
  }
}

std::unique_ptr<Decompressor> Decompressor::make(Compression compression) {
  switch (compression) {
    case Compression::GZIP:
      return std::make_unique<GzipStream>();
    case Compression::ZSTD:
      return std::make_unique<ZstdStream>();
    case Compression::BZIP2:
      return std::make_unique<Bzip2Stream>();
    case Compression::XZ:
      return std::make_unique<XzStream>();
    default:
      throw std::invalid_argument("no decompression for uncompressed input");
  }
}

}  // namespace pelto
