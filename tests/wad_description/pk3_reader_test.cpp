// The ZIP reader of PK3 files: the central directory (ZIP64 too), the entries' names, and the
// data of stored and Deflate entries, on whole, damaged and hostile archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_io/byte_source.h"
#include "tests/support/wad_builder.h"
#include "tests/support/zip_builder.h"
#include "wad_description/wad_stream.h"
#include "wad_description/zip_archive.h"

namespace {

using briska::ZipDirectory;
using briska::ZipEntry;
using briska::ZipRead;
using test_support::buildZip;
using test_support::ZipMember;
using test_support::ZipOptions;

// Shared by the helpers and the tests below; a test must call attachTo before it reads, since each
// call points the stream at a new archive.
briska::WadStream stream;
// Takes the data of one entry at a time, 1,048,576 bytes at most. The cases that expect tooLarge
// depend on this size: one claims almost 4 GiB, the other inflates to 3 MiB.
unsigned char buffer[1 << 20];

// A copy of the bytes of a test, read through windows of `window` bytes (0: whole).
void attachTo(const std::string& bytes, size_t window = 0) {
  // Static, so that the bytes behind the pointer given to the source stay in place after the
  // return, while the test still reads. The next call replaces them, which ends the use of the
  // archive before.
  static std::string kept;
  kept = bytes;
  briska::attach(stream,
                 file_io::memorySource(reinterpret_cast<const unsigned char*>(kept.data()),
                                       kept.size(), window),
                 kept.size());
}

// What a test compares for one entry. An entry that fails to read is listed too, so `read` has to
// be looked at before `data` means anything.
struct Listed {
  std::string name;
  ZipRead read;
  std::string data;
};

// Every entry of `bytes`: its name and what reading it gives. `damaged` says whether the walk
// ended on a damaged entry.
std::vector<Listed> listAll(const std::string& bytes, bool& found, bool& damaged,
                            size_t window = 0) {
  attachTo(bytes, window);
  std::vector<Listed> listed;
  ZipDirectory directory;
  found = briska::findZipDirectory(stream, directory);
  damaged = false;
  // Without a directory the list is empty and `damaged` is false, so a caller tells this from an
  // empty archive by `found` alone.
  if (!found) return listed;
  briska::ZipCursor cursor;
  briska::startZipWalk(directory, cursor);
  // A second stream reads the data, as the survey does.
  static briska::WadStream data;
  // The same source and size as the walking stream, so an entry's offsets mean the same in both,
  // while reading its data does not move the stream that stands in the directory.
  briska::attach(data, stream.source, stream.size);
  static ZipEntry entry;
  // The same entry is filled anew in each round, so whatever a test needs is copied out before the
  // next call.
  while (briska::nextZipEntry(stream, cursor, entry, damaged)) {
    size_t got = 0;
    ZipRead read = briska::readZipEntry(data, entry, buffer, sizeof buffer, got);
    // The name goes by its length and the data by `got`, so neither needs an ending zero and both
    // may hold zero bytes.
    listed.push_back({std::string(entry.name, entry.nameLength), read,
                      std::string(reinterpret_cast<const char*>(buffer), got)});
  }
  return listed;
}

// Gives text that repeats enough to compress yet is not one single run. The loop overshoots and
// the resize cuts: pattern(7) builds "MAP0 MAP1 " and returns "MAP0 MA".
std::string pattern(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += "MAP" + std::to_string(i % 97) + " ";
  text.resize(size);
  return text;
}

TEST(Pk3Reader, ReadsStoredAndDeflateEntriesUnderEveryLayoutOfTheDirectory) {
  // The third value of a member is its ZIP method, and 0 means stored. The names mix cases and
  // hold a backslash, and the last member is empty, so reading zero bytes must also end in done.
  std::vector<ZipMember> members = {
      {"MAPS/Map01.WAD", pattern(70000)}, {"music\\d_runnin.ogg", "OggS", 0}, {"GAMEINFO.txt", ""}};
  // The archive comment holds the signature of an end record. It stands after the real record, so
  // a search from the end of the file meets the false one first and must go on. The window of 17
  // bytes also splits records between reads.
  struct Case {
    const char* what;
    ZipOptions options;
    size_t window;
  } cases[] = {
      {"plain", {}, 0},
      {"read a byte at a time", {}, 1},
      {"ZIP64 records", {true, "", ""}, 0},
      {"an archive comment", {false, "made by hand PK\x05\x06 inside", ""}, 17},
      {"bytes before the first header", {false, "", "MZ stub"}, 0},
  };
  for (const Case& c : cases) {
    std::string zip = buildZip(members, c.options);
    bool found = false;
    bool damaged = false;
    std::vector<Listed> listed = listAll(zip, found, damaged, c.window);
    // Stops the test here, because the checks below index the list and would run past its end if
    // entries were lacking.
    ASSERT_TRUE(found) << c.what;
    EXPECT_FALSE(damaged) << c.what;
    ASSERT_EQ(listed.size(), 3u) << c.what;
    // Names are lower-cased, and a backslash is a folder separator.
    EXPECT_EQ(listed[0].name, "maps/map01.wad") << c.what;
    EXPECT_EQ(listed[1].name, "music/d_runnin.ogg") << c.what;
    EXPECT_EQ(listed[2].name, "gameinfo.txt") << c.what;
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].read, ZipRead::done) << c.what << " " << i;
      EXPECT_EQ(listed[i].data, members[i].data) << c.what << " " << i;
    }
  }
}

