// ENiGMA's two exports of a file base.
//
// DESCRIPT.ION (code page 437, CR LF): per file "\"NAME\" ", the description with every line
// break written as the two characters \n (it ends with one), cut to 4,096 characters, then the
// byte 0x04, one more byte and the line end.
//
// The list export laid out by the entry template "{fileName:<14}{fileSize:>14}     {fileDesc}"
// (UTF-8, CR LF): a header of 11 lines that ends with 79 dashes and an empty line, then per file
// the name padded to 14, the size right-aligned in 14, 5 spaces and the description (column 34
// for a name of up to 14 characters), each further line 33 spaces and the text.
#ifndef BOARD_LISTING_ENIGMA_LIST_H
#define BOARD_LISTING_ENIGMA_LIST_H

#include <string>

#include "board_listing/listed_file.h"

// ENiGMA cuts a description to this many characters in DESCRIPT.ION.
constexpr size_t kEnigmaDescriptionLimit = 4096;

Conversion readEnigmaDescriptIon(const std::string& bytes);
Conversion readEnigmaTemplateList(const std::string& bytes);

// Splits a DESCRIPT.ION description at its written line breaks (\n); the one that ends it
// opens no further line. `complete` tells whether it ended with one.
std::vector<std::string> splitEscapedLines(const std::string& text, bool& complete);

// The name and size of a template list's first line of a file (already in code page 437), and
// where its description starts; false when the line is not laid out so.
bool parseTemplateFileLine(const std::string& line, ListedFile& file, size_t& descriptionStart);

#endif
