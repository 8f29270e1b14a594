#include "board_listing/listing_writer.h"

#include "platform/replace.h"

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

void drain(ListingOutput& output) {
  if (output.fd < 0) return;
  if (output.error == 0) {
    output.error = platform::writeAll(output.fd, output.text.data(), output.text.size());
  }
  output.text.clear();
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

void startListing(ListingOutput& output, const char* board) {
  output.text += std::string(board) + ", converted by board-listing" + kLineEnd;
}

void writeListedFile(ListingOutput& output, const ListedFile& file) {
  output.text += firstLinePrefix(file);
  if (!file.description.empty()) output.text += file.description[0];
  output.text += kLineEnd;
  for (size_t i = 1; i < file.description.size(); ++i) {
    output.text.append(kPrefixLength, ' ');
    output.text += file.description[i];
    output.text += kLineEnd;
  }
  if (output.text.size() >= kListingChunk) drain(output);
}

int finishListing(ListingOutput& output) {
  drain(output);
  return output.error;
}

std::string writeListing(const Conversion& conversion, const char* board) {
  ListingOutput output;
  startListing(output, board);
  for (const ListedFile& file : conversion.files) writeListedFile(output, file);
  return output.text;
}

}  // namespace board_listing
