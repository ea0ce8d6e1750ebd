// The Arrow PyCapsule protocol for frames: capsules named "arrow_schema", "arrow_array" and
// "arrow_array_stream" around the C structs, made from a Frame and read into a new Frame.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <algorithm>
#include <memory>

#include "bindings/error_translation.h"
#include "clean/named_columns.h"
#include "interop/arrow_type.h"
#include "interop/frame_export.h"
#include "interop/frame_import.h"
#include "pelto_native/arrow_capsules.h"
#include "pelto_native/kernel_support.h"
#include "pelto_native/registration.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

py::capsule export_schema(const Frame& frame, const KindList& logical) {
  auto schema = std::make_unique<ArrowSchema>();
  export_frame_schema(frame, schema.get(), column_kinds(frame, logical));
  return capsule_of(std::move(schema), kSchemaCapsule);
}

// A copy of the frame that shares every column's storage (columns with NumPy views excepted:
// their copies get storage of their own). The arrays read the copy's storage in place and keep
// it alive; appending to the frame later gives its column new storage and leaves them intact.
// Releasing it is only reference counting, so consumers may release on any thread. The copy is
// the call's own, so a large one is exported without the lock, and Ctrl-C stops it.
std::shared_ptr<const Frame> snapshot_of(const Frame& frame) {
  return std::make_shared<const Frame>(frame);
}

py::capsule export_stream(const Frame& frame, const KindList& logical) {
  auto stream = std::make_unique<ArrowArrayStream>();
  const auto snapshot = snapshot_of(frame);
  const ColumnKinds kinds = column_kinds(frame, logical);
  unlocked_on(*snapshot,
              [&](const Frame&) { export_frame_stream(*snapshot, snapshot, stream.get(), kinds); });
  return capsule_of(std::move(stream), kStreamCapsule);
}

py::typing::Tuple<py::capsule, py::capsule> export_array(const Frame& frame,
                                                         const KindList& logical) {
  auto array = std::make_unique<ArrowArray>();
  const auto snapshot = snapshot_of(frame);
  const ColumnKinds kinds = column_kinds(frame, logical);
  unlocked_on(*snapshot,
              [&](const Frame&) { export_frame_array(*snapshot, snapshot, array.get(), kinds); });
  py::capsule array_capsule = capsule_of(std::move(array), kArrayCapsule);
  return py::make_tuple(export_schema(frame, logical), std::move(array_capsule));
}

// A frame with the temporal kinds of its columns, for Tables.
struct Imported {
  Frame frame;
  KindList logical;
};

Imported imported(Frame frame, const ColumnKinds& kinds) {
  KindList logical = kind_list(kinds);
  logical.resize(frame.num_cols());
  return Imported{std::move(frame), std::move(logical)};
}

// The frame being built is private to the call, so the lock is released while the producer
// fills its arrays (a producer may need the lock on threads of its own), and Ctrl-C stops it.
Frame import_stream_kinds(const py::capsule& capsule, const py::object& producer,
                          ArrowImportOptions options, ColumnKinds* kinds) {
  ArrowArrayStream& stream = capsule_contents<ArrowArrayStream>(capsule, kStreamCapsule);
  return unlocked_for(rows_told(producer),
                      [&] { return pelto::import_stream(stream, options, kinds); });
}

Frame import_array_kinds(const py::capsule& schema_capsule, const py::capsule& array_capsule,
                         ArrowImportOptions options, ColumnKinds* kinds) {
  const ArrowSchema& schema = capsule_contents<ArrowSchema>(schema_capsule, kSchemaCapsule);
  const ArrowArray& array = capsule_contents<ArrowArray>(array_capsule, kArrayCapsule);
  return unlocked_for(static_cast<std::uint64_t>(std::max<std::int64_t>(array.length, 0)), [&] {
    FrameImporter importer(schema, options);
    importer.append(array);
    if (kinds != nullptr) *kinds = importer.temporal_kinds();
    return importer.finish();
  });
}

Frame import_stream(const py::capsule& capsule, bool as_text, const py::object& producer) {
  return import_stream_kinds(capsule, producer, {as_text, false}, nullptr);
}

Frame import_array(const py::capsule& schema_capsule, const py::capsule& array_capsule,
                   bool as_text) {
  return import_array_kinds(schema_capsule, array_capsule, {as_text, false}, nullptr);
}

Imported import_stream_typed(const py::capsule& capsule, bool as_text, const py::object& producer) {
  ColumnKinds kinds;
  Frame frame = import_stream_kinds(capsule, producer, {as_text, true}, &kinds);
  return imported(std::move(frame), kinds);
}

Imported import_array_typed(const py::capsule& schema_capsule, const py::capsule& array_capsule,
                            bool as_text) {
  ColumnKinds kinds;
  Frame frame = import_array_kinds(schema_capsule, array_capsule, {as_text, true}, &kinds);
  return imported(std::move(frame), kinds);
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
  const auto logical = py::arg("logical") = KindList();
  module.def("export_schema", &export_schema, py::arg("frame"), logical,
             "An 'arrow_schema' capsule: the frame's columns as a struct schema; the int64 columns "
             "whose position has a kind in logical ('date', 'timestamp', 'timestamp[UTC]', or "
             "None, one per column) as date32 or timestamp[us].");
  module.def("export_stream", &export_stream, py::arg("frame"), logical,
             "An 'arrow_array_stream' capsule of one batch holding the whole frame.");
  module.def("export_array", &export_array, py::arg("frame"), logical,
             "A pair of 'arrow_schema' and 'arrow_array' capsules: the frame as a struct array.");
  module.def("import_stream", &import_stream, py::arg("stream"), py::arg("as_text") = false,
             py::arg("producer") = py::none(),
             "A new Frame from an 'arrow_array_stream' capsule, every chunk concatenated; "
             "producer is the object that gave the capsule, whose len() says whether the import "
             "is long enough for Ctrl-C to be watched.");
  module.def("import_array", &import_array, py::arg("schema"), py::arg("array"),
             py::arg("as_text") = false,
             "A new Frame from 'arrow_schema' and 'arrow_array' capsules of a struct array.");
  py::class_<Imported>(module, "Imported",
                       "An imported frame, and the kind of each column by position: 'date', "
                       "'timestamp', 'timestamp[UTC]' or None.")
      .def_readonly("frame", &Imported::frame)
      .def_readonly("logical", &Imported::logical);
  module.def("import_stream_typed", &import_stream_typed, py::arg("stream"),
             py::arg("as_text") = false, py::arg("producer") = py::none(),
             "import_stream, with date32, date64 and timestamps of any unit read as int64 days "
             "or microseconds; logical gives their kinds (a zoned timestamp is 'timestamp[UTC]').");
  module.def("import_array_typed", &import_array_typed, py::arg("schema"), py::arg("array"),
             py::arg("as_text") = false,
             "import_array, with dates and timestamps as in "
             "import_stream_typed.");
}

}  // namespace pelto::native
