// quillor: builds the master list of the board's WADs from its file-area listings, as LIST.DAT
// in the current directory says, and optionally the list's own file_id.diz.
#include "wad_list/list_description.h"
#include "wad_list/list_settings.h"
#include "wad_list/listing_scanner.h"
#include "wad_list/text_reader.h"

namespace {

constexpr uint16_t kUnit = 0x0001;
constexpr CodeLocation kAtCloseDestination = {kUnit, 0x0001};
constexpr CodeLocation kAtReportEntries = {kUnit, 0x0002};
constexpr CodeLocation kAtFinishConsole = {kUnit, 0x0003};
constexpr CodeLocation kAtRuntimeError = {kUnit, 0x0004};

constexpr char kEntriesLabel[] = "Entries = ";

// The run's records, alive for the whole run.
ListConfig config;
TextReader reader;  // LIST.DAT, then each listing in turn
TextWriter console;
TextWriter masterList;
TextWriter listDescription;
ListingScan scan;

RuntimeError scanListings(TextWriter& destination) {
  scan.entryCount = 0;
  for (size_t slot = 0; slot < config.listingCount; ++slot) {
    const PathString& path = config.listingPaths[slot];
    RuntimeError error = scanListing(path.cells, path.length, reader, destination, scan);
    if (failed(error)) return error;
  }
  return kNoError;
}

RuntimeError reportEntries() {
  RuntimeError error = writeText(console, kEntriesLabel, kAtReportEntries);
  if (failed(error)) return error;
  error = writeNumber(console, scan.entryCount, kAtReportEntries);
  if (failed(error)) return error;
  return endLine(console, kAtReportEntries);
}

RuntimeError buildList() {
  RuntimeError error = readListConfig(config, reader, console, masterList);
  if (failed(error) || !config.settingsFound) return error;
  TextWriter& destination = destinationWriter(config, console, masterList);
  error = scanListings(destination);
  if (failed(error)) return error;
  if (&destination != &console) {
    error = close(destination, kAtCloseDestination);
    if (failed(error)) return error;
  }
  error = reportEntries();
  if (failed(error)) return error;
  if (config.autoDiz) error = writeListDescription(listDescription, scan.entryCount);
  return error;
}

// Ends the run: a run-time error leaves every file it was replacing as it was, and shows its
// line after everything the console was already given. Returns the exit status.
int finish(RuntimeError error) {
  if (!failed(error)) error = flush(console, kAtFinishConsole);
  if (!failed(error)) return 0;
  discard(masterList);
  discard(listDescription);
  // When the console itself failed, there is nowhere left to report; the status still tells.
  if (!failed(writeRuntimeError(console, error, kAtRuntimeError))) {
    (void)flush(console, kAtRuntimeError);
  }
  return error.number;
}

}  // namespace

int main() {
  platform::prepareProcess();
  attachStandardOutput(console);
  return finish(buildList());
}
