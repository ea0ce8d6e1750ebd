// gzip through zlib, zstd through libzstd, each at its library's default level.
#include "io/output_compression.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

namespace pelto {

namespace {

// 256 KiB. This bounds one piece handed to `output`, not the input: a larger result goes out in
// several calls.
constexpr std::size_t kOutputBlock = std::size_t{1} << 18;

class GzipWriter : public Compressor {
 public:
  GzipWriter() : out_(kOutputBlock) {
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer instead of
    // its own.
    if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~GzipWriter() override { deflateEnd(&stream_); }

  void compress(std::string_view text, const Output& output) override {
    run(text, Z_NO_FLUSH, output);
  }
  void finish(const Output& output) override { run({}, Z_FINISH, output); }

 private:
  // One `compress` may output nothing, since deflate holds text back until it has enough; `finish`
  // drains that with empty input.
  void run(std::string_view text, int flush, const Output& output) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream_.avail_in = static_cast<uInt>(text.size());
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(out_.data());
      stream_.avail_out = static_cast<uInt>(out_.size());
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) throw std::runtime_error("gzip compression failed");
      const std::size_t written = out_.size() - stream_.avail_out;
      if (written > 0) output({out_.data(), written});
      // A full buffer may mean more is pending, so the loop goes round again. If nothing was,
      // deflate returns Z_BUF_ERROR with 0 bytes written, which ends the loop harmlessly.
      // Finishing needs Z_STREAM_END, as the trailer may not fit in the current block.
      if (flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0) return;
    }
  }

  // Zeroed because deflateInit2 reads the allocator fields, where null selects zlib's own.
  z_stream stream_{};
  std::vector<char> out_;
};

class ZstdWriter : public Compressor {
 public:
  ZstdWriter() : stream_(ZSTD_createCStream()), out_(ZSTD_CStreamOutSize()) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdWriter() override { ZSTD_freeCStream(stream_); }

  void compress(std::string_view text, const Output& output) override {
    run(text, ZSTD_e_continue, output);
  }
  void finish(const Output& output) override { run({}, ZSTD_e_end, output); }

 private:
  void run(std::string_view text, ZSTD_EndDirective mode, const Output& output) {
    ZSTD_inBuffer in{text.data(), text.size(), 0};
    for (;;) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t left = ZSTD_compressStream2(stream_, &out, &in, mode);
      if (ZSTD_isError(left))
        throw std::runtime_error(std::string("zstd compression failed: ") +
                                 ZSTD_getErrorName(left));
      if (out.pos > 0) output({out_.data(), out.pos});
      // `left` counts bytes still to flush only when ending; while continuing it is a mere size
      // hint, so consumed input decides.
      const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
      if (done) return;
    }
  }

  ZSTD_CStream* stream_;
  std::vector<char> out_;
};

// Only `path` is lowered, so `suffix` must be lower case: "A.GZ" matches ".gz". The size test
// keeps the iterator subtraction inside `path`.
bool ends_with(const std::string& path, std::string_view suffix) {
  return path.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
         });
}

}  // namespace

// Only the end of the name counts: "a.gz.csv" stays plain text.
std::unique_ptr<Compressor> Compressor::for_path(const std::string& path) {
  if (ends_with(path, ".gz")) return std::make_unique<GzipWriter>();
  if (ends_with(path, ".zst")) return std::make_unique<ZstdWriter>();
  return nullptr;
}

}  // namespace pelto
