#include "board_listing/listing_writer.h"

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
  if (file.name.size() > kNameWidth || file.size.size() > kSizeWidth) {
    return padded(file.name, kPrefixLength);
  }
  return padded(padded(file.name, kNameWidth) + " " + rightAligned(file.size, kSizeWidth) + " " +
                    padded(file.date, kDateWidth),
                kPrefixLength);
}

std::string writeListing(Conversion& conversion, const char* board) {
  std::string listing = std::string(board) + ", converted by board-listing" + kLineEnd;
  for (const ListedFile& file : conversion.files) {
    if (file.name.size() > kPrefixLength) {
      skipFile(conversion, file.line, file.name,
               "its name is longer than 33 characters, so its description cannot start in "
               "column 34");
      continue;
    }
    listing += firstLinePrefix(file);
    if (!file.description.empty()) listing += file.description[0];
    listing += kLineEnd;
    for (size_t i = 1; i < file.description.size(); ++i) {
      listing += std::string(kPrefixLength, ' ') + file.description[i] + kLineEnd;
    }
  }
  return listing;
}
