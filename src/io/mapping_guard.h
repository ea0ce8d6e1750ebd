// Keeps a file mapping readable after the file was cut short by someone else: without this, the
// first access to a page the file no longer holds raises SIGBUS and kills the process.
#pragma once

#include <cstddef>

namespace pelto {

// While a guard is active, a fault on a page of its range that the file no longer backs is
// answered by mapping zero-filled pages over the rest of the range; the access then reads
// zeros and tripped() turns true, for the reader to report. Faults elsewhere, and SIGBUS
// sent by kill or raise, go to the handler that was installed before ours.
//
// Guards may be created and destroyed from several threads at once. A guard is inactive
// (the caller should not rely on the mapping then) when every slot of the process-wide
// registry is taken, or when a SIGBUS handler installed after ours has replaced it.
class MappingGuard {
 public:
  MappingGuard(const char* begin, std::size_t length);
  ~MappingGuard();
  MappingGuard(const MappingGuard&) = delete;
  MappingGuard& operator=(const MappingGuard&) = delete;

  bool active() const { return slot_ >= 0; }
  bool tripped() const;

 private:
  int slot_ = -1;
};

}  // namespace pelto
