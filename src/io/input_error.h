// A fault in an input's bytes, with the 1-based line where it is when one line is at fault;
// the package names the file in front of it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelto {

class InputError : public std::runtime_error {
 public:
  InputError(std::optional<std::uint64_t> line, const std::string& what)
      : std::runtime_error(what), line(line) {}
  std::optional<std::uint64_t> line;
};

}  // namespace pelto
