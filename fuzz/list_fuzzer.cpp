// Fuzz target: reading LIST.DAT and scanning a listing. The input's first two bytes give, least
// significant first, how many of the bytes after the third are LIST.DAT; the rest is the
// listing. The listing is read from memory, each refill taking as many bytes as the third byte
// says plus one (but no fewer than a 64th of the listing, which keeps long inputs quick), so
// that line ends and Ctrl-Z fall at every place in a window.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "wad_list/list_settings.h"
#include "wad_list/listing_scanner.h"
#include "wad_list/text_reader.h"
#include "wad_list/text_writer.h"

namespace {

using namespace quillor;

constexpr size_t kPrefixBytes = 3;
constexpr size_t kMostRefills = 64;
constexpr size_t kOutputCapacity = 8 << 20;

ListConfig config;
TextReader reader;
TextWriter console;
TextWriter masterList;
ListingScan scan;
char consoleArea[kOutputCapacity];
char masterArea[kOutputCapacity];

size_t countLines(const char* text, size_t length) {
  size_t lines = 0;
  for (size_t i = 0; i < length; ++i) lines += text[i] == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefixBytes) return 0;
  size_t settingsLength = data[0] | static_cast<size_t>(data[1]) << 8;
  size_t refill = static_cast<size_t>(data[2]) + 1;
  data += kPrefixBytes;
  size -= kPrefixBytes;
  if (settingsLength > size) settingsLength = size;

  config = ListConfig{};
  attachMemory(console, consoleArea, sizeof consoleArea);
  attachSource(reader, file_io::memorySource(data, settingsLength));
  RuntimeError error = readSettings(config, reader, console);
  if (failed(error)) return 0;
  if (config.listingCount > kMaxListingCount) std::abort();

  size_t listingLength = size - settingsLength;
  size_t fewestBytes = (listingLength + kMostRefills - 1) / kMostRefills;
  if (refill < fewestBytes) refill = fewestBytes;
  scan = ListingScan{};
  attachMemory(masterList, masterArea, sizeof masterArea);
  attachSource(reader, file_io::memorySource(data + settingsLength, listingLength, refill));
  error = scanOpenListing(reader, masterList, scan);
  if (!failed(error)) error = flush(masterList, {});
  if (failed(error)) return 0;

  // One DOS line in the master list for every entry counted.
  std::string list(masterList.file.output.memory, masterList.file.output.memoryLength);
  if (!fuzzing::isDosText(list) ||
      countLines(list.data(), list.size()) != static_cast<size_t>(scan.entryCount)) {
    std::abort();
  }
  return 0;
}
