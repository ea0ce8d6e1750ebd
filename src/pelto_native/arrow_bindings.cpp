// The Arrow PyCapsule protocol for frames: capsules named "arrow_schema", "arrow_array" and
// "arrow_array_stream" around the C structs, made from a Frame and read into a new Frame.
#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include <memory>

#include "bindings/error_translation.h"
#include "interop/arrow_type.h"
#include "interop/frame_export.h"
#include "interop/frame_import.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

constexpr const char* kSchemaCapsule = "arrow_schema";
constexpr const char* kArrayCapsule = "arrow_array";
constexpr const char* kStreamCapsule = "arrow_array_stream";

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
py::capsule capsule_of(std::unique_ptr<T> value, const char* name) {
  PyObject* capsule = PyCapsule_New(value.get(), name, &free_capsule<T>);
  if (capsule == nullptr) throw py::error_already_set();
  value.release();
  return py::reinterpret_steal<py::capsule>(capsule);
}

template <class T>
T& capsule_contents(const py::capsule& capsule, const char* name) {
  auto* value = static_cast<T*>(PyCapsule_GetPointer(capsule.ptr(), name));
  if (value == nullptr) throw py::error_already_set();
  if (value->release == nullptr) throw py::value_error("The Arrow capsule was already consumed");
  return *value;
}

py::capsule export_schema(const Frame& frame) {
  auto schema = std::make_unique<ArrowSchema>();
  export_frame_schema(frame, schema.get());
  return capsule_of(std::move(schema), kSchemaCapsule);
}

// A copy of the frame that shares every column's storage (columns with NumPy views excepted:
// their copies get storage of their own). The arrays read the copy's storage in place and keep
// it alive; appending to the frame later gives its column new storage and leaves them intact.
// Releasing it is only reference counting, so consumers may release on any thread.
std::shared_ptr<const Frame> snapshot_of(const Frame& frame) {
  return std::make_shared<const Frame>(frame);
}

py::capsule export_stream(const Frame& frame) {
  auto stream = std::make_unique<ArrowArrayStream>();
  const auto snapshot = snapshot_of(frame);
  export_frame_stream(*snapshot, snapshot, stream.get());
  return capsule_of(std::move(stream), kStreamCapsule);
}

py::typing::Tuple<py::capsule, py::capsule> export_array(const Frame& frame) {
  auto array = std::make_unique<ArrowArray>();
  const auto snapshot = snapshot_of(frame);
  export_frame_array(*snapshot, snapshot, array.get());
  py::capsule array_capsule = capsule_of(std::move(array), kArrayCapsule);
  return py::make_tuple(export_schema(frame), std::move(array_capsule));
}

// The frame being built is private to the call, so the lock is released while the producer
// fills its arrays (a producer may need the lock on threads of its own).
Frame import_stream(const py::capsule& capsule, bool as_text) {
  ArrowArrayStream& stream = capsule_contents<ArrowArrayStream>(capsule, kStreamCapsule);
  py::gil_scoped_release unlocked;
  return pelto::import_stream(stream, {as_text});
}

Frame import_array(const py::capsule& schema_capsule, const py::capsule& array_capsule,
                   bool as_text) {
  const ArrowSchema& schema = capsule_contents<ArrowSchema>(schema_capsule, kSchemaCapsule);
  const ArrowArray& array = capsule_contents<ArrowArray>(array_capsule, kArrayCapsule);
  py::gil_scoped_release unlocked;
  FrameImporter importer(schema, {as_text});
  importer.append(array);
  return importer.finish();
}

}  // namespace

void register_arrow(py::module_& module) {
  py::register_local_exception_translator([](std::exception_ptr error) {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const ArrowTypeError& e) {
      bindings::set_python_error(PyExc_TypeError, e.what());
    }
  });
  module.def("export_schema", &export_schema, py::arg("frame"),
             "An 'arrow_schema' capsule: the frame's columns as a struct schema.");
  module.def("export_stream", &export_stream, py::arg("frame"),
             "An 'arrow_array_stream' capsule of one batch holding the whole frame.");
  module.def("export_array", &export_array, py::arg("frame"),
             "A pair of 'arrow_schema' and 'arrow_array' capsules: the frame as a struct array.");
  module.def("import_stream", &import_stream, py::arg("stream"), py::arg("as_text") = false,
             "A new Frame from an 'arrow_array_stream' capsule, every chunk concatenated.");
  module.def("import_array", &import_array, py::arg("schema"), py::arg("array"),
             py::arg("as_text") = false,
             "A new Frame from 'arrow_schema' and 'arrow_array' capsules of a struct array.");
}

}  // namespace pelto::native