TEST(Pk3Reader, SaysWhyAnEntryCannotBeRead) {
  std::string data = pattern(5000);
  // After the name and data a member gives its method, flags, claimed size and CRC. Flag 1 is
  // ZIP's mark of an encrypted entry.
  struct Case {
    const char* what;
    ZipMember member;
    ZipRead read;
  } cases[] = {
      {"bzip2, which only the game reads", {"maps/map01.wad", data, 12}, ZipRead::unknownMethod},
      {"encrypted", {"maps/map01.wad", data, 8, 1}, ZipRead::encrypted},
      // A ZIP bomb's entry claims more than the buffer; its data is never inflated.
      {"claims 4 GB", {"maps/map01.wad", data, 8, 0, 0xFFFFFFF0}, ZipRead::tooLarge},
      // One that claims little and inflates to more stops where the buffer ends.
      {"inflates past its claim",
       {"maps/map01.wad", std::string(3 << 20, 'A'), 8, 0, 100},
       ZipRead::tooLarge},
      {"claims less than it holds", {"maps/map01.wad", data, 8, 0, 4000}, ZipRead::damaged},
      {"a wrong CRC", {"maps/map01.wad", data, 8, 0, -1, 12345}, ZipRead::damaged},
      {"stored, sizes differ", {"maps/map01.wad", data, 0, 0, 10}, ZipRead::damaged},
  };
  for (const Case& c : cases) {
    bool found = false;
    bool damaged = false;
    std::vector<Listed> listed = listAll(buildZip({c.member}), found, damaged);
    // The walk must still return the entry: these faults show when the data is read, not in the
    // directory.
    ASSERT_EQ(listed.size(), 1u) << c.what;
    EXPECT_EQ(listed[0].read, c.read) << c.what;
    // Matters most for the 3 MiB entry that claims 100 bytes: the claim fits the buffer, so only a
    // limit on the output stops the inflating in time.
    EXPECT_LE(listed[0].data.size(), sizeof buffer) << c.what;
  }
}

TEST(Pk3Reader, AnEntryWhoseDataIsCutOrBrokenIsDamaged) {
  std::string zip = buildZip({{"maps/map01.wad", pattern(20000)}});
  // A local header has 30 fixed bytes and then the name. The name here has 14, so the data starts
  // at 44 and the loop below inverts bytes 44 to 83.
  size_t dataStart = 30 + std::string("maps/map01.wad").size();
  std::string flipped = zip;
  for (size_t i = dataStart; i < dataStart + 40; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  std::string badHeader = zip;
  // Breaks the signature of the local header only. The directory is untouched, so the entry is
  // still listed and fails when its data is sought.
  badHeader[0] = 'X';
  for (const std::string& bytes : {flipped, badHeader}) {
    bool found = false;
    bool damaged = false;
    std::vector<Listed> listed = listAll(bytes, found, damaged);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].read, ZipRead::damaged);
  }
}

