/*
 * Builds the description in one pass: create the file, write the fixed lines, write the count
 * line, close. The first step that fails ends the pass, and its error is returned. Each stage
 * passes its own code location, so an error can be traced to its stage.
 */
#include "wad_list/list_description.h"

#include "wad_list/code_locations.h"

namespace quillor {

namespace {

constexpr CodeLocation kAtCreate = locationOf(Site::createDescription);
constexpr CodeLocation kAtWriteText = locationOf(Site::writeDescriptionText);
constexpr CodeLocation kAtWriteCount = locationOf(Site::writeDescriptionCount);
constexpr CodeLocation kAtClose = locationOf(Site::closeDescription);

// Lines 1 to 6; line 6 is empty. Line 7 gives the count between the two texts below.
constexpr const char* kFixedLines[] = {
    "\xFE COMPLETE LIST of Available WADs",
    "\xFE One line of information per WAD.",
    "\xFE Updated nightly in the system Event.",
    "\xFE Use this when checking for DUPs.",
    "\xFE Doom 1, Doom 2, Heretic, Hexen and Strife WADs.",
    "",  // one empty line before the count
};
constexpr char kCountPrefix[] = "\xFE ";
constexpr char kCountSuffix[] = " WADs Listed To Date";

// Counts up to the terminating zero, since the table holds plain pointers whose array sizes are
// lost; an empty string gives 0.
size_t textLength(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // namespace

RuntimeError writeListDescription(TextWriter& file, int64_t entryCount) {
  RuntimeError error =
      create(file, kListDescriptionName, sizeof kListDescriptionName - 1, kAtCreate);
  if (failed(error)) return error;
  for (const char* line : kFixedLines) {
    // For the empty sixth entry this writes zero bytes, and the line end below makes the blank
    // line.
    error = writeText(file, line, textLength(line), kAtWriteText);
    if (failed(error)) return error;
    error = endLine(file, kAtWriteText);
    if (failed(error)) return error;
  }
  // An entryCount of 1234 gives the byte 0xFE, then " 1234 WADs Listed To Date".
  error = writeText(file, kCountPrefix, kAtWriteCount);
  if (failed(error)) return error;
  error = writeNumber(file, entryCount, kAtWriteCount);
  if (failed(error)) return error;
  error = writeText(file, kCountSuffix, kAtWriteCount);
  if (failed(error)) return error;
  error = endLine(file, kAtWriteCount);
  if (failed(error)) return error;
  return close(file, kAtClose);
}

}  // namespace quillor
