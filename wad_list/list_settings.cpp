#include "wad_list/list_settings.h"

namespace {

constexpr uint16_t kUnit = 0x0002;
constexpr CodeLocation kAtFoundMessage = {kUnit, 0x0001};
constexpr CodeLocation kAtOpenSettings = {kUnit, 0x0002};
constexpr CodeLocation kAtReadDestination = {kUnit, 0x0003};
constexpr CodeLocation kAtSkipDestination = {kUnit, 0x0004};
constexpr CodeLocation kAtEchoDestination = {kUnit, 0x0005};
constexpr CodeLocation kAtReadAutoDiz = {kUnit, 0x0006};
constexpr CodeLocation kAtSkipAutoDiz = {kUnit, 0x0007};
constexpr CodeLocation kAtEchoAutoDiz = {kUnit, 0x0008};
constexpr CodeLocation kAtReadCount = {kUnit, 0x0009};
constexpr CodeLocation kAtSkipCount = {kUnit, 0x000A};
constexpr CodeLocation kAtEchoCount = {kUnit, 0x000B};
constexpr CodeLocation kAtReadListingPath = {kUnit, 0x000C};
constexpr CodeLocation kAtSkipListingPath = {kUnit, 0x000D};
constexpr CodeLocation kAtCloseSettings = {kUnit, 0x000E};
constexpr CodeLocation kAtCreateDestination = {kUnit, 0x000F};
constexpr CodeLocation kAtEchoListingPath = {kUnit, 0x0010};
constexpr CodeLocation kAtEchoRule = {kUnit, 0x0011};
constexpr CodeLocation kAtNotFoundMessage = {kUnit, 0x0012};
constexpr CodeLocation kAtFlushEcho = {kUnit, 0x0013};

constexpr char kSettingsName[] = "LIST.DAT";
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
constexpr char kRule[] = "*******************************";  // 31 asterisks

// True when LIST.DAT can be opened for reading and closed again, and is no directory.
bool settingsReadable() {
  platform::FileHandle handle;
  platform::EntryStatus status;
  int error = platform::openForReading(kSettingsName, platform::LinkRule::follow, handle, status);
  if (error != 0) return false;
  bool isDirectory = status.kind == platform::EntryKind::directory;
  return platform::closeFile(handle) == 0 && !isDirectory;
}

RuntimeError writeLine(TextWriter& console, const char* text, size_t length, CodeLocation where) {
  RuntimeError error = writeText(console, text, length, where);
  if (failed(error)) return error;
  return endLine(console, where);
}

template <size_t N>
RuntimeError writeLine(TextWriter& console, const char (&literal)[N], CodeLocation where) {
  return writeLine(console, literal, N - 1, where);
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

RuntimeError readListConfig(ListConfig& config, TextReader& reader, TextWriter& console,
                            TextWriter& masterList) {
  config.settingsFound = settingsReadable();
  if (!config.settingsFound) return writeLine(console, kNotFoundMessage, kAtNotFoundMessage);
  RuntimeError error = writeLine(console, kFoundMessage, kAtFoundMessage);
  if (failed(error)) return error;
  error = open(reader, kSettingsName, sizeof kSettingsName - 1, kAtOpenSettings);
  if (failed(error)) return error;
  error = readSettings(config, reader, console);
  if (failed(error)) return error;
  error = close(reader, kAtCloseSettings);
  if (failed(error)) return error;

  if (config.destinationPath.length > 0) {
    error = create(masterList, config.destinationPath.cells, config.destinationPath.length,
                   kAtCreateDestination);
    if (failed(error)) return error;
  }
  for (size_t slot = 0; slot < config.listingCount; ++slot) {
    error = writeLine(console, config.listingPaths[slot].cells, config.listingPaths[slot].length,
                      kAtEchoListingPath);
    if (failed(error)) return error;
  }
  error = writeLine(console, kRule, kAtEchoRule);
  if (failed(error)) return error;
  error = endLine(console, kAtEchoRule);
  if (failed(error)) return error;
  // The echo is shown before the listings are scanned, which may take a while.
  return flush(console, kAtFlushEcho);
}

TextWriter& destinationWriter(const ListConfig& config, TextWriter& console,
                              TextWriter& masterList) {
  return config.destinationPath.length == 0 ? console : masterList;
}
