// Fixed-capacity, length-prefixed strings. A ShortString<N> has N character cells numbered 1 to
// N and a length from 0 to N; only the first `length` cells form its value. Every cell stays
// addressable whatever the length, and assigning a shorter text leaves the cells after it as
// they were, so what a string holds beyond its length is part of the list builder's behaviour.
#ifndef WAD_LIST_SHORT_STRING_H
#define WAD_LIST_SHORT_STRING_H

#include <cstddef>

namespace quillor {

// The longest result a concatenation gives; anything beyond it is dropped.
constexpr size_t kConcatenationLimit = 255;

template <size_t N>
struct ShortString {
  static_assert(N >= 1, "a short string holds at least one cell");
  static constexpr size_t kCapacity = N;

  size_t length = 0;
  char cells[N] = {};  // cell k is cells[k - 1]
};

// Stores the first min(length, N) characters of `text` in cells 1 onwards and sets the length
// to that number. The cells after them keep what they held.
template <size_t N>
void assign(ShortString<N>& target, const char* text, size_t length) {
  size_t stored = length < N ? length : N;
  for (size_t i = 0; i < stored; ++i) target.cells[i] = text[i];
  target.length = stored;
}

// Assigns the value of `source` to `target` by the rule above.
template <size_t N, size_t M>
void assign(ShortString<N>& target, const ShortString<M>& source) {
  assign(target, source.cells, source.length);
}

// The value of `left` followed by the first `rightLength` characters of `right`, cut to
// kConcatenationLimit characters. The cells beyond the result's length are zero.
template <size_t N>
ShortString<kConcatenationLimit> concatenate(const ShortString<N>& left, const char* right,
                                             size_t rightLength) {
  ShortString<kConcatenationLimit> result;
  assign(result, left.cells, left.length);
  size_t room = kConcatenationLimit - result.length;
  size_t taken = rightLength < room ? rightLength : room;
  for (size_t i = 0; i < taken; ++i) result.cells[result.length + i] = right[i];
  result.length += taken;
  return result;
}

// The character in cell `column` (1 to N), whether or not it lies within the length.
template <size_t N>
char cellAt(const ShortString<N>& text, size_t column) {
  return text.cells[column - 1];
}

// Writes cell `column` (1 to N) alone; the length stays as it is, so a cell written beyond the
// length does not become part of the value.
template <size_t N>
void setCell(ShortString<N>& text, size_t column, char character) {
  text.cells[column - 1] = character;
}

// True when the value of `text` is exactly the `length` characters at `other`; case matters.
template <size_t N>
bool equals(const ShortString<N>& text, const char* other, size_t length) {
  if (text.length != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (text.cells[i] != other[i]) return false;
  }
  return true;
}

}  // namespace quillor

#endif
