#include "wad_description/dehacked_patch.h"

#include <cstddef>

#include "wad_description/ascii_case.h"
#include "wad_description/game_verdict.h"

namespace briska {

namespace {

// The patch's text, read whole: it is short, and its lines are looked at more than once.
char patchText[kLargestNamesPatch];

constexpr char kStringsHeader[] = "[strings]";
constexpr size_t kStringsHeaderLength = sizeof kStringsHeader - 1;

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// True when the `length` bytes of `text` are the header "[strings]", in any case.
bool isStringsHeader(const char* text, size_t length) {
  if (length != kStringsHeaderLength) return false;
  for (size_t i = 0; i < length; ++i) {
    if (lowerCase(text[i]) != kStringsHeader[i]) return false;
  }
  return true;
}

// True when the assignment `text` (`length` bytes, no blanks around it) sets a Heretic level
// name: a key, blanks, '=' and any value.
bool isHereticNameAssignment(const char* text, size_t length) {
  size_t keyEnd = 0;
  while (keyEnd < length && !isBlank(text[keyEnd]) && text[keyEnd] != '=') ++keyEnd;
  if (!isHereticStringName(text, keyEnd)) return false;
  size_t equals = keyEnd;
  while (equals < length && isBlank(text[equals])) ++equals;
  return equals < length && text[equals] == '=';
}

}  // namespace

bool isHereticNamesPatch(WadStream& stream, uint64_t offset, uint32_t size) {
  if (size > kLargestNamesPatch || offset + size > stream.size) return false;
  seekTo(stream, offset);
  for (uint32_t i = 0; i < size; ++i) patchText[i] = static_cast<char>(readByte(stream));
  bool inStrings = false;
  bool continued = false;  // the line before ended in '\': this one goes on with its value
  size_t start = 0;
  while (start < size) {
    size_t end = start;
    while (end < size && patchText[end] != '\n') {
      if (patchText[end] == '\0') return false;
      ++end;
    }
    size_t first = start;
    size_t last = end;
    while (last > first && isBlank(patchText[last - 1])) --last;
    while (first < last && isBlank(patchText[first])) ++first;
    const char* line = patchText + first;
    size_t length = last - first;
    bool endsContinued = length > 0 && line[length - 1] == '\\';
    if (continued) {
      continued = endsContinued;
    } else if (length == 0 || line[0] == '#') {
      // A blank line or a comment.
    } else if (line[0] == '[') {
      if (!isStringsHeader(line, length)) return false;
      inStrings = true;
    } else {
      if (!inStrings || !isHereticNameAssignment(line, length)) return false;
      continued = endsContinued;
    }
    start = end + 1;
  }
  return true;
}

void examinePatch(WadStream& stream, WadFacts& facts) {
  if (facts.dehackedCount == 0) return;
  if (facts.dehackedCount > 1 ||
      !isHereticNamesPatch(stream, facts.dehackedOffset, facts.dehackedSize)) {
    facts.evidence.dehackedSeen = true;
  }
}

}  // namespace briska
