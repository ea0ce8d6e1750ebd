// Decoding speed: the reader's decoders against the C library's iconv on the same input, text
// of mostly ASCII with a share of other characters (as real Latin-1 and UTF-16 exports are).
// Build with -DPELTO_BUILD_BENCH=ON; run build/.../text_decoding_bench.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/text_decoding.h"

namespace {

// Times decoding in pieces of 1 MiB for three encodings, once with the library's decoder and once
// with iconv, over the same bytes. The Latin-1 text is built on first use and kept for the whole
// run, and the UTF-16 text is derived from it by widening each byte. Every benchmark function only
// pairs an encoding with an input and hands both to one of the two loops, which report input bytes
// per second.
constexpr std::size_t kInputBytes = 64 << 20;

// CSV-like Latin-1 text: digits, letters, delimiters, one accented letter in about fifty bytes.
const std::string& latin1_input() {
  static const std::string text = [] {
    // The fixed seed gives the same bytes in every run, so timings from separate runs compare the
    // same text.
    std::mt19937 random(7);
    std::string s;
    s.reserve(kInputBytes);
    const std::string plain = "0123456789abcdefghijklmnopqrstuvwxyz,,,.\n";
    while (s.size() < kInputBytes) {
      // 0xe9 is the same letter in Latin-1 and CP1252 and the rest is ASCII, so one buffer is
      // valid input for both.
      s += random() % 50 == 0 ? static_cast<char>(0xe9) : plain[random() % plain.size()];
    }
    return s;
  }();
  return text;
}

const std::string& utf16le_input() {
  static const std::string text = [] {
    std::string s;
    for (const char c : latin1_input()) {
      // A Latin-1 byte equals its code point, so a zero high byte after it makes a UTF-16LE unit:
      // 0xe9 becomes e9 00. The result is 128 MiB.
      s += c;
      s += '\0';
    }
    return s;
  }();
  return text;
}

void run_ours(benchmark::State& state, pelto::TextEncoding encoding, const std::string& input) {
  // Allocated outside the timed loop and sized for one full piece; each decode call writes from
  // its start again.
  std::vector<char> out(pelto::TextDecoder::max_output(1 << 20));
  for (auto _ : state) {
    pelto::TextDecoder decoder(encoding);
    std::size_t written = 0;
    for (std::size_t at = 0; at < input.size(); at += 1 << 20)
      written += decoder.decode(std::string_view(input).substr(at, 1 << 20), out.data());
    decoder.finish();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void run_iconv(benchmark::State& state, const char* from, const std::string& input) {
  // Three output bytes per input byte are enough: a CP1252 byte becomes at most three UTF-8 bytes,
  // and so does a two-byte UTF-16 unit from the basic plane.
  std::vector<char> out(3 << 20);
  for (auto _ : state) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    for (std::size_t at = 0; at < input.size(); at += 1 << 20) {
      // iconv takes a non-const input pointer although it only reads the text. It also advances
      // both pointers and lowers both counts, so all four are set afresh for each piece.
      char* in = const_cast<char*>(input.data()) + at;
      std::size_t in_left = std::min<std::size_t>(1 << 20, input.size() - at);
      char* o = out.data();
      std::size_t out_left = out.size();
      iconv(cd, &in, &in_left, &o, &out_left);
      benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Latin1Ours(benchmark::State& s) {
  run_ours(s, pelto::TextEncoding::LATIN1, latin1_input());
}
void Latin1Iconv(benchmark::State& s) {
  run_iconv(s, "ISO-8859-1", latin1_input());
}
void Cp1252Ours(benchmark::State& s) {
  run_ours(s, pelto::TextEncoding::CP1252, latin1_input());
}
void Cp1252Iconv(benchmark::State& s) {
  run_iconv(s, "CP1252", latin1_input());
}
void Utf16Ours(benchmark::State& s) {
  run_ours(s, pelto::TextEncoding::UTF16LE, utf16le_input());
}
void Utf16Iconv(benchmark::State& s) {
  run_iconv(s, "UTF-16LE", utf16le_input());
}

BENCHMARK(Latin1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Latin1Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp1252Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Cp1252Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Utf16Iconv)->Unit(benchmark::kMillisecond);

}  // namespace
