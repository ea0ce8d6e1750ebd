// Values written as text into a sink, written once for every text storage: the module's
// string vectors take each text in place, the package's text columns through a scratch text.
#pragma once

#include <string>

#include "core/bit_words.h"
#include "core/cancellation.h"
#include "core/column_data.h"

namespace pelto {

// append_text(values[row], out) appends each non-null value's text; nulls stay null.
// `values` is a vector, or a BitReader for bools.
template <class Values, class AppendText, class Sink>
void value_texts(const Values& values, const NullMask& nulls, const AppendText& append_text,
                 Sink& sink) {
  const BitReader null_bits(nulls);
  std::string scratch;
  for (std::size_t row = 0; row < null_bits.size(); ++row) {
    if (row % kRowsBetweenChecks == 0) throw_if_cancelled();
    if (null_bits.bit(row)) {
      sink.append_null();
    } else if constexpr (requires { sink.append_string(); }) {
      append_text(values[row], sink.append_string());
    } else {
      scratch.clear();
      append_text(values[row], scratch);
      sink.append(scratch);
    }
  }
}

}  // namespace pelto
