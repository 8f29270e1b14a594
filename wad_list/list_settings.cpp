#include "wad_list/list_settings.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/identity.h"
#include "wad_list/code_locations.h"
#include "wad_list/list_description.h"
#include "wad_list/text_writer.h"

namespace quillor {

namespace {

constexpr CodeLocation kAtFoundMessage = locationOf(Site::foundMessage);
constexpr CodeLocation kAtOpenSettings = locationOf(Site::openSettings);
constexpr CodeLocation kAtReadDestination = locationOf(Site::readDestination);
constexpr CodeLocation kAtSkipDestination = locationOf(Site::skipDestination);
constexpr CodeLocation kAtEchoDestination = locationOf(Site::echoDestination);
constexpr CodeLocation kAtReadAutoDiz = locationOf(Site::readAutoDiz);
constexpr CodeLocation kAtSkipAutoDiz = locationOf(Site::skipAutoDiz);
constexpr CodeLocation kAtEchoAutoDiz = locationOf(Site::echoAutoDiz);
constexpr CodeLocation kAtReadCount = locationOf(Site::readCount);
constexpr CodeLocation kAtSkipCount = locationOf(Site::skipCount);
constexpr CodeLocation kAtEchoCount = locationOf(Site::echoCount);
constexpr CodeLocation kAtReadListingPath = locationOf(Site::readListingPath);
constexpr CodeLocation kAtSkipListingPath = locationOf(Site::skipListingPath);
constexpr CodeLocation kAtCloseSettings = locationOf(Site::closeSettings);
constexpr CodeLocation kAtNotFoundMessage = locationOf(Site::notFoundMessage);
constexpr CodeLocation kAtDestinationIsListing = locationOf(Site::destinationIsListing);
constexpr CodeLocation kAtDestinationIsSettings = locationOf(Site::destinationIsSettings);
constexpr CodeLocation kAtDestinationIsDescription = locationOf(Site::destinationIsDescription);
constexpr CodeLocation kAtDescriptionIsSettings = locationOf(Site::descriptionIsSettings);

constexpr char kNotFoundMessage[] = "File Not Found.  [ABORTING]";
constexpr char kFoundMessage[] = ".Dat file located.  Reading...";
constexpr char kDestinationLabel[] = "Destination = ";
constexpr char kAutoDizLabel[] = "AutoDiz = ";
constexpr char kAutoDizOn[] = "YES";
constexpr char kOneFile[] = " File";
constexpr char kSeveralFiles[] = " File(s)";
constexpr uint8_t kSeveralFilesFrom = 2;
constexpr char kLowestCount = '0';
constexpr char kHighestCount = '9';

// True when LIST.DAT can be opened for reading and closed again, and is a file: a directory,
// or a device (which may never end, or never give a byte), is no LIST.DAT.
bool settingsReadable() {
  platform::FileHandle handle;
  platform::EntryStatus status;
  int error = platform::openForReading(kSettingsName, platform::LinkRule::follow, handle, status);
  if (error != 0) return false;
  bool isFile = status.kind == platform::EntryKind::regular ||
                (status.kind == platform::EntryKind::other && status.isFifo);
  return platform::closeFile(handle) == 0 && isFile;
}

// Writes `label` and the value of `text` on a line of their own.
template <size_t N, size_t M>
RuntimeError echo(TextWriter& console, const char (&label)[N], const ShortString<M>& text,
                  CodeLocation where) {
  RuntimeError error = writeText(console, label, where);
  if (failed(error)) return error;
  return writeLine(console, text.cells, text.length, where);
}

// Reads a path line whole into `path` and skips its line end. A line that goes on past the
// longest path is refused: a path cut short could name another file.
RuntimeError readPath(TextReader& reader, PathString& path, CodeLocation readAt,
                      CodeLocation skipAt) {
  RuntimeError error = readString(reader, path, readAt);
  if (failed(error)) return error;
  bool complete = false;
  error = atLineEnd(reader, complete, readAt);
  if (failed(error)) return error;
  if (!complete) return platformFailure(platform::kErrorNameTooLong, nullptr, readAt);
  return skipLine(reader, skipAt);
}

// Reads the first character of the count line, if it has one, and skips the rest of the line.
// A line end is never taken as the character, so that skipping does not eat the next line.
RuntimeError readListingCount(TextReader& reader, ListConfig& config) {
  bool empty = false;
  RuntimeError error = atLineEnd(reader, empty, kAtReadCount);
  if (failed(error)) return error;
  char first = ' ';
  if (!empty) {
    error = readChar(reader, first, kAtReadCount);
    if (failed(error)) return error;
  }
  config.listingCount = listingCountOf(!empty, first);
  return skipLine(reader, kAtSkipCount);
}

RuntimeError echoListingCount(TextWriter& console, uint8_t count) {
  RuntimeError error = writeNumber(console, count, kAtEchoCount);
  if (failed(error)) return error;
  if (count >= kSeveralFilesFrom) return writeLine(console, kSeveralFiles, kAtEchoCount);
  return writeLine(console, kOneFile, kAtEchoCount);
}

}  // namespace

uint8_t listingCountOf(bool present, char first) {
  if (!present || first < kLowestCount || first > kHighestCount) return 0;
  return static_cast<uint8_t>(first - kLowestCount);
}

RuntimeError readSettings(ListConfig& config, TextReader& reader, TextWriter& console) {
  RuntimeError error =
      readPath(reader, config.destinationPath, kAtReadDestination, kAtSkipDestination);
  if (failed(error)) return error;
  error = echo(console, kDestinationLabel, config.destinationPath, kAtEchoDestination);
  if (failed(error)) return error;

  error = readString(reader, config.autoDizText, kAtReadAutoDiz);
  if (failed(error)) return error;
  error = skipLine(reader, kAtSkipAutoDiz);
  if (failed(error)) return error;
  error = echo(console, kAutoDizLabel, config.autoDizText, kAtEchoAutoDiz);
  if (failed(error)) return error;
  config.autoDiz = equals(config.autoDizText, kAutoDizOn, sizeof kAutoDizOn - 1);

  error = readListingCount(reader, config);
  if (failed(error)) return error;
  error = echoListingCount(console, config.listingCount);
  if (failed(error)) return error;

  // Every path is read before the destination is created, so that a path line that cannot be
  // used stops the run while nothing has been created yet.
  for (size_t slot = 0; slot < config.listingCount; ++slot) {
    error = readPath(reader, config.listingPaths[slot], kAtReadListingPath, kAtSkipListingPath);
    if (failed(error)) return error;
  }
  return kNoError;
}

RuntimeError readListConfig(ListConfig& config, TextReader& reader, TextWriter& console) {
  config.settingsFound = settingsReadable();
  if (!config.settingsFound) return writeLine(console, kNotFoundMessage, kAtNotFoundMessage);
  RuntimeError error = writeLine(console, kFoundMessage, kAtFoundMessage);
  if (failed(error)) return error;
  error = open(reader, kSettingsName, sizeof kSettingsName - 1, kAtOpenSettings);
  if (failed(error)) return error;
  error = readSettings(config, reader, console);
  if (failed(error)) return error;
  return close(reader, kAtCloseSettings);
}

namespace {

// What a path leads to: the identity of its file, when there is one to tell.
struct PathIdentity {
  platform::FileIdentity identity;
  bool known = false;
};

// The identity of the file that the zero-terminated `name` names (a bare name: in the current
// directory).
PathIdentity identityOfName(const char* name) {
  PathIdentity result;
  if (platform::identityOf(name, result.identity, result.known) != 0) result.known = false;
  return result;
}

// The identity of the file that `path` names; standard input for an empty path.
PathIdentity identityOfPath(const PathString& path) {
  PathIdentity result;
  if (path.length == 0) {
    (void)platform::identityOfOpenFile(platform::kStandardInput, result.identity, result.known);
    return result;
  }
  char text[kPathBufferSize];
  if (failed(copyPath(text, path.cells, path.length, kAtDestinationIsListing))) return result;
  return identityOfName(text);
}

bool sameFile(const PathIdentity& a, const PathIdentity& b) {
  return a.known && b.known && platform::sameFile(a.identity, b.identity);
}

// True when the destination and the bare name `other` lead, where their links (if any) lead,
// to one name in one directory as that directory compares names. Identities alone cannot tell
// this: a file that does not exist yet has none, and a file system that ignores case may give
// each spelling of a name an inode number of its own (exFAT through FUSE does).
bool destinationIsOneNameWith(const PathString& destination, const char* other,
                              CodeLocation where) {
  char paths[2][kPathBufferSize];
  if (failed(copyPath(paths[0], destination.cells, destination.length, where))) return false;
  size_t otherLength = std::strlen(other);
  if (otherLength >= kPathBufferSize) return false;
  std::memcpy(paths[1], other, otherLength + 1);
  for (char(&path)[kPathBufferSize] : paths) {
    platform::EntryStatus status;
    if (failed(resolveLinks(path, status, where))) return false;
  }
  bool same = false;
  return platform::wouldCreateSameFile(paths[0], paths[1], same) == 0 && same;
}

// The same for a listing path: never for standard input, which is compared by identity.
bool destinationIsOneNameWithListing(const PathString& destination, const PathString& listing) {
  if (listing.length == 0) return false;
  char text[kPathBufferSize];
  if (failed(copyPath(text, listing.cells, listing.length, kAtDestinationIsListing))) {
    return false;
  }
  return destinationIsOneNameWith(destination, text, kAtDestinationIsListing);
}

}  // namespace

RuntimeError checkDestinationApart(ListConfig& config) {
  config.destinationListing = 0;
  PathIdentity settings = identityOfName(kSettingsName);
  PathIdentity description;
  if (config.autoDiz) description = identityOfName(kListDescriptionName);
  // An empty destination is standard output, which is never replaced.
  if (config.destinationPath.length > 0) {
    PathIdentity destination = identityOfPath(config.destinationPath);
    if (sameFile(destination, settings) ||
        (destination.known && settings.known &&
         destinationIsOneNameWith(config.destinationPath, kSettingsName,
                                  kAtDestinationIsSettings))) {
      return accessDenied(kAtDestinationIsSettings);
    }
    if (destination.known) {
      for (size_t slot = 0; slot < config.listingCount; ++slot) {
        const PathString& listingPath = config.listingPaths[slot];
        if (sameFile(destination, identityOfPath(listingPath)) ||
            destinationIsOneNameWithListing(config.destinationPath, listingPath)) {
          config.destinationListing = static_cast<uint8_t>(slot + 1);
          return accessDenied(kAtDestinationIsListing);
        }
      }
    }
    if (config.autoDiz) {
      if (sameFile(destination, description) ||
          (destination.known == description.known &&
           destinationIsOneNameWith(config.destinationPath, kListDescriptionName,
                                    kAtDestinationIsDescription))) {
        return accessDenied(kAtDestinationIsDescription);
      }
    }
  }
  if (config.autoDiz && sameFile(description, settings)) {
    return accessDenied(kAtDescriptionIsSettings);
  }
  return kNoError;
}

TextWriter& destinationWriter(const ListConfig& config, TextWriter& console,
                              TextWriter& masterList) {
  return config.destinationPath.length == 0 ? console : masterList;
}

}  // namespace quillor
