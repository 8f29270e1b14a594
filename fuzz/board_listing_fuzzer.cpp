// Fuzz target: one board export through board-listing's reader and listing writer. The input's
// first byte chooses the export's format by its seed key (any other byte: the one it fits); the
// rest is the export. A listing that comes out must be DOS text that quillor reads line for
// line as written: a header line, then for each listed file its first line (the name from
// column 1, the description from column 34) and one line per further description line,
// indented to column 34; and the listing written while reading must be the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board_listing/export_format.h"
#include "board_listing/listing_writer.h"
#include "file_io/text_file.h"

namespace {

using namespace board_listing;

constexpr size_t kIndent = kListingDescriptionColumn - 1;
constexpr char kCtrlZ = 0x1A;

// The listing's lines; aborts when a line end is not CR LF or a byte would end quillor's data.
std::string::size_type checkedLineCount(const std::string& listing) {
  size_t lines = 0;
  for (size_t i = 0; i < listing.size(); ++i) {
    char c = listing[i];
    if (c == kCtrlZ || c == '\0') std::abort();
    if (c == '\r' && (i + 1 >= listing.size() || listing[i + 1] != '\n')) std::abort();
    if (c == '\n' && (i == 0 || listing[i - 1] != '\r')) std::abort();
    if (c == '\n') ++lines;
  }
  if (!listing.empty() && listing.back() != '\n') std::abort();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const ExportFormat* format = formatBySeedKey(static_cast<char>(data[0]));
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  Conversion conversion;
  if (format == nullptr) {
    Conversion check;
    format = formatOfExport(bytes, check);
    if (failed(check) || format == nullptr) return 0;
  }
  format->read(bytes, conversion);
  if (failed(conversion)) return 0;
  std::string listing = writeListing(conversion, format->board);

  // The listing written while reading, into memory: the same bytes.
  static file_io::TextOutput output;
  static char written[1 << 20];
  file_io::attachMemory(output, written, sizeof written);
  Conversion streamed;
  streamed.keepFiles = false;
  streamed.output = &output;
  std::string header = listingHeader(format->board);
  file_io::writeBytes(output, header.data(), header.size());
  format->read(bytes, streamed);
  int error = file_io::flushOutput(output);
  if (failed(streamed)) std::abort();
  if (error == 0 && std::string(written, output.memoryLength) != listing) std::abort();
  if (streamed.filesListed != conversion.files.size()) std::abort();

  size_t wanted = 1;
  size_t position = listing.find("\r\n") + 2;
  for (const ListedFile& file : conversion.files) {
    const std::vector<std::string> description = allLines(file.description);
    if (file.name.size() > kIndent) std::abort();
    // The first line: the name, then the description's first line from column 34.
    std::string first = listing.substr(position, listing.find("\r\n", position) - position);
    if (first.compare(0, file.name.size(), file.name) != 0 || first.size() < kIndent) std::abort();
    std::string firstText = description.empty() ? "" : description[0];
    if (first.substr(kIndent) != firstText) std::abort();
    position += first.size() + 2;
    for (size_t i = 1; i < description.size(); ++i) {
      std::string line = listing.substr(position, listing.find("\r\n", position) - position);
      if (line != std::string(kIndent, ' ') + description[i]) std::abort();
      position += line.size() + 2;
    }
    wanted += description.empty() ? 1 : description.size();
  }
  if (position != listing.size() || checkedLineCount(listing) != wanted) std::abort();
  if (conversion.filesRead < conversion.files.size()) std::abort();
  return 0;
}
