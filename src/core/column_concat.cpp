// Joining column pieces.
#include "core/column_concat.h"

#include <iterator>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "core/bit_words.h"
#include "core/fresh_storage.h"

namespace pelto {

namespace {

// Packed bits appended 64 at a time: each word of a piece lands across at most two words.
class BitAppender {
 public:
  // The extra word is for append, which writes words_[at + 1] for a non-zero shift even when
  // nothing spills over. Pieces of 10 and 50 bits fit in one word, yet the second still touches
  // the next.
  explicit BitAppender(std::size_t total) : words_(word_count(total) + 1, 0) {}

  void append(const std::vector<bool>& bits) {
    const BitReader reader(bits);
    const std::size_t shift = size_ % kWordBits;
    std::size_t at = size_ / kWordBits;
    for (std::size_t w = 0; w < word_count(reader.size()); ++w, ++at) {
      const BitWord word = reader.word(w);
      words_[at] |= word << shift;
      // With 70 bits already held, at is 1 and shift is 6: the low 58 bits of the piece's word go
      // into words_[1] and the top 6 into words_[2]. A zero shift is skipped because shifting a
      // 64-bit word by 64 is undefined.
      if (shift != 0) words_[at + 1] |= word >> (kWordBits - shift);
    }
    size_ += reader.size();
  }

  std::vector<bool> take() const { return bits_from_words(words_, size_); }

 private:
  std::vector<BitWord> words_;
  std::size_t size_ = 0;
};

template <class Values>
void append_values(Values& joined, Values&& piece) {
  joined.insert(joined.end(), std::make_move_iterator(piece.begin()),
                std::make_move_iterator(piece.end()));
}

}  // namespace

// All types are checked before any piece is taken, so a mismatch throws with every piece still
// intact.
Column concatenate_columns(std::string name, DType dtype, std::span<Column> pieces) {
  std::size_t rows = 0;
  for (const Column& piece : pieces) {
    if (piece.dtype() != dtype) throw std::invalid_argument("column pieces differ in type");
    rows += piece.size();
  }
  ColumnData data = empty_storage(dtype);
  BitAppender nulls(rows);
  std::visit(
      [&](auto& joined) {
        using Values = std::decay_t<decltype(joined)>;
        if constexpr (std::is_same_v<Values, NoValue>) {
          throw std::invalid_argument("column pieces have no storage type");
        } else {
          joined.reserve(rows);
          // Must follow the reserve, which fixes the address and capacity that the appends below
          // fill without reallocating. BoolVector is left out because std::vector<bool> has no
          // data() pointer.
          if constexpr (!std::is_same_v<Values, BoolVector>)
            prepare_fresh_storage(joined.data(), rows * sizeof(typename Values::value_type));
          for (Column& piece : pieces) {
            // Each piece's memory goes as soon as it is joined, not with the last piece.
            Column::Parts parts = piece.take_parts();
            append_values(joined, std::get<Values>(std::move(parts.data)));
            nulls.append(parts.mask);
          }
        }
      },
      data);
  return Column(std::move(name), dtype, std::move(data), nulls.take());
}

Column column_over_joined_values(std::string name, DType dtype, ColumnData values,
                                 std::span<Column> pieces) {
  // Rows are counted before take_parts empties the pieces.
  std::size_t rows = 0;
  for (const Column& piece : pieces) rows += piece.size();
  BitAppender nulls(rows);
  for (Column& piece : pieces) nulls.append(piece.take_parts().mask);
  return Column(std::move(name), dtype, std::move(values), nulls.take());
}

}  // namespace pelto
