// The shortest text that reads back to the same double, spelled as Python's repr spells it.
#pragma once

#include <string>

namespace pelto {

// 0.1 -> "0.1", 3.0 -> "3.0", 1e16 -> "1e+16", 1e-05 -> "1e-05", -0.0 -> "-0.0", and
// "nan", "inf", "-inf": fixed notation for decimal exponents -4 to 15, scientific otherwise.
std::string shortest_double_text(double value);

// The same, appended to `out` (no allocation once `out` has room).
void append_shortest_double_text(std::string& out, double value);

}  // namespace pelto
