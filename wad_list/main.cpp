// quillor: builds the master list of the board's WADs from its file-area listings, as LIST.DAT
// in the current directory says, and optionally the list's own file_id.diz.
#include "platform/signals.h"
#include "wad_list/code_locations.h"
#include "wad_list/error_report.h"
#include "wad_list/list_description.h"
#include "wad_list/list_settings.h"
#include "wad_list/listing_scanner.h"
#include "wad_list/runtime_error.h"
#include "wad_list/text_reader.h"
#include "wad_list/text_writer.h"

namespace quillor {

namespace {

constexpr CodeLocation kAtCreateDestination = locationOf(Site::createDestination);
constexpr CodeLocation kAtEchoListingPath = locationOf(Site::echoListingPath);
constexpr CodeLocation kAtEchoRule = locationOf(Site::echoRule);
constexpr CodeLocation kAtFlushEcho = locationOf(Site::flushEcho);
constexpr CodeLocation kAtCloseDestination = locationOf(Site::closeDestination);
constexpr CodeLocation kAtReportEntries = locationOf(Site::reportEntries);
constexpr CodeLocation kAtFinishConsole = locationOf(Site::finishConsole);
constexpr CodeLocation kAtRuntimeError = locationOf(Site::runtimeError);

// The slots of platform::removeOnInterrupt for the two files the run replaces.
constexpr int kMasterListInterruptSlot = 0;
constexpr int kDescriptionInterruptSlot = 1;

constexpr char kRule[] = "*******************************";  // 31 asterisks
constexpr char kEntriesLabel[] = "Entries = ";

// The run's records, alive for the whole run.
ListConfig config;
TextReader reader;  // LIST.DAT, then each listing in turn
TextWriter console;
TextWriter errorOutput;  // standard error, for the line that names the failing file
TextWriter masterList;
TextWriter listDescription;
ListingScan scan;
size_t listingSlot = 0;  // the listing being scanned

// Creates the master list; an empty destination path names the console, so nothing is created.
RuntimeError createDestination() {
  if (config.destinationPath.length == 0) return kNoError;
  return create(masterList, config.destinationPath.cells, config.destinationPath.length,
                kAtCreateDestination);
}

// Shows each listing path, the rule and an empty line, before the listings are scanned, which
// may take a while.
RuntimeError echoListingPaths() {
  for (size_t slot = 0; slot < config.listingCount; ++slot) {
    const PathString& path = config.listingPaths[slot];
    RuntimeError error = writeLine(console, path.cells, path.length, kAtEchoListingPath);
    if (failed(error)) return error;
  }
  RuntimeError error = writeLine(console, kRule, kAtEchoRule);
  if (failed(error)) return error;
  error = endLine(console, kAtEchoRule);
  if (failed(error)) return error;
  return flush(console, kAtFlushEcho);
}

RuntimeError scanListings(TextWriter& destination) {
  scan.entryCount = 0;
  for (listingSlot = 0; listingSlot < config.listingCount; ++listingSlot) {
    const PathString& path = config.listingPaths[listingSlot];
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
  RuntimeError error = readListConfig(config, reader, console);
  if (failed(error) || !config.settingsFound) return error;
  // A destination that is a listing stops the run after the echo, with nothing created.
  RuntimeError apart = checkDestinationApart(config);
  if (!failed(apart)) {
    error = createDestination();
    if (failed(error)) return error;
  }
  error = echoListingPaths();
  if (failed(error)) return error;
  if (failed(apart)) return apart;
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
// line after everything the console was already given, then the file it failed on on standard
// error. Returns the exit status.
int finish(RuntimeError error) {
  if (!failed(error)) error = flush(console, kAtFinishConsole);
  if (!failed(error)) {
    if (!config.settingsFound) writeSettingsMissingReport(errorOutput);
    return 0;
  }
  discard(masterList);
  discard(listDescription);
  // When the console itself failed, its line cannot be shown; standard error and the status
  // still tell.
  if (!failed(writeRuntimeError(console, error, kAtRuntimeError))) {
    (void)flush(console, kAtRuntimeError);
  }
  writeFailureReport(errorOutput, error, config, listingSlot);
  return error.number;
}

// Sets the run's records up: the console streams, and the interrupt's removal of the
// temporary files.
void prepareRun() {
  platform::prepareProcess();
  platform::prepareInterrupts();
  attachStandardOutput(console);
  attachStandardError(errorOutput);
  masterList.interruptSlot = kMasterListInterruptSlot;
  listDescription.interruptSlot = kDescriptionInterruptSlot;
}

}  // namespace

}  // namespace quillor

int main() {
  quillor::prepareRun();
  return quillor::finish(quillor::buildList());
}
