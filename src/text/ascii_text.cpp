// The word loop of the ASCII case change for texts past 12 bytes.
#include "text/ascii_text.h"

namespace pelto {

void convert_long_ascii_case(const char* from, std::size_t size, char* to,
                             unsigned char first_letter) {
  using namespace byte_words;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    store(to + i, ascii_case_word(load(from + i, 8), first_letter));
  }
  store(to + size - 8, ascii_case_word(load(from + size - 8, 8), first_letter));
}

}  // namespace pelto
