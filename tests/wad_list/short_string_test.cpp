/*
 * Checks a string type whose length and character cells can be looked at separately. The helpers
 * read either the value, which ends at the length, or a range of cells that may lie beyond it. The
 * tests use both views to show that assignment cuts at the capacity and leaves later cells alone.
 */
#include "wad_list/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace quillor;

template <size_t N>
std::string valueOf(const ShortString<N>& text) {
  return std::string(text.cells, text.length);
}

// Columns count from 1 and both ends are included, so from 4 to 60 gives 57 cells. The length is
// not consulted.
template <size_t N>
std::string cellsOf(const ShortString<N>& text, size_t from, size_t to) {
  std::string cells;
  for (size_t column = from; column <= to; ++column) cells += cellAt(text, column);
  return cells;
}

template <size_t N>
void assignText(ShortString<N>& target, const std::string& text) {
  assign(target, text.data(), text.size());
}

TEST(ShortString, StartsEmptyWithEveryCellZero) {
  // Static storage is zeroed before use, so all 79 cells have a defined value to compare.
  static ShortString<79> text;
  EXPECT_EQ(text.length, 0u);
  EXPECT_EQ(cellsOf(text, 1, 79), std::string(79, '\0'));
}

TEST(ShortString, AssigningAShorterTextKeepsTheCellsAfterIt) {
  ShortString<79> text;
  assignText(text, std::string(79, 'z'));
  assignText(text, std::string(60, 'o'));
  // Leaves three layers: "abc" in columns 1 to 3, 'o' in 4 to 60 and 'z' in 61 to 79.
  assignText(text, "abc");
  EXPECT_EQ(valueOf(text), "abc");
  EXPECT_EQ(cellsOf(text, 4, 60), std::string(57, 'o'));
  EXPECT_EQ(cellsOf(text, 61, 79), std::string(19, 'z'));
}

TEST(ShortString, AssigningSpacesOverAFullLineLeavesItsTailUnchanged) {
  ShortString<79> text;
  std::string full;
  for (int i = 0; i < 79; ++i) full += static_cast<char>('A' + i % 26);
  assignText(text, full);
  assignText(text, std::string(58, ' '));
  EXPECT_EQ(valueOf(text), std::string(58, ' '));
  // Column 59 is index 58 of the zero-based std::string.
  EXPECT_EQ(cellsOf(text, 59, 79), full.substr(58));
}

TEST(ShortString, AssignmentCutsAtTheCapacity) {
  struct Case {
    size_t textLength;
    size_t expectedLength;
  };
  for (const Case& c : {Case{0, 0}, Case{31, 31}, Case{32, 32}, Case{40, 32}, Case{255, 32}}) {
    ShortString<32> text;
    assignText(text, std::string(c.textLength, 'p'));
    EXPECT_EQ(text.length, c.expectedLength) << c.textLength;
  }
}

TEST(ShortString, ConcatenationStopsAt255Characters) {
  ShortString<255> left;
  assignText(left, std::string(250, 'a'));
  std::string right(10, 'b');
  // 250 + 10 would be 260 characters, so only five of the ten 'b's fit.
  ShortString<255> joined = concatenate(left, right.data(), right.size());
  EXPECT_EQ(valueOf(joined), std::string(250, 'a') + std::string(5, 'b'));

  ShortString<79> line;
  assignText(line, std::string(70, 'c'));
  std::string padding(25, ' ');
  // 70 + 25 = 95 characters stay under 255, so here the 79 cells of the target make the cut and 9
  // spaces remain.
  assign(line, concatenate(line, padding.data(), padding.size()));
  EXPECT_EQ(valueOf(line), std::string(70, 'c') + std::string(9, ' '));
}

TEST(ShortString, WritingACellBeyondTheLengthLeavesTheValueAlone) {
  ShortString<79> text;
  assignText(text, "short");
  setCell(text, 67, '[');
  setCell(text, 2, 'H');
  EXPECT_EQ(valueOf(text), "sHort");
  EXPECT_EQ(cellAt(text, 67), '[');
}

TEST(ShortString, EqualityNeedsTheSameLengthAndCharacters) {
  struct Case {
    std::string value;
    bool equalToYes;
  };
  for (const Case& c : {Case{"YES", true}, Case{"yes", false}, Case{"Yes", false},
                        Case{"YES ", false}, Case{"YE", false}, Case{"", false}}) {
    ShortString<255> text;
    assignText(text, c.value);
    EXPECT_EQ(equals(text, "YES", 3), c.equalToYes) << '"' << c.value << '"';
  }
}

TEST(ShortString, EqualityLooksOnlyAtTheValue) {
  ShortString<255> text;
  assignText(text, "YESTERDAY");
  // "TERDAY" still fills columns 4 to 9, and the comparison must not reach it.
  assignText(text, "YES");
  EXPECT_TRUE(equals(text, "YES", 3));
}

}  // namespace
