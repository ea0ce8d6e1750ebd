// Arrow arrays and schemas assembled by hand for import tests: they own their buffers, and
// their release callbacks only mark them released.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interop/arrow_c_data.h"

namespace pelto::testing {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes bytes_of(const std::vector<T>& values) {
  Bytes bytes(values.size() * sizeof(T));
  // memcpy may not be given a null pointer even for 0 bytes, and data() of an empty vector can be
  // null.
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// A bitmap from a string of '1' and '0', bit 0 first.
inline Bytes bitmap(const std::string& bits) {
  // Eight zero bytes follow the bits, so 70 bits take 9 + 8 = 17 bytes, and even an empty string
  // gives a real buffer rather than the null pointer that an empty Bytes stands for.
  Bytes bytes((bits.size() + 7) / 8 + 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') bytes[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  }
  return bytes;
}

// A null release is how the Arrow C data interface marks a struct as released; nothing is freed,
// as TestArray owns the memory.
inline void mark_released(ArrowArray* array) {
  array->release = nullptr;
}
inline void mark_schema_released(ArrowSchema* schema) {
  schema->release = nullptr;
}

struct TestArray {
  // An empty byte vector stands for a null buffer pointer.
  TestArray(std::int64_t length, std::int64_t null_count, std::vector<Bytes> buffers,
            std::int64_t offset = 0)
      : owned(std::move(buffers)) {
    for (const Bytes& bytes : owned) pointers.push_back(bytes.empty() ? nullptr : bytes.data());
    array.length = length;
    array.null_count = null_count;
    array.offset = offset;
    array.n_buffers = static_cast<std::int64_t>(pointers.size());
    // Taken after the loop, because growing the vector could move its storage.
    array.buffers = pointers.data();
    array.release = &mark_released;
  }
  // The struct points into this object's own vectors, so the struct in a copy would still point at
  // the original's.
  TestArray(const TestArray&) = delete;

  void add_child(TestArray& child) {
    children.push_back(&child.array);
    array.n_children = static_cast<std::int64_t>(children.size());
    // Set again on each call, since push_back may have moved the list; the child stays the
    // caller's and must outlive this array.
    array.children = children.data();
  }

  std::vector<Bytes> owned;
  std::vector<const void*> pointers;
  std::vector<ArrowArray*> children;
  ArrowArray array{};
};

// A struct batch over the given columns.
inline std::unique_ptr<TestArray> batch_of(std::int64_t length, std::vector<TestArray*> columns) {
  auto batch = std::make_unique<TestArray>(length, 0, std::vector<Bytes>{Bytes{}});
  for (TestArray* column : columns) batch->add_child(*column);
  return batch;
}

struct TestSchema {
  TestSchema(std::string format_text, std::string name_text)
      : format(std::move(format_text)), name(std::move(name_text)) {
    schema.format = format.c_str();
    schema.name = name.c_str();
    schema.flags = ARROW_FLAG_NULLABLE;
    schema.release = &mark_schema_released;
  }
  // The schema points into the strings below, whose characters may sit inside the object itself,
  // so it must stay where it was built.
  TestSchema(const TestSchema&) = delete;

  void add_child(TestSchema& child) {
    children.push_back(&child.schema);
    schema.n_children = static_cast<std::int64_t>(children.size());
    schema.children = children.data();
  }

  std::string format;
  std::string name;
  std::vector<ArrowSchema*> children;
  ArrowSchema schema{};
};

}  // namespace pelto::testing
