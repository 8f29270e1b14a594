// board-listing: turns a board package's export of a file area into the listing layout that
// quillor reads.
#include <cstdio>
#include <string>

#include "board_listing/command_line.h"
#include "board_listing/export_format.h"
#include "board_listing/export_input.h"
#include "board_listing/listing_output.h"
#include "board_listing/listing_writer.h"
#include "file_io/text_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/replace.h"
#include "platform/signals.h"
#include "version.h"

namespace {

using namespace board_listing;

constexpr int kStatusDone = 0;
constexpr int kStatusBadExport = 1;
constexpr int kStatusBadCommandLine = 2;
constexpr char kVersionText[] = "board-listing " BRISKA_QUILLOR_VERSION "\n";
constexpr size_t kReasonCapacity = 256;

// Where the listing goes; program-lifetime, since it holds a 64 KB buffer.
file_io::TextFile listingFile;

// The name that messages give the export at `path`: the path, or "standard input" when empty.
std::string shownName(const std::string& path) {
  return path.empty() ? std::string("standard input") : path;
}

// "NAME: the platform's words for `error`".
std::string platformProblem(const std::string& name, int error) {
  char reason[kReasonCapacity];
  platform::describeError(error, reason, sizeof reason);
  return name + ": " + reason;
}

void report(const std::string& message) {
  std::string line = "board-listing: " + message + "\n";
  (void)platform::writeAll(platform::kStandardError, line.data(), line.size());
}

void reportNotices(const Conversion& conversion) {
  for (const std::string& notice : conversion.notices) report(notice);
  if (conversion.noticesLeftOut > 0) {
    report("and " + std::to_string(conversion.noticesLeftOut) + " more notices like these");
  }
}

// Reads the export once to see that it reads well, and names what it leaves out. Returns the
// format, nullptr for an empty export read with --format auto.
const ExportFormat* checkExport(const Options& options, const std::string& bytes,
                                Conversion& check) {
  check.keepFiles = false;
  if (options.anyFormat) return formatOfExport(bytes, check);
  options.format->read(bytes, check);
  return options.format;
}

// Reads the export again and writes each file to `output` as it is read. Returns the first
// error of the writes.
int writeExport(const ExportFormat* format, const std::string& bytes, file_io::TextOutput& output) {
  std::string header = listingHeader(format == nullptr ? kEmptyExportBoard : format->board);
  file_io::writeBytes(output, header.data(), header.size());
  Conversion conversion;
  conversion.keepFiles = false;
  conversion.output = &output;
  if (format != nullptr) format->read(bytes, conversion);
  return file_io::flushOutput(output);
}

// Writes the listing to `destination` (in place of its file in one step, or into its device);
// on failure the file is as it was.
OutputFailure writeListing(ListingDestination& destination, const ExportFormat* format,
                           const std::string& bytes) {
  OutputFailure failure = startListing(listingFile, destination);
  if (failed(failure)) return failure;
  int error = writeExport(format, bytes, listingFile.output);
  if (error == 0) {
    failure = finishListing(listingFile, destination);
  } else {
    failure.platformError = error;
    failure.path = destination.path;
  }
  if (failed(failure)) abandonListing(listingFile);
  return failure;
}

// Reads, converts and writes; returns the exit status.
int convert(const Options& options) {
  std::string bytes;
  ExportFile exportFile;
  InputFailure input = readExportBytes(options.path, bytes, exportFile);
  if (input.isDevice) {
    report(shownName(options.path) + ": it is a device, not a file; no listing written");
    return kStatusBadExport;
  }
  if (input.tooLarge) {
    report(shownName(options.path) + " is larger than " + std::to_string(kExportSizeLimit) +
           " bytes, more than any board's export of a file area");
    return kStatusBadExport;
  }
  if (failed(input)) {
    report(platformProblem(shownName(options.path), input.platformError));
    return kStatusBadExport;
  }
  Conversion check;
  const ExportFormat* format = checkExport(options, bytes, check);
  // The files left out are named only when the rest is listed.
  if (failed(check)) {
    report(shownName(options.path) + ": " + check.error + "; no listing written");
    return kStatusBadExport;
  }
  reportNotices(check);
  if (options.outputPath.empty()) {
    file_io::attachDescriptor(listingFile.output, platform::kStandardOutput);
    int error = writeExport(format, bytes, listingFile.output);
    if (error != 0) {
      report(platformProblem("standard output", error));
      return kStatusBadExport;
    }
    return kStatusDone;
  }
  ListingDestination destination;
  OutputFailure failure = findDestination(options.outputPath, destination);
  if (!failed(failure) && exportFile.identityKnown &&
      isExportFile(destination, exportFile.identity, options.path)) {
    report(options.outputPath + ": it is also the export; no listing written");
    return kStatusBadExport;
  }
  if (!failed(failure)) failure = writeListing(destination, format, bytes);
  if (failed(failure)) {
    report(platformProblem(failure.path, failure.platformError) + "; " + options.outputPath +
           " is left as it was");
    return kStatusBadExport;
  }
  return kStatusDone;
}

}  // namespace

int main(int argc, char** argv) {
  platform::prepareProcess();
  platform::prepareInterrupts();
  Options options;
  std::string problem = parseCommandLine(argc, argv, options);
  if (!problem.empty()) {
    report(problem);
    std::string hint = "Try 'board-listing --help'.\n";
    (void)platform::writeAll(platform::kStandardError, hint.data(), hint.size());
    return kStatusBadCommandLine;
  }
  if (options.showHelp || options.showVersion) {
    std::string text = options.showHelp ? usageText() : kVersionText;
    return platform::writeAll(platform::kStandardOutput, text.data(), text.size()) == 0
               ? kStatusDone
               : kStatusBadExport;
  }
  return convert(options);
}
