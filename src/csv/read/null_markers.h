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

 private:
  std::vector<std::string> markers_;
  std::uint64_t lengths_ = 0;
  bool long_markers_ = false;
  std::array<bool, 256> first_bytes_{};
};

// The markers of a read that has none.
struct NoNullMarkers {
  static constexpr bool matches(std::string_view) { return false; }
};

}  // namespace pelto