TEST(Pk3Reader, RefusesADirectoryThatIsDamagedOrMissing) {
  std::string zip = buildZip({{"a.txt", "a"}, {"maps/map01.wad", "b"}});
  // The first match is the start of the directory, as it holds the first central header. The end
  // record is sought from the back.
  size_t directoryOffset = zip.find("PK\x01\x02");
  size_t endOffset = zip.rfind("PK\x05\x06");
  std::string badEntry = zip;
  badEntry[directoryOffset + 1] = 'X';
  // The end record announces three entries where two stand.
  std::string tooMany = zip;
  tooMany[endOffset + 8] = 3;
  // The record holds the count twice, for this disk at 8 and for the whole archive at 10. Both are
  // changed so that they still agree.
  tooMany[endOffset + 10] = 3;
  // A name length that runs past the directory.
  std::string longName = zip;
  // Raises the low byte of the first entry's name length from 5 to 255.
  longName[directoryOffset + 28] = static_cast<char>(0xFF);
  for (const std::string& bytes : {badEntry, tooMany, longName}) {
    bool found = false;
    bool damaged = false;
    listAll(bytes, found, damaged);
    // The end record still leads to a directory, so the search succeeds and the fault shows only
    // during the walk.
    EXPECT_TRUE(found);
    EXPECT_TRUE(damaged);
  }
  // A directory that would lie beyond the end record, or no end record at all.
  std::string pastEnd = zip;
  // Changes the low byte of the directory's offset, so its start moves to another place while its
  // size stays the same.
  pastEnd[endOffset + 16] = static_cast<char>(0x7F);
  std::string cut = zip.substr(0, endOffset + 10);
  for (const std::string& bytes : {pastEnd, cut, std::string("PK\x03\x04"), std::string()}) {
    // Starts as true, so the check below passes only if the search really reported a failure.
    bool found = true;
    bool damaged = false;
    listAll(bytes, found, damaged);
    EXPECT_FALSE(found);
  }
}

TEST(Pk3Reader, WalksAHundredThousandEntries) {
  std::vector<ZipMember> members;
  for (int i = 0; i < 100000; ++i) members.push_back({"sounds/ds" + std::to_string(i), "", 0});
  bool found = false;
  bool damaged = false;
  // The count needs the ZIP64 records: the 16-bit fields of the plain end record reach only
  // 65,535.
  std::vector<Listed> listed = listAll(buildZip(members, {true, "", ""}), found, damaged);
  ASSERT_TRUE(found);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(listed.size(), members.size());
}

TEST(Pk3Reader, KeepsALongNameCutAndTellsFoldersApart) {
  std::string longName = "maps/" + std::string(3000, 'x') + ".wad";
  // The walk is done by hand here, since listAll does not keep `nameCut`. The first name has 5 +
  // 3000 + 4 = 3009 characters, more than an entry can hold.
  attachTo(buildZip({{longName, "x"}, {"maps/", "", 0}}));
  ZipDirectory directory;
  ASSERT_TRUE(briska::findZipDirectory(stream, directory));
  briska::ZipCursor cursor;
  briska::startZipWalk(directory, cursor);
  static ZipEntry entry;
  bool damaged = false;
  ASSERT_TRUE(briska::nextZipEntry(stream, cursor, entry, damaged));
  EXPECT_TRUE(entry.nameCut);
  EXPECT_EQ(entry.nameLength, briska::kZipNameCapacity);
  EXPECT_FALSE(briska::isFolderEntry(entry));
  ASSERT_TRUE(briska::nextZipEntry(stream, cursor, entry, damaged));
  EXPECT_TRUE(briska::isFolderEntry(entry));
  // The end of the directory and a damaged entry both return false; `damaged` is what tells them
  // apart, and here it must stay false.
  EXPECT_FALSE(briska::nextZipEntry(stream, cursor, entry, damaged));
  EXPECT_FALSE(damaged);
}

TEST(Pk3Reader, KnowsAZipByItsFirstBytes) {
  attachTo(buildZip({{"a", "b"}}));
  EXPECT_TRUE(briska::startsLikeZip(stream));
  // An archive without members has no local header and begins with the end record, so that
  // signature must be accepted as well.
  attachTo(buildZip({}));
  EXPECT_TRUE(briska::startsLikeZip(stream));
  attachTo(test_support::buildWad({{"MAP01", ""}}));
  EXPECT_FALSE(briska::startsLikeZip(stream));
}

}  // namespace
