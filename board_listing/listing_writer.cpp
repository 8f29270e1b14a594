/*
 * Lays out files in fixed columns with CR LF line ends. firstLinePrefix fills columns 1 to 33 and
 * listedFileText adds the description, and both writeListedFile and writeListing use that text.
 * writeListing sees only the files a conversion kept, so it needs one read with keepFiles set.
 */
#include "board_listing/listing_writer.h"

namespace board_listing {

namespace {

constexpr size_t kPrefixLength = kListingDescriptionColumn - 1;
// The size and date stand where Synchronet's own list has them.
constexpr size_t kNameWidth = 12;
constexpr size_t kSizeWidth = 10;
constexpr size_t kDateWidth = 8;
const std::string kLineEnd = "\r\n";

std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string firstLinePrefix(const ListedFile& file) {
  // If either is too wide, size and date are both left out: a name of 13 characters stands alone,
  // padded to 33.
  if (file.name.size() > kNameWidth || file.size.size() > kSizeWidth) {
    return padded(file.name, kPrefixLength);
  }
  // The fields and the spaces between them take 12 + 1 + 10 + 1 + 8 = 32 characters, and the outer
  // padding adds the last one.
  return padded(padded(file.name, kNameWidth) + " " + rightAligned(file.size, kSizeWidth) + " " +
                    padded(file.date, kDateWidth),
                kPrefixLength);
}

std::string listingHeader(const char* board) {
  return std::string(board) + ", converted by board-listing" + kLineEnd;
}

std::string listedFileText(const ListedFile& file) {
  std::string text = firstLinePrefix(file);
  if (!file.description.empty()) text += file.description[0];
  text += kLineEnd;
  for (size_t i = 1; i < file.description.size(); ++i) {
    text.append(kPrefixLength, ' ');
    text += file.description[i];
    text += kLineEnd;
  }
  return text;
}

void writeListedFile(file_io::TextOutput& output, const ListedFile& file) {
  std::string text = listedFileText(file);
  file_io::writeBytes(output, text.data(), text.size());
}

std::string writeListing(const Conversion& conversion, const char* board) {
  std::string listing = listingHeader(board);
  for (const ListedFile& file : conversion.files) listing += listedFileText(file);
  return listing;
}

}  // namespace board_listing
