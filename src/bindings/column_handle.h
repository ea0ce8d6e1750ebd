// What a Python Column object holds: its own column, or a position in a frame owned by a
// Python Frame object that it keeps alive.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

#include "core/column.h"
#include "core/frame.h"

namespace pelto::bindings {

class ColumnHandle {
 public:
  explicit ColumnHandle(Column column) : owned_(std::move(column)) {}
  // Frames only grow, so a position stays valid for the frame's whole life; resolving it on
  // every call means a handle never holds an address that add_column may move.
  ColumnHandle(pybind11::object frame_object, Frame& frame, std::uint64_t index)
      : frame_object_(std::move(frame_object)), frame_(&frame), index_(index) {}
  ~ColumnHandle();

  ColumnHandle(const ColumnHandle&) = delete;
  ColumnHandle& operator=(const ColumnHandle&) = delete;

  Column& column() { return owned_ ? *owned_ : frame_->mutable_column(index_); }

  // Called once a NumPy view of the column's storage exists. The views keep this object
  // alive (it is their base), so the registration is released when it dies.
  void hold_storage_view();

 private:
  std::optional<Column> owned_;
  pybind11::object frame_object_;
  Frame* frame_ = nullptr;
  std::uint64_t index_ = 0;
  bool holds_view_ = false;
};

}  // namespace pelto::bindings
