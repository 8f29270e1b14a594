// The list builder's settings, read from LIST.DAT in the current directory and echoed on the
// console as they are read.
//
// LIST.DAT is a DOS text file:
//   line 1      the path of the master list (empty: standard output)
//   line 2      "YES" to write file_id.diz for the master list, anything else not to
//   line 3      the number of listings: its first character, '0' to '9'; anything else is 0
//   line 4 on   one listing path per line (empty: standard input)
// Paths are taken whole, up to kMaxPathLength characters.
#ifndef WAD_LIST_LIST_SETTINGS_H
#define WAD_LIST_LIST_SETTINGS_H

#include <cstddef>
#include <cstdint>

#include "wad_list/runtime_error.h"
#include "wad_list/short_string.h"
#include "wad_list/text_reader.h"
#include "wad_list/text_writer.h"

namespace quillor {

// The settings file, in the current directory.
constexpr char kSettingsName[] = "LIST.DAT";
constexpr size_t kAutoDizCapacity = 255;
// A single digit gives the number of listings, so no more than nine are ever read.
constexpr size_t kMaxListingCount = 9;

using PathString = ShortString<kMaxPathLength>;

struct ListConfig {
  bool settingsFound = false;  // LIST.DAT could be opened; without it nothing else ran
  PathString destinationPath;
  ShortString<kAutoDizCapacity> autoDizText;
  bool autoDiz = false;  // autoDizText is exactly "YES"
  uint8_t listingCount = 0;
  PathString listingPaths[kMaxListingCount];  // listing k (numbered from 1) is at index k - 1
  uint8_t destinationListing = 0;  // the listing that is the destination itself, 0 for none
};

// The number of listings that the first character of line 3 gives: '0' to '9' give 0 to 9,
// anything else 0. `present` is false when the line has no character.
uint8_t listingCountOf(bool present, char first);

// Reads the settings from `reader`, which holds LIST.DAT from its start, into `config`: the
// destination, AutoDiz and the listing count are echoed on `console` as they are read, then
// every listing path is read. A path line longer than kMaxPathLength stops the reading.
RuntimeError readSettings(ListConfig& config, TextReader& reader, TextWriter& console);

// Probes LIST.DAT; when it is missing, a directory or unreadable, writes "File Not Found.
// [ABORTING]" and returns with `config.settingsFound` false. Otherwise writes ".Dat file
// located.  Reading...", reads the settings into `config` as readSettings does, and closes
// LIST.DAT.
RuntimeError readListConfig(ListConfig& config, TextReader& reader, TextWriter& console);

// Stops the run with "access denied" when a file that the run writes is the same file as one
// that it reads or writes besides, under any name or link: the destination and LIST.DAT, the
// destination and one of the listings (a listing read from standard input counts by what
// standard input is), which it records in `config.destinationListing`, and, when AutoDiz is
// on, the destination and file_id.diz, and file_id.diz and LIST.DAT. A destination and a
// file_id.diz that do not exist yet are the same file when they would be created as one
// entry of one directory. A path that cannot be looked at is left to the create or open that
// follows.
RuntimeError checkDestinationApart(ListConfig& config);

// The writer that the master list goes to: the console for an empty destination path, so that
// the list and the console text keep their order, else `masterList`.
TextWriter& destinationWriter(const ListConfig& config, TextWriter& console,
                              TextWriter& masterList);

}  // namespace quillor

#endif
