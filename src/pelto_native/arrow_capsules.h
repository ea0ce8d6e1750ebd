// The Arrow PyCapsule protocol's capsules: "arrow_schema", "arrow_array" and
// "arrow_array_stream" around the C structs, owned by the capsule until a consumer takes them.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "interop/arrow_c_data.h"

namespace pelto::native {

inline constexpr const char* kSchemaCapsule = "arrow_schema";
inline constexpr const char* kArrayCapsule = "arrow_array";
inline constexpr const char* kStreamCapsule = "arrow_array_stream";

// A capsule owns its struct; a consumer that took the contents left release null.
template <class T>
void free_capsule(PyObject* capsule) {
  auto* value = static_cast<T*>(PyCapsule_GetPointer(capsule, PyCapsule_GetName(capsule)));
  if (value == nullptr) {
    PyErr_Clear();
    return;
  }
  if (value->release != nullptr) value->release(value);
  std::unique_ptr<T> owned(value);
}

template <class T>
pybind11::capsule capsule_of(std::unique_ptr<T> value, const char* name) {
  PyObject* capsule = PyCapsule_New(value.get(), name, &free_capsule<T>);
  if (capsule == nullptr) throw pybind11::error_already_set();
  value.release();
  return pybind11::reinterpret_steal<pybind11::capsule>(capsule);
}

template <class T>
T& capsule_contents(const pybind11::capsule& capsule, const char* name) {
  auto* value = static_cast<T*>(PyCapsule_GetPointer(capsule.ptr(), name));
  if (value == nullptr) throw pybind11::error_already_set();
  if (value->release == nullptr) {
    throw pybind11::value_error("The Arrow capsule was already consumed");
  }
  return *value;
}

}  // namespace pelto::native
