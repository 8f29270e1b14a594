// ENiGMA's exports of a file base.
//
// DESCRIPT.ION (code page 437, CR LF): per file "\"NAME\" ", the description with every line
// break written as the two characters \n (it ends with one; a description taken from a
// FILE_ID.DIZ with two), cut to 4,096 characters, then the byte 0x04, one more byte and the
// line end.
//
// The list export (UTF-8, CR LF): a header of 11 lines that ends with 79 dashes and an empty
// line, then the files as the entry template lays them out. Every description line break is
// written as CR LF and the template's indentation of the description, and the description
// ends with one more. Two entry templates are read:
// - ENiGMA's own (misc/file_list_entry.asc): "{fileName:<32.33}  {fileSize!sizeWithAbbr:<8.7}
//   {fileUploadTs}", an empty line, the description indented by 4, an empty line, "tags: ..."
//   and "sha1: ..." and an empty line;
// - "{fileName:<14}{fileSize:>14}     {fileDesc}" with no line end: the description from column
//   34 for a name of up to 14 characters, each further line 33 spaces and the text.
// ENiGMA from 2026-04-23 on cuts 2n - 1 characters off the end of each description, n its count
// of line breaks: the description's last line break, its indentation and often the end of its
// text are lost, and with the one-line template the next entry starts on the line where the cut
// ends.
#ifndef BOARD_LISTING_ENIGMA_LIST_H
#define BOARD_LISTING_ENIGMA_LIST_H

#include <string>
#include <vector>

#include "board_listing/listed_file.h"

namespace board_listing {

// ENiGMA cuts a description to this many characters in DESCRIPT.ION.
constexpr size_t kEnigmaDescriptionLimit = 4096;

void readEnigmaDescriptIon(const std::string& bytes, Conversion& conversion);
void readEnigmaTemplateList(const std::string& bytes, Conversion& conversion);

// Splits a DESCRIPT.ION description at its written line breaks (\n); the one that ends it
// opens no further line, nor does a second one right before it. `complete` tells whether it
// ended with one.
std::vector<std::string> splitEscapedLines(const std::string& text, bool& complete);

// The same for the `length` bytes at `text`, into `lines`.
void splitEscapedLines(const char* text, size_t length, DescriptionLines& lines, bool& complete);

// The name and size of a one-line template's first line of a file (already in code page 437),
// and where its description starts; false when the line is not laid out so.
bool parseTemplateFileLine(const std::string& line, ListedFile& file, size_t& descriptionStart);

// The name of the first line of a file in ENiGMA's own entry template (code page 437); false
// when the line is not laid out so.
bool parseDefaultTemplateFileLine(const std::string& line, ListedFile& file);

// The places inside `line`, which holds the cut end of a description, where a one-line
// template's first line of a file could start, searching from `from`.
struct GluedFileLine {
  std::vector<size_t> places;  // in order; ENiGMA's cut glues at most one file onto a line
  bool nameSure = true;        // false when the first place's name fills its field, so that its
                               // start cannot be told
};

// The cut leaves the end of a description's last line, of unknown length, before the file glued
// on, and that file's description follows it on the same line: both are an uploader's text, and
// either may show what looks like a file's first line. A line with more than one place is
// therefore not read as any one of them.
GluedFileLine findGluedFileLine(const std::string& line, size_t from);

}  // namespace board_listing

#endif
