/*
 * Lays out listed files as fixed-column text. The functions that append to a caller's string do
 * the work; those that return a string or write to an output wrap them, so a file gets the same
 * bytes by either route.
 */
#include "board_listing/listing_writer.h"

namespace board_listing {

namespace {

// 33, since the description's column is counted from 1.
constexpr size_t kPrefixLength = kListingDescriptionColumn - 1;
// The size and date stand where Synchronet's own list has them.
constexpr size_t kNameWidth = 12;
constexpr size_t kSizeWidth = 10;
constexpr size_t kDateWidth = 8;
constexpr char kLineEnd[] = "\r\n";

// Appends `text`, then spaces up to `width` characters.
void appendPadded(std::string& out, const std::string& text, size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

void appendFirstLinePrefix(std::string& out, const ListedFile& file) {
  // `out` may already hold earlier files, so this line's width is measured from here.
  size_t start = out.size();
  // An overlong name or size drops both size and date; the test also keeps the unsigned
  // subtraction below from wrapping.
  if (file.name.size() > kNameWidth || file.size.size() > kSizeWidth) {
    appendPadded(out, file.name, kPrefixLength);
    return;
  }
  appendPadded(out, file.name, kNameWidth);
  out += ' ';
  out.append(kSizeWidth - file.size.size(), ' ');
  out += file.size;
  out += ' ';
  appendPadded(out, file.date, kDateWidth);
  // 12 + 1 + 10 + 1 + 8 makes 32, so a date of up to eight characters, even an empty one, leaves
  // one space to add.
  if (out.size() - start < kPrefixLength) out.append(kPrefixLength - (out.size() - start), ' ');
}

std::string firstLinePrefix(const ListedFile& file) {
  std::string prefix;
  appendFirstLinePrefix(prefix, file);
  return prefix;
}

std::string listingHeader(const char* board) {
  return std::string(board) + ", converted by board-listing" + kLineEnd;
}

void appendListedFileText(std::string& out, const ListedFile& file) {
  appendFirstLinePrefix(out, file);
  size_t lines = lineCount(file.description);
  // Without description lines the padded prefix stands alone and the loop below does not run.
  if (lines > 0) out += lineAt(file.description, 0);
  out += kLineEnd;
  for (size_t i = 1; i < lines; ++i) {
    out.append(kPrefixLength, ' ');
    out += lineAt(file.description, i);
    out += kLineEnd;
  }
}

std::string listedFileText(const ListedFile& file) {
  std::string text;
  appendListedFileText(text, file);
  return text;
}

void writeListedFile(file_io::TextOutput& output, const ListedFile& file, std::string& scratch) {
  scratch.clear();
  appendListedFileText(scratch, file);
  // A write error is not reported to the caller here.
  file_io::writeBytes(output, scratch.data(), scratch.size());
}

std::string writeListing(const Conversion& conversion, const char* board) {
  std::string listing = listingHeader(board);
  for (const ListedFile& file : conversion.files) appendListedFileText(listing, file);
  return listing;
}

}  // namespace board_listing
