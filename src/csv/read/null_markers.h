// Field texts that stand for a missing value ("NA", "n/a", "-"), recognised in the typed loops
// of the reader. A read without markers uses NoNullMarkers, whose test compiles to nothing, so
// the plain path pays no branch per field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

class NullMarkers {
 public:
  explicit NullMarkers(const std::vector<std::string>& markers) {
    for (const std::string& marker : markers) {
      if (marker.empty()) continue;  // an empty field is a null anyway
      markers_.push_back(marker);
      if (marker.size() < 64) {
        lengths_ |= std::uint64_t{1} << marker.size();
      } else {
        long_markers_ = true;
      }
      first_bytes_[static_cast<unsigned char>(marker.front())] = true;
      if (marker.find_first_not_of(kNumberBytes) == std::string::npos) number_markers_ = true;
    }
  }

  bool empty() const { return markers_.empty(); }

  // Whether `text` equals one of the markers. Most fields fail the length or first-byte test.
  bool matches(std::string_view text) const {
    if (text.empty()) return false;
    const bool length_seen =
        text.size() < 64 ? ((lengths_ >> text.size()) & 1) != 0 : long_markers_;
    if (!length_seen || !first_bytes_[static_cast<unsigned char>(text.front())]) return false;
    for (const std::string& marker : markers_) {
      if (marker == text) return true;
    }
    return false;
  }

  // matches() for a text made only of the bytes a plain decimal number is written with (a
  // field the reader took apart as a number): only markers such as "-" or "-999" can equal it,
  // and most reads have none, so most number fields pay one test of a flag.
  bool matches_number(std::string_view text) const { return number_markers_ && matches(text); }

 private:
  static constexpr const char* kNumberBytes = "0123456789+-.eE";

  std::vector<std::string> markers_;
  std::uint64_t lengths_ = 0;
  bool long_markers_ = false;
  bool number_markers_ = false;  // some marker is made only of kNumberBytes
  std::array<bool, 256> first_bytes_{};
};

// The markers of a read that has none.
struct NoNullMarkers {
  static constexpr bool matches(std::string_view) { return false; }
  static constexpr bool matches_number(std::string_view) { return false; }
};

}  // namespace pelto
