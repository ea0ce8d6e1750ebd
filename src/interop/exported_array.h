// The private data of one exported ArrowArray: its buffer pointers, the buffers it owns, its
// children and whatever keeps borrowed buffers valid. Freed by the array's release callback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interop/arrow_c_data.h"

namespace pelto {

// Keeps the producer's borrowed buffers valid until the last exported array is released.
// Arrays may be released on any thread, so its deleter must be safe on any thread too.
using ExportKeepAlive = std::shared_ptr<const void>;

struct ExportedArray {
  ExportedArray() = default;
  ExportedArray(const ExportedArray&) = delete;
  ExportedArray& operator=(const ExportedArray&) = delete;
  ~ExportedArray();

  std::vector<const void*> buffers;
  std::vector<ArrowArray> children;
  std::vector<ArrowArray*> child_pointers;

  std::vector<std::uint64_t> validity;  // Arrow bitmaps are least significant bit first
  std::vector<std::uint64_t> value_bits;
  std::vector<std::int32_t> offsets32;
  std::vector<std::int32_t> days32;  // date32 values narrowed from int64 storage
  std::vector<std::int64_t> offsets64;
  std::vector<std::int64_t> variadic_sizes;  // string_view: the size of each data block
  std::unique_ptr<char[]> text;
  ExportKeepAlive keep_alive;
};

// Hands `data` to `out` as its private data, with a release callback that frees it.
void publish_array(std::unique_ptr<ExportedArray> data, std::int64_t length,
                   std::int64_t null_count, ArrowArray* out);

// A valid address for buffers of no bytes: some consumers read a pointer even then.
const void* empty_buffer();

}  // namespace pelto
