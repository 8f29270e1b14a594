/*
 * Builds the one-line reports that tell an operator which file stopped a run and why. A failure
 * report derives its subject from the error's code location, turns that into a file name using the
 * settings and listing slot, then adds a reason. Each piece is written only if the one before it
 * succeeded, so the first failed write ends the report. Paths from the settings pass through a
 * quoting step that keeps control characters and edge spaces visible.
 */
#include "wad_list/error_report.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/paths.h"
#include "wad_list/code_locations.h"
#include "wad_list/list_description.h"

namespace quillor {

namespace {

// A failure to write standard error has nowhere to be reported.
constexpr CodeLocation kUnreported = {};

constexpr char kProgramPrefix[] = "quillor: ";
constexpr char kSeparator[] = ": ";
constexpr char kReportEnd[] = "\n";
constexpr char kStandardOutputName[] = "standard output";
constexpr char kStandardInputName[] = "standard input";
constexpr char kSettingsMissing[] = " not found in ";
constexpr char kUnknownDirectory[] = "the current directory";
constexpr char kAlsoListing[] = "it is also listing ";
constexpr char kAlsoListingEnd[] = " of LIST.DAT; nothing was written";
constexpr char kListWritten[] = " (the master list was written first)";
constexpr char kListWrittenToOutput[] = " (the master list was written to standard output first)";
constexpr char kUnknownReason[] = "error ";

constexpr size_t kReasonCapacity = 512;
constexpr unsigned char kFirstShownByte = 0x20;
constexpr unsigned char kDeleteByte = 0x7F;
constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kHexDigitBits = 4;
constexpr unsigned kHexDigitMask = 0xF;

// Takes an unsigned byte because a plain char may be signed, and bytes from 0x80 up would then
// compare below 0x20. So 0x1F and 0x7F are control characters, while 0x20 and 0x80 are not.
bool isControl(unsigned char byte) { return byte < kFirstShownByte || byte == kDeleteByte; }

// The length test must come first: it keeps path[length - 1] from being evaluated for an empty
// path, which is sent to the quoted form instead. Spaces inside a path are fine; only those at the
// ends would go unnoticed in a log.
bool showsAsItIs(const char* path, size_t length) {
  if (length == 0 || path[0] == ' ' || path[length - 1] == ' ') return false;
  for (size_t i = 0; i < length; ++i) {
    if (isControl(static_cast<unsigned char>(path[i]))) return false;
  }
  return true;
}

// Writes the path byte by byte between double quotes and stops at the first failed write. The
// closing quote is left out after a failure, so the caller receives that first error.
RuntimeError writeQuoted(TextWriter& writer, const char* path, size_t length, CodeLocation where) {
  RuntimeError error = writeText(writer, &kQuote, 1, where);
  for (size_t i = 0; i < length && !failed(error); ++i) {
    unsigned char byte = static_cast<unsigned char>(path[i]);
    if (isControl(byte)) {
      // The high four bits pick the first digit and the low four the second: byte 0x1F gives 1 and
      // 15, written as \x1F. The array has no terminating zero, so its size is exactly the four
      // characters to write.
      const char escape[] = {kBackslash, 'x', kHexDigits[byte >> kHexDigitBits],
                             kHexDigits[byte & kHexDigitMask]};
      error = writeText(writer, escape, sizeof escape, where);
    } else if (path[i] == kQuote || path[i] == kBackslash) {
      // Escaping the backslash as well keeps a literal \x1F in a path distinct from an escaped
      // control character.
      const char escape[] = {kBackslash, path[i]};
      error = writeText(writer, escape, sizeof escape, where);
    } else {
      error = writeText(writer, path + i, 1, where);
    }
  }
  if (!failed(error)) error = writeText(writer, &kQuote, 1, where);
  return error;
}

// Writes the name of the file that the site at `where` works on.
RuntimeError writeSubject(TextWriter& errors, Subject subject, const ListConfig& config,
                          size_t listingSlot) {
  // A case that breaks out of the switch, such as an empty destination path, ends at the standard
  // output name below.
  switch (subject) {
    case Subject::standardOutput:
      break;
    case Subject::settings:
      return writeText(errors, kSettingsName, kUnreported);
    case Subject::destination:
      if (config.destinationPath.length == 0) break;
      return writeVisiblePath(errors, config.destinationPath.cells, config.destinationPath.length,
                              kUnreported);
    case Subject::listing: {
      // A slot outside the array falls back to the first listing, so the index stays in bounds
      // whatever the caller passes.
      const PathString& path =
          config.listingPaths[listingSlot < kMaxListingCount ? listingSlot : 0];
      if (path.length == 0) return writeText(errors, kStandardInputName, kUnreported);
      return writeVisiblePath(errors, path.cells, path.length, kUnreported);
    }
    case Subject::description:
      return writeText(errors, kListDescriptionName, kUnreported);
  }
  return writeText(errors, kStandardOutputName, kUnreported);
}

// Picks the reason from three sources, in this order: the clash between destination and listing,
// the bare error number when there is no platform error, and otherwise the platform's own
// description.
RuntimeError writeReason(TextWriter& errors, const RuntimeError& error, const ListConfig& config) {
  if (sameLocation(error.where, locationOf(Site::destinationIsListing))) {
    RuntimeError result = writeText(errors, kAlsoListing, kUnreported);
    // This number counts listings from 1, unlike listingSlot: a clash with listingPaths[2] is
    // reported as listing 3.
    if (!failed(result)) result = writeNumber(errors, config.destinationListing, kUnreported);
    if (!failed(result)) result = writeText(errors, kAlsoListingEnd, kUnreported);
    return result;
  }
  if (error.platformError == 0) {
    RuntimeError result = writeText(errors, kUnknownReason, kUnreported);
    if (!failed(result)) result = writeNumber(errors, error.number, kUnreported);
    return result;
  }
  char reason[kReasonCapacity];
  platform::describeError(error.platformError, reason, sizeof reason);
  return writeText(errors, reason, std::strlen(reason), kUnreported);
}

}  // namespace

RuntimeError writeVisiblePath(TextWriter& writer, const char* path, size_t length,
                              CodeLocation where) {
  if (showsAsItIs(path, length)) return writeText(writer, path, length, where);
  return writeQuoted(writer, path, length, where);
}

void writeFailureReport(TextWriter& errors, const RuntimeError& error, const ListConfig& config,
                        size_t listingSlot) {
  // The code location alone decides which file is named, so a site's row in the location table
  // must carry the right subject.
  Subject subject = subjectAt(error.where);
  RuntimeError result = writeText(errors, kProgramPrefix, kUnreported);
  if (!failed(result)) result = writeSubject(errors, subject, config, listingSlot);
  if (!failed(result)) result = writeText(errors, kSeparator, kUnreported);
  if (!failed(result)) result = writeReason(errors, error, config);
  if (!failed(result) && subject == Subject::description) {
    result = config.destinationPath.length == 0
                 ? writeText(errors, kListWrittenToOutput, kUnreported)
                 : writeText(errors, kListWritten, kUnreported);
  }
  if (!failed(result)) result = writeText(errors, kReportEnd, kUnreported);
  // The explicit flush comes last, once the whole line has been written. Its result is dropped
  // because there is no other place to report it.
  if (!failed(result)) (void)flush(errors, kUnreported);
}

void writeSettingsMissingReport(TextWriter& errors) {
  char directory[kPathBufferSize];
  RuntimeError result = writeText(errors, kProgramPrefix, kUnreported);
  if (!failed(result)) result = writeText(errors, kSettingsName, kUnreported);
  if (!failed(result)) result = writeText(errors, kSettingsMissing, kUnreported);
  if (!failed(result)) {
    // If the directory cannot be determined, a fixed phrase takes its place, so the line still
    // reads as a full sentence.
    result = platform::currentDirectory(directory, sizeof directory) == 0
                 ? writeText(errors, directory, std::strlen(directory), kUnreported)
                 : writeText(errors, kUnknownDirectory, kUnreported);
  }
  if (!failed(result)) result = writeText(errors, kReportEnd, kUnreported);
  if (!failed(result)) (void)flush(errors, kUnreported);
}

}  // namespace quillor
