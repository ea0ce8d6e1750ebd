// The result classes of the value conversions: the new frame and the per-column counts.
#pragma once

#include "core/frame.h"
#include "pelto_native/kernel_support.h"

namespace pelto::native {

struct CastResult {
  Frame frame;
  CountsDict failures;
};

struct ParseResult {
  Frame frame;
  CountsDict failures;
};

struct DatesResult {
  Frame frame;
  CountsDict failures;
  KindList kinds;
};

}  // namespace pelto::native
