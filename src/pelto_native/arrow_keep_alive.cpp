// Release of exported frames from any thread: Arrow consumers (pyarrow's and polars' thread
// pools, DuckDB's workers) free buffers wherever they finish with them.
#include "pelto_native/arrow_keep_alive.h"

#include <memory>
#include <vector>

#include "interop/column_array_export.h"

namespace py = pybind11;

namespace pelto::native {

namespace {

class FrameExport {
 public:
  FrameExport(py::object frame_object, Frame& frame)
      : frame_object_(std::move(frame_object)), frame_(frame) {
    for (std::uint64_t i = 0; i < frame.num_cols(); ++i) {
      if (!exports_in_place(frame.column(i))) continue;
      frame.mutable_column(i).add_storage_view();
      viewed_.push_back(i);
    }
  }
  FrameExport(const FrameExport&) = delete;
  FrameExport& operator=(const FrameExport&) = delete;

  ~FrameExport() {
    // During interpreter shutdown no thread may take the lock; the frame is leaked then.
    if (_Py_IsFinalizing() != 0) {
      frame_object_.release();
      return;
    }
    const PyGILState_STATE state = PyGILState_Ensure();
    // Frames only grow, so the positions still name the columns registered above.
    for (const std::uint64_t i : viewed_) frame_.mutable_column(i).remove_storage_view();
    frame_object_ = py::object();
    PyGILState_Release(state);
  }

 private:
  py::object frame_object_;
  Frame& frame_;
  std::vector<std::uint64_t> viewed_;
};

}  // namespace

ExportKeepAlive keep_frame_alive(py::object frame_object, Frame& frame) {
  return std::make_shared<const FrameExport>(std::move(frame_object), frame);
}

}  // namespace pelto::native
