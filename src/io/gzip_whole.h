// gzip input that is in memory whole (a mapped file) inflated by ISA-L's stream straight into a
// memory file, member after member: faster than libdeflate's whole-buffer inflating and three
// times as fast as zlib's stream, which stays for input that comes in pieces and for saying
// what is wrong with a bad one.
#pragma once

#include <string_view>

#include "io/memory_file.h"

namespace pelto {

// Appends the text of every member of `compressed` to `out`, each member's CRC and length
// checked. False when ISA-L finds any fault or the text outgrows what deflate can give: `out`
// then holds a part of the text.
bool inflate_gzip_whole(std::string_view compressed, MemoryFile& out);

}  // namespace pelto
