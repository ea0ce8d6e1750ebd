// The UTF-8 byte-order mark: what a reader drops at the start of a file and a writer must keep
// from being taken for one.
#pragma once

#include <string_view>

namespace pelto {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace pelto
