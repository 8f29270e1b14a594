// briska run as a program in a scratch directory: console bytes, exit status and file bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/description_text.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_data.h"
#include "tests/support/test_files.h"
#include "tests/support/wad_builder.h"
#include "tests/wad_description/briska_run.h"

namespace {

using test_support::cp437;
using test_support::Description;
using test_support::DescriptionLine;
using test_support::descriptionLine;
using test_support::directoryNames;
using test_support::exists;
using test_support::finishProgram;
using test_support::freedoomDoom2Description;
using test_support::hexenThingsLump;
using test_support::Lump;
using test_support::markers;
using test_support::readFile;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::thingsLump;
using test_support::writeFile;

using briska_tests::Briska;
using briska_tests::console;
using briska_tests::DropBox;
using briska_tests::EmptyWadBriska;
using briska_tests::kAuthorText;
using briska_tests::kBanner;
using briska_tests::kEmptyWadGenerated;
using briska_tests::kSeparator;

// The road example: KEEP.WAD for Doom II with MAP01, two stock music lumps, player starts 1
// to 4 and six deathmatch starts, uploaded with its author's FILE_ID.DIZ.
std::string keepWad() {
  // The order of the lumps carries meaning: THINGS follows MAP01 and so holds that map's things.
  // Types 1 to 4 are the player starts and type 11 is a deathmatch start, so this list has four
  // player starts and six deathmatch starts.
  return test_support::buildWad({{"MAP01", ""},
                                 {"THINGS", thingsLump({1, 2, 3, 4, 11, 11, 11, 11, 11, 11})},
                                 {"LINEDEFS", "...."},
                                 {"D_RUNNIN", "mus"},
                                 {"D_STALKS", "mus"}});
}

// What briska must generate for keepWad(), with each line derived from its lumps: six things of
// type 11 give "6 starts", the two D_ lumps give "2 new", and the starts 1 to 4 give both the
// cooperative line and "1234". No version() call is made, as for the other plain MAPxx WADs of
// this test program.
const std::string kKeepGenerated = Description("KEEP.WAD")
                                       .deathmatch("Yes, 6 starts")
                                       .cooperative("Yes")
                                       .music("Yes, 2 new")
                                       .levels({"MAP01 "})
                                       .players("1234")
                                       .text();

TEST(Briska, DescribesTheRoadExampleAndKeepsTheAuthorsDescription) {
  Briska briska;
  writeFile(briska.file("KEEP.WAD"), keepWad());
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  RunResult result = briska.run({"KEEP.WAD"});
  EXPECT_EQ(result.status, 0);
  const std::string expectedFile = kKeepGenerated + kSeparator + kAuthorText;
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), expectedFile);
  EXPECT_EQ(result.output, console(kKeepGenerated, kSeparator + kAuthorText));
  // The whole listing is compared, so a BRISKA.TMP left behind, or any other stray file, fails the
  // test.
  EXPECT_EQ(directoryNames(briska.directory.path),
            (std::vector<std::string>{"FILE_ID.DIZ", "KEEP.WAD"}));

  // A second run on its own output gives the same file.
  RunResult again = briska.run({"KEEP.WAD"});
  // The second run finds a FILE_ID.DIZ that already starts with a generated part. It has to drop
  // everything up to the separator and carry over only the author's text; if it carried over the
  // whole file, each run would add another generated block. The equal console output shows that
  // the old block is not displayed either.
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), expectedFile);
  EXPECT_EQ(again.output, result.output);
}

TEST(Briska, WithoutAnArgumentShowsTheUsageLine) {
  Briska briska;
  RunResult result = briska.run({});
  // A refusal before any description has been generated ends with status 0; the tests below get
  // 255 once a description was generated but could not be put in place.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + "Not enough params..  Syntax: BRISKA.EXE WADFILE.NAM\r\n");
  EXPECT_TRUE(directoryNames(briska.directory.path).empty());
}

TEST(Briska, AWadThatCannotBeUsedLeavesTheEarlierDescriptionAlone) {
  // `what` only labels failures. Each case runs in a directory holding all the files made below,
  // and `path` picks the one that briska is given, so the message depends on that argument alone.
  struct Case {
    const char* what;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", "missing.wad", "■ Could not open missing.wad!\r\n"},
      {"a directory", "levels", "■ Could not open levels!\r\n"},
      {"a FIFO", "pipe.wad", "■ Could not open pipe.wad!\r\n"},
      {"lower-case signature", "lower.wad", "■ Invalid WAD signature!\r\n"},
      {"JWAD", "jwad.wad", "■ Invalid WAD signature!\r\n"},
      {"PWAX", "pwax.wad", "■ Invalid WAD signature!\r\n"},
      {"empty file", "empty.wad", "■ Invalid WAD signature!\r\n"},
      {"a directory cut short", "cut.wad", "■ Invalid WAD directory!\r\n"},
      {"only a header", "header.wad", "■ Invalid WAD directory!\r\n"},
  };
  for (const Case& c : cases) {
    Briska briska;
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    mkdir(briska.file("levels").c_str(), 0755);
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // The ten-second limit set below turns such a hang into a failed expectation.
    mkfifo(briska.file("pipe.wad").c_str(), 0644);
    // Only the first four bytes, the signature, are exchanged; the rest stays a valid WAD. The
    // refusal can then come from nothing but the signature, which must match in case and to the
    // last letter, as "pwad" and "PWAX" show.
    writeFile(briska.file("lower.wad"), "pwad" + keepWad().substr(4));
    writeFile(briska.file("jwad.wad"), "JWAD" + keepWad().substr(4));
    writeFile(briska.file("pwax.wad"), "PWAX" + keepWad().substr(4));
    writeFile(briska.file("empty.wad"), "");
    // One missing byte is enough: the last directory entry is incomplete and the WAD is refused as
    // a whole, with no description made of the entries that can still be read.
    writeFile(briska.file("cut.wad"), keepWad().substr(0, keepWad().size() - 1));
    // A WAD header is 12 bytes: the signature, the number of lumps and the offset of the
    // directory. Here it promises entries that the file does not contain.
    writeFile(briska.file("header.wad"), keepWad().substr(0, 12));
    RunOptions options;
    options.timeoutSeconds = 10;
    RunResult result = briska.run({c.path}, options);
    EXPECT_EQ(result.status, 0) << c.what;
    // The black square takes several bytes in this UTF-8 source but one byte on a code page 437
    // console, hence the conversion before the comparison.
    EXPECT_EQ(result.output, kBanner + cp437(c.message)) << c.what;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText) << c.what;
    EXPECT_FALSE(exists(briska.file("BRISKA.TMP"))) << c.what;
  }
}

TEST(Briska, ShowsTheFileNamePartOfAnyPath) {
  // `path` is the argument as typed and `shown` the name expected in the description: without its
  // directories, in capitals, and cut to 13 characters, so that "averyverylongname.wad" becomes
  // "AVERYVERYLONG".
  struct Case {
    std::string path;
    std::string shown;
  } cases[] = {
      {"levels/keep.wad", "KEEP.WAD"},
      {"levels\\keep.wad", "KEEP.WAD"},  // a file whose name holds a backslash
      {"levels/averyverylongname.wad", "AVERYVERYLONG"},
  };
  for (const Case& c : cases) {
    Briska briska;
    mkdir(briska.file("levels").c_str(), 0755);
    // On Windows a backslash separates directories as a slash does: there the same argument
    // names keep.wad in levels.
    std::string created = c.path;
    if (test_support::programPlatform().windows) {
      std::replace(created.begin(), created.end(), '\\', '/');
    }
    writeFile(briska.file(created), test_support::buildWad({}));
    RunResult result = briska.run({c.path});
    EXPECT_EQ(result.status, 0) << c.path;
    // Only the first line of the file is compared. Its length is 20 bytes of label, the name, and
    // two bytes of line end, which gives 22 plus the name: 30 bytes for KEEP.WAD.
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")).substr(0, 22 + c.shown.size()),
              cp437(descriptionLine(DescriptionLine::name, c.shown) + "\r\n"))
        << c.path;
  }
  // An absolute path is much longer than the 13 characters shown, so the directories have to be
  // removed before the name is cut. The 30 bytes compared below are again 22 plus the 8 of
  // KEEP.WAD.
  Briska absolute;
  writeFile(absolute.file("keep.wad"), test_support::buildWad({}));
  RunResult result = absolute.run({absolute.file("keep.wad")});
  EXPECT_EQ(readFile(absolute.file("FILE_ID.DIZ")).substr(0, 30),
            cp437(descriptionLine(DescriptionLine::name, "KEEP.WAD") + "\r\n"));
}

// Appends THINGS behind all lumps, which makes the things belong to the last marker in the list.
// The list is taken by value, so the caller's lumps stay as they were.
std::vector<Lump> withThings(std::vector<Lump> lumps, const std::vector<uint16_t>& types) {
  lumps.push_back({"THINGS", thingsLump(types)});
  return lumps;
}

// Both ends are included and the numbers count from 0, nine maps to an episode: 0 is E1M1, 8 is
// E1M9, 9 is E2M1 (9 / 9 + 1 and 9 % 9 + 1), and 26 is E3M9.
std::vector<std::string> episodeNames(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    names.push_back("E" + std::to_string(i / 9 + 1) + "M" + std::to_string(i % 9 + 1));
  }
  return names;
}

// Unlike episodeNames, this counts from 1, as the map names do, with both ends included. Numbers
// below 10 get a leading zero: 6 gives MAP06 and 32 gives MAP32.
std::vector<std::string> levelNames(int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) {
    names.push_back(std::string("MAP") + (i < 10 ? "0" : "") + std::to_string(i));
  }
  return names;
}

// A WAD made of `lumps`, and its description.
struct DescriptionCase {
  // Appears only in failure messages, to tell which case of a table went wrong.
  const char* what;
  std::vector<Lump> lumps;
  // Has to be built for the name W.WAD, because expectDescriptions writes each case's lumps under
  // that name.
  Description expected;
};

// Runs briska on W.WAD made of each case's lumps and checks the file and the console.
void expectDescriptions(const std::vector<DescriptionCase>& cases) {
  for (const DescriptionCase& c : cases) {
    // A new directory for each case means there is no earlier FILE_ID.DIZ, so the file must equal
    // the generated text exactly, with no separator after it.
    Briska briska;
    writeFile(briska.file("W.WAD"), test_support::buildWad(c.lumps));
    RunResult result = briska.run({"W.WAD"});
    EXPECT_EQ(result.status, 0) << c.what;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), c.expected.text()) << c.what;
    EXPECT_EQ(result.output, console(c.expected.text())) << c.what;
  }
}

TEST(Briska, WritesTheLinesThatTheSurveyCalledFor) {
  // 256 is one more than a single byte can count, so a counter of that width would wrap to 0 and
  // lose the line. The lumps all share one name, which also shows that repeated sounds are counted
  // each time, while repeated map markers are listed once.
  std::vector<Lump> manySounds(256, Lump{"DSBOOM", ""});
  manySounds.push_back({"MAP01", ""});
  // These cases sit on the edges of the rules. Three deathmatch starts give no deathmatch line,
  // four do. Four player starts give the cooperative line even if all are for player 1, while the
  // players line names each player once. A bare "DS" still counts as a sound. In the map lists the
  // first row is short and later full rows are 30 characters: 27 episode maps make 3 + 4 * 6, and
  // 32 level maps make 2 + 6 * 5.
  expectDescriptions({
      {"no map markers", markers({"D_DOOM", "DSPISTOL", "DS"}),
       Description("W.WAD").version("DOOM I", "DOOM ][").music("Yes, 1 new").sounds("Yes, 2 new")},
      {"both games, no things", markers({"E1M1", "MAP01"}),
       Description("W.WAD").version("DOOM I", "DOOM ][").episodes({"E1M1 "}).levels({"MAP01 "})},
      {"three deathmatch starts", withThings(markers({"E1M1"}), {11, 11, 11, 2}),
       Description("W.WAD").version("DOOM I").episodes({"E1M1 "}).players("2")},
      {"four starts of player 1 and four deathmatch starts",
       withThings(markers({"MAP01"}), {1, 1, 1, 1, 11, 11, 11, 11}),
       Description("W.WAD")
           .deathmatch("Yes, 4 starts")
           .cooperative("Yes")
           .levels({"MAP01 "})
           .players("1")},
      {"256 deathmatch starts and 256 sounds",
       withThings(manySounds, std::vector<uint16_t>(256, 11)),
       Description("W.WAD")
           .deathmatch("Yes, 256 starts")
           .sounds("Yes, 256 new")
           .levels({"MAP01 "})},
      {"nine episode maps", markers(episodeNames(0, 8)),
       Description("W.WAD").version("DOOM I").episodes(
           {"E1M1 E1M2 E1M3 ", "E1M4 E1M5 E1M6 E1M7 E1M8 E1M9 "})},
      {"all 27 episode maps", markers(episodeNames(0, 26)),
       Description("W.WAD").version("DOOM I").episodes(
           {"E1M1 E1M2 E1M3 ", "E1M4 E1M5 E1M6 E1M7 E1M8 E1M9 ", "E2M1 E2M2 E2M3 E2M4 E2M5 E2M6 ",
            "E2M7 E2M8 E2M9 E3M1 E3M2 E3M3 ", "E3M4 E3M5 E3M6 E3M7 E3M8 E3M9 "})},
      {"six level maps", markers(levelNames(1, 6)),
       Description("W.WAD").levels({"MAP01 MAP02 ", "MAP03 MAP04 MAP05 MAP06 "})},
      {"all 32 level maps", markers(levelNames(1, 32)),
       Description("W.WAD").levels(
           {"MAP01 MAP02 ", "MAP03 MAP04 MAP05 MAP06 MAP07 ", "MAP08 MAP09 MAP10 MAP11 MAP12 ",
            "MAP13 MAP14 MAP15 MAP16 MAP17 ", "MAP18 MAP19 MAP20 MAP21 MAP22 ",
            "MAP23 MAP24 MAP25 MAP26 MAP27 ", "MAP28 MAP29 MAP30 MAP31 MAP32 "})},
      {"markers in marker order, each once", markers({"MAP03", "MAP01", "MAP01", "E2M1", "E1M2"}),
       Description("W.WAD")
           .version("DOOM I", "DOOM ][")
           .episodes({"E1M2 E2M1 "})
           .levels({"MAP01 MAP03 "})},
  });
}

TEST(Briska, WithoutAnEarlierDescriptionWritesNoSeparator) {
  EmptyWadBriska briska;
  RunResult result = briska.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated));
}

TEST(Briska, CarriesOverAnEarlierDescriptionWhateverItsBytes) {
  // Each part guards one way of losing bytes: the NUL would end a C string, the percent signs
  // would be expanded if the text were used as a printf format, and 0xFF can be mistaken for end
  // of file when it is held in a char.
  const char earlierBytes[] = "nul\0byte 100% %s\xFF\r\nbare lf\nlast";
  // The one permitted change is that a bare line feed becomes CR LF. The existing CR LF is not
  // doubled, and the last line, which has no line end, gets none.
  const char carriedBytes[] = "nul\0byte 100% %s\xFF\r\nbare lf\r\nlast";
  // The length is given explicitly because construction from the pointer alone would stop at the
  // embedded NUL. The subtracted 1 drops the terminator that the compiler adds to the literal.
  std::string earlier(earlierBytes, sizeof earlierBytes - 1);
  EmptyWadBriska briska;
  writeFile(briska.file("FILE_ID.DIZ"), earlier);
  RunResult result = briska.run();
  std::string carried = kSeparator + std::string(carriedBytes, sizeof carriedBytes - 1);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + carried);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated, carried));
}

TEST(Briska, FindsTheEarlierDescriptionUnderAnyCase) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "a Windows directory cannot hold two names that differ only in case, and Wine picks one "
      "of them when a program names either");
  EmptyWadBriska briska;
  writeFile(briska.file("file_id.diz"), "lower\r\n");
  writeFile(briska.file("File_Id.Diz"), "mixed\r\n");
  RunResult result = briska.run();
  EXPECT_EQ(result.status, 0);
  // "File_Id.Diz" comes first in byte order; it is replaced, the other one stays.
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + "mixed\r\n");
  EXPECT_EQ(directoryNames(briska.directory.path),
            (std::vector<std::string>{"E.WAD", "FILE_ID.DIZ", "file_id.diz"}));

  // With the exact name present, the other spelling is neither merged in nor removed.
  EmptyWadBriska exact;
  writeFile(exact.file("FILE_ID.DIZ"), "exact\r\n");
  writeFile(exact.file("file_id.diz"), "lower\r\n");
  exact.run();
  EXPECT_EQ(readFile(exact.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + "exact\r\n");
  EXPECT_EQ(readFile(exact.file("file_id.diz")), "lower\r\n");
}

TEST(Briska, NeverReadsOrWritesThroughALink) {
  SKIP_FOR_WINDOWS_PROGRAMS(test_support::kWineShowsNoLinks);
  // The links point into a second scratch directory, so that any read or write through them shows
  // up as changed bytes there or as "secret text" in the output.
  test_support::ScratchDirectory outside;
  writeFile(outside.file("secret"), "secret text\r\n");

  // First the link stands where the earlier description would be. It counts as no description at
  // all, so neither separator nor carried text appears, and the new file takes the place of the
  // link itself.
  EmptyWadBriska described;
  ASSERT_EQ(symlink(outside.file("secret").c_str(), described.file("FILE_ID.DIZ").c_str()), 0);
  RunResult result = described.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated));
  EXPECT_EQ(readFile(outside.file("secret")), "secret text\r\n");
  // lstat is needed here because stat would follow a remaining link and report the regular file
  // behind it, which would let the test pass wrongly.
  struct stat info;
  ASSERT_EQ(lstat(described.file("FILE_ID.DIZ").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(readFile(described.file("FILE_ID.DIZ")), kEmptyWadGenerated);

  // Now the link has the name of the temporary file. Opening it for writing in the usual way would
  // truncate the target, so the run has to get rid of the link and make a file of its own. It
  // still succeeds, unlike the run that finds a directory under that name.
  EmptyWadBriska planted;
  ASSERT_EQ(symlink(outside.file("secret").c_str(), planted.file("BRISKA.TMP").c_str()), 0);
  result = planted.run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(outside.file("secret")), "secret text\r\n");
  EXPECT_EQ(readFile(planted.file("FILE_ID.DIZ")), kEmptyWadGenerated);
  EXPECT_FALSE(exists(planted.file("BRISKA.TMP")));
}

TEST(Briska, AFifoAsEarlierDescriptionCountsAsAbsent) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "Windows has no FIFOs among its files; Wine shows a Unix FIFO as a pipe and refuses to "
      "rename over it, which leaves the FIFO for this test to wait on");
  EmptyWadBriska fifo;
  mkfifo(fifo.file("FILE_ID.DIZ").c_str(), 0644);
  RunOptions options;
  // A run that opened the FIFO to read the earlier description would wait for a writer that never
  // comes; the limit ends it and timedOut reports it.
  options.timeoutSeconds = 10;
  RunResult result = fifo.run(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(fifo.file("FILE_ID.DIZ")), kEmptyWadGenerated);
}

TEST(Briska, ADirectoryAsEarlierDescriptionStaysAndTheNewOneIsLeftBesideIt) {
  // A directory cannot be renamed over: BRISKA.TMP stays beside it.
  EmptyWadBriska directory;
  mkdir(directory.file("FILE_ID.DIZ").c_str(), 0755);
  RunOptions options;
  options.timeoutSeconds = 10;
  RunResult result = directory.run(options);
  // The description was generated and shown, but it could not take its final name, hence 255. The
  // finished text is kept under the temporary name instead of being thrown away.
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated));
  EXPECT_EQ(readFile(directory.file("BRISKA.TMP")), kEmptyWadGenerated);
}

TEST(Briska, ATemporaryNameThatCannotBeCreatedStopsTheRun) {
  EmptyWadBriska briska;
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  // A directory under the temporary name cannot be opened for writing, whatever rights the tests
  // run with, root's included; file permissions would not stop root.
  mkdir(briska.file("BRISKA.TMP").c_str(), 0755);
  RunResult result = briska.run();
  // The temporary file is opened before anything is shown, so the output has the banner and the
  // message but no description, and the status is 0 as for the other early refusals.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + "Could not open BRISKA.TMP for write!\r\n");
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
}

TEST(Briska, AReadOnlyEarlierDescriptionIsNotReplaced) {
  // Both spellings are tried because the file may be found by its exact name or by a search that
  // ignores case, and the rule must hold either way.
  for (const char* name : {"FILE_ID.DIZ", "file_id.diz"}) {
    EmptyWadBriska briska;
    writeFile(briska.file(name), kAuthorText);
    // On Unix a rename asks for write permission on the directory, not on the file it replaces, so
    // mode 0444 would not by itself prevent the replacement. The program has to respect the mark
    // of its own accord.
    chmod(briska.file(name).c_str(), 0444);
    RunResult result = briska.run();
    EXPECT_EQ(result.status, 255) << name;
    EXPECT_EQ(result.output, console(kEmptyWadGenerated, kSeparator + kAuthorText)) << name;
    EXPECT_EQ(readFile(briska.file(name)), kAuthorText) << name;
    // The temporary file is complete here, with generated part, separator and author's text, so it
    // is kept for the user to put in place by hand.
    EXPECT_EQ(readFile(briska.file("BRISKA.TMP")), kEmptyWadGenerated + kSeparator + kAuthorText)
        << name;
  }
}

TEST(Briska, AnEarlierDescriptionThatCannotBeReadIsNeverLost) {
  if (!test_support::unprivilegedRunsHere()) return;
  for (const char* name : {"FILE_ID.DIZ", "file_id.diz"}) {
    EmptyWadBriska briska;
    writeFile(briska.file(name), kAuthorText);
    chmod(briska.file(name).c_str(), 0);
    RunOptions options;
    // Root reads files of mode 0 all the same, so the failure can only be produced by running the
    // program as an ordinary user.
    options.asUnprivilegedUser = true;
    RunResult result = briska.run(options);
    EXPECT_EQ(result.status, 255) << name;
    // Names on Windows ignore case, so the program reaches file_id.diz by the name FILE_ID.DIZ.
    std::string reported = test_support::programPlatform().windows ? "FILE_ID.DIZ" : name;
    EXPECT_EQ(result.output, console(kEmptyWadGenerated) + "Could not read " + reported + "!\r\n")
        << name;
    // Readable again, so that a test run by an ordinary user can look at what was kept.
    chmod(briska.file(name).c_str(), 0644);
    EXPECT_EQ(readFile(briska.file(name)), kAuthorText) << name;
    // Here BRISKA.TMP must be gone, in contrast to the read-only case: without the author's text
    // it would be an incomplete description.
    EXPECT_EQ(directoryNames(briska.directory.path), (std::vector<std::string>{"E.WAD", name}))
        << name;
  }
}

TEST(Briska, AFailedWriteKeepsTheEarlierDescription) {
  // No byte may be written: the final flush fails.
  EmptyWadBriska small;
  writeFile(small.file("FILE_ID.DIZ"), kAuthorText);
  RunOptions options;
  options.fileSizeLimit = 0;
  RunResult result = small.run(options);
  EXPECT_EQ(result.status, 255);
  // The complete text reaches the console before the error does, because output this short stays
  // in the buffer and the limit is only met when it is flushed at the end.
  EXPECT_EQ(result.output, console(kEmptyWadGenerated, kSeparator + kAuthorText) +
                               "Could not write BRISKA.TMP!\r\n");
  EXPECT_EQ(readFile(small.file("FILE_ID.DIZ")), kAuthorText);
  EXPECT_FALSE(exists(small.file("BRISKA.TMP")));

  // A long earlier description fails during the copy, which then stops.
  std::string longText;
  // 2000 lines of 62 bytes are 124,000 bytes, far above the limit of 8192 set below, so buffers
  // have to be written, and fail, while the copy is still going on.
  for (int i = 0; i < 2000; ++i) longText += std::string(60, 'a') + "\r\n";
  EmptyWadBriska large;
  writeFile(large.file("FILE_ID.DIZ"), longText);
  options.fileSizeLimit = 8192;
  result = large.run(options);
  EXPECT_EQ(result.status, 255);
  // Only the start and the end of the output are fixed, since how much is copied before the
  // failure depends on buffer sizes. The 2 stands for the empty line's CR LF between banner and
  // description.
  EXPECT_EQ(result.output.substr(0, kBanner.size() + 2 + kEmptyWadGenerated.size()),
            kBanner + "\r\n" + kEmptyWadGenerated);
  const std::string message = "Could not write BRISKA.TMP!\r\n";
  // Without this check a shorter output would make the subtraction below wrap around, and substr
  // would throw instead of reporting a failure.
  ASSERT_GT(result.output.size(), message.size());
  EXPECT_EQ(result.output.substr(result.output.size() - message.size()), message);
  // Shows that the copy stopped at the failure: a run that went on to the end would have shown all
  // 124,000 bytes of the earlier text.
  EXPECT_LT(result.output.size(), longText.size());
  EXPECT_EQ(readFile(large.file("FILE_ID.DIZ")), longText);
  EXPECT_FALSE(exists(large.file("BRISKA.TMP")));
}

TEST(Briska, AClosedConsoleDoesNotStopTheFileWork) {
  EmptyWadBriska briska;
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  RunOptions options;
  options.closedStandardOutput = true;
  RunResult result = briska.run(options);
  EXPECT_EQ(result.status, 0);
  // The exact comparison also fails if any console text ends up in the file.
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + kAuthorText);
}

// The full description of each WAD of Debian's freedoom and freedm packages.
TEST(Briska, DescribesTheFreedoomWadsExactly) {
  struct Case {
    std::string path;
    std::string generated;
  } cases[] = {
      // Ultimate Doom's four episodes, 32 stock music lumps (D_BUNNY among them), and the 16
      // deathmatch starts of E4M9, the last map.
      {"/usr/share/games/doom/freedoom1.wad",
       Description("FREEDOOM1.WAD")
           .version("DOOM I")
           .deathmatch("Yes, 16 starts")
           .cooperative("Yes")
           .music("Yes, 32 new")
           .sounds("Yes, 67 new")
           .episodes({"E1M1 E1M2 E1M3 ", "E1M4 E1M5 E1M6 E1M7 E1M8 E1M9 ",
                      "E2M1 E2M2 E2M3 E2M4 E2M5 E2M6 ", "E2M7 E2M8 E2M9 E3M1 E3M2 E3M3 ",
                      "E3M4 E3M5 E3M6 E3M7 E3M8 E3M9 ", "E4M1 E4M2 E4M3 E4M4 E4M5 E4M6 ",
                      "E4M7 E4M8 E4M9 "})
           .players("1234")
           .text()},
      {"/usr/share/games/doom/freedoom2.wad", freedoomDoom2Description("FREEDOOM2.WAD")},
      {"/usr/share/games/doom/freedm.wad", freedoomDoom2Description("FREEDM.WAD")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(exists(c.path)) << c.path << ": bash tests/install-packages.sh installs it";
    Briska briska;
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    // The WAD is read where it is installed, while the description goes to the current directory,
    // which is the scratch directory.
    RunResult result = briska.run({c.path});
    EXPECT_EQ(result.status, 0) << c.path << ": " << result.errors;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), c.generated + kSeparator + kAuthorText)
        << c.path;
    EXPECT_EQ(result.output, console(c.generated, kSeparator + kAuthorText)) << c.path;
  }
}

TEST(Briska, RefusesAWadCutShortInTransfer) {
  // The first megabyte of freedm.wad: its header names a directory at the end of the whole file.
  const std::string path = "/usr/share/games/doom/freedm.wad";
  ASSERT_TRUE(exists(path)) << path << ": bash tests/install-packages.sh installs it";
  Briska briska;
  // 1 << 20 is 1,048,576 bytes. The signature and the header survive the cut, so only the check of
  // the directory against the real file size can refuse the WAD.
  writeFile(briska.file("FREEDM.WAD"), readFile(path).substr(0, 1 << 20));
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  RunResult result = briska.run({"FREEDM.WAD"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + cp437("■ Invalid WAD directory!\r\n"));
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
  EXPECT_EQ(directoryNames(briska.directory.path),
            (std::vector<std::string>{"FILE_ID.DIZ", "FREEDM.WAD"}));
}

TEST(Briska, DescribesHereticHexenAndUdmfMaps) {
  // Counts as starts of players 1 and 2 and three deathmatch starts: 013 is octal and 0xB
  // hexadecimal for 11. Three is below the four needed, so no deathmatch line is expected. The
  // brace inside the string must not close its block, the type 3 inside the comment must not
  // count, the thing without a type adds nothing, and keywords match in any case.
  const std::string textmap =
      "// Written by hand, as an editor might have left it.\n"
      "namespace = \"zdoom\";\n"
      "THING // 0\n{\nx = 64.000;\ny = -32.000;\nTYPE = 0x0001;\nangle = 90;\n}\n"
      "thing { type = 2; comment = \"a \\\"quoted\\\" } in a string\"; }\n"
      "/* thing { type = 3; } */\n"
      "thing { Type = 013; }\nthing { type = 11; }\nthing { type = 0xB; }\n"
      "linedef { v1 = 0; v2 = 1; sidefront = 0; blocking = true; }\n"
      "thing { x = 0.0; }\n";
  // Starts are taken from the last map alone: in the first case E6M3 gives five deathmatch starts
  // and players 1 to 3, and the four of E1M1 are not added. Three player starts are too few for
  // the cooperative line. In the Hexen case, types 9100 and 9101 do not appear in the players
  // line, and in the last case player 4 of MAP01 is absent from "12".
  expectDescriptions({
      {"a Heretic WAD with episode 4 to 6 maps",
       {{"E1M1", ""},
        {"THINGS", thingsLump({1, 2, 11, 11, 11, 11, 66})},
        {"E4M1", ""},
        {"E6M3", ""},
        {"THINGS", thingsLump({1, 2, 3, 11, 11, 11, 11, 11, 90})},
        {"LINEDEFS", "...."},
        {"MUS_E1M1", "mus"},
        {"MUS_TITL", "mus"},
        {"GLDHIT", "snd"},
        {"AMB11", "snd"},
        {"RAMPHIT", "snd"}},
       Description("W.WAD")
           .version("HERETIC")
           .deathmatch("Yes, 5 starts")
           .music("Yes, 2 new")
           .sounds("Yes, 3 new")
           .episodes({"E1M1 E4M1 E6M3 "})
           .players("123")},
      {"a Heretic WAD known by its things alone",
       {{"E2M1", ""}, {"THINGS", thingsLump({1, 1200, 11})}},
       Description("W.WAD").version("HERETIC").episodes({"E2M1 "}).players("1")},
      {"a map in Hexen format",
       {{"MAP01", ""},
        {"THINGS", hexenThingsLump({1, 2, 3, 4, 9100, 9101, 11, 11, 11, 11})},
        {"LINEDEFS", "...."},
        {"BEHAVIOR", "ACS"}},
       Description("W.WAD")
           .version("HEXEN")
           .deathmatch("Yes, 4 starts")
           .cooperative("Yes")
           .levels({"MAP01 "})
           .players("1234")},
      {"a UDMF map last",
       {{"MAP01", ""},
        {"THINGS", thingsLump({4})},
        {"MAP40", ""},
        {"TEXTMAP", textmap},
        {"ENDMAP", ""}},
       Description("W.WAD").levels({"MAP01 MAP40 "}).players("12")},
  });
}

// The shapes of real WADs that a rule by names and by the last map alone got wrong.
TEST(Briska, TellsHereticFromDoomByWhatTheMapsHold) {
  // A Heretic deathmatch map: starts, weapons, ammunition, artifacts, torches.
  const std::string hereticDeathmatch =
      thingsLump({1, 2, 3, 4, 11, 11, 11, 11, 2001, 2002, 53, 18, 10, 82, 30, 50});
  // The game is judged from the things of all maps, although the starts come from the last one: in
  // the second case E1M1 decides for Heretic while E1M2 gives "12". Ordinary Doom things outweigh
  // a lone type 90, and a UDMF namespace outweighs the types. Lump names alone do not decide. They
  // are counted by the game found: DSSECRET and DSEMPTY add nothing for Heretic, and GLDHIT adds
  // nothing for Doom. A BEHAVIOR separated from its map by DEHACKED does not make the map Hexen's.
  expectDescriptions({
      {"a Heretic deathmatch map without a Heretic-only thing",
       {{"E2M3", ""}, {"THINGS", hereticDeathmatch}, {"LINEDEFS", "...."}},
       Description("W.WAD")
           .version("HERETIC")
           .deathmatch("Yes, 4 starts")
           .cooperative("Yes")
           .episodes({"E2M3 "})
           .players("1234")},
      {"a Heretic WAD whose Heretic-only things are in its first map",
       {{"E1M1", ""},
        {"THINGS", thingsLump({1, 90, 92, 1200})},
        {"E1M2", ""},
        {"THINGS", thingsLump({1, 2, 11})}},
       Description("W.WAD").version("HERETIC").episodes({"E1M1 E1M2 "}).players("12")},
      {"an IWAD of Heretic's things with a port's DSSECRET and DSEMPTY",
       {{"E1M1", ""},
        {"THINGS", hereticDeathmatch},
        {"DSSECRET", "snd"},
        {"DSEMPTY", "snd"},
        {"GLDHIT", "snd"},
        {"M_HTIC", "pic"}},
       Description("W.WAD")
           .version("HERETIC")
           .deathmatch("Yes, 4 starts")
           .cooperative("Yes")
           .sounds("Yes, 1 new")
           .episodes({"E1M1 "})
           .players("1234")},
      {"a Doom map with sounds named as Heretic's, a TITLE and a custom actor numbered 90",
       {{"E1M1", ""},
        {"THINGS", thingsLump({1, 2, 3001, 3004, 2011, 90})},
        {"WIND", "snd"},
        {"SPLASH", "snd"},
        {"SWITCH", "snd"},
        {"TITLE", "pic"}},
       Description("W.WAD").version("DOOM I").episodes({"E1M1 "}).players("12")},
      {"a DeHackEd patch with Heretic's sounds",
       {{"E1M1", ""}, {"THINGS", thingsLump({1})}, {"DEHACKED", "Patch File"}, {"GLDHIT", "s"}},
       Description("W.WAD").version("DOOM I").episodes({"E1M1 "}).players("1")},
      {"a UDMF Heretic map on MAP01 with a MAPINFO",
       {{"MAP01", ""},
        {"TEXTMAP", "namespace = \"Heretic\";\nthing { type = 1; }\nthing { type = 66; }\n"},
        {"ENDMAP", ""},
        {"MAPINFO", "map MAP01 \"The Gate\"\n"}},
       Description("W.WAD").version("HERETIC").levels({"MAP01 "}).players("1")},
      {"a UDMF map in Doom's namespace with a Heretic-only type",
       {{"E1M1", ""},
        {"TEXTMAP", "namespace = \"doom\";\nthing { type = 1; }\nthing { type = 90; }\n"},
        {"ENDMAP", ""}},
       Description("W.WAD").version("DOOM I").episodes({"E1M1 "}).players("1")},
      {"a Doom map with a stray BEHAVIOR after other lumps",
       {{"MAP01", ""},
        {"THINGS", thingsLump({1, 2, 3, 4, 11, 11, 11, 11, 3001})},
        {"LINEDEFS", "...."},
        {"SECTORS", "...."},
        {"DEHACKED", "Patch File"},
        {"BEHAVIOR", "ACS"}},
       Description("W.WAD")
           .deathmatch("Yes, 4 starts")
           .cooperative("Yes")
           .levels({"MAP01 "})
           .players("1234")},
  });
}

// Levels of Blasphemer, the free game for the Heretic engine: ph.wad (E1M1), dm3.wad (E4M4, a
// deathmatch map) and e3m8.wad (E3M8) of its levels/ folder (GitHub GeorgePieVG/blasphemer at
// 6d93526dc315, BSD-3-Clause licence), read from the shared data. None holds Heretic's own
// names; their things tell the game.
TEST(Briska, DescribesBlasphemerLevelsAsHeretic) {
  const std::string levels =
      test_support::sharedData("heretic-maps/blasphemer",
                               "Blasphemer's levels, GitHub GeorgePieVG/blasphemer, BSD-3-Clause");
  // An empty path means that the shared data is not available here, and the test ends without
  // checking anything.
  if (levels.empty()) return;
  struct Case {
    const char* name;
    std::string generated;
  } cases[] = {
      {"ph.wad", Description("PH.WAD")
                     .version("HERETIC")
                     .deathmatch("Yes, 4 starts")
                     .cooperative("Yes")
                     .episodes({"E1M1 "})
                     .players("1234")
                     .text()},
      {"dm3.wad",
       Description("DM3.WAD").version("HERETIC").episodes({"E4M4 "}).players("1").text()},
      {"e3m8.wad", Description("E3M8.WAD")
                       .version("HERETIC")
                       .deathmatch("Yes, 8 starts")
                       .cooperative("Yes")
                       .episodes({"E3M8 "})
                       .players("1234")
                       .text()},
  };
  for (const Case& c : cases) {
    Briska briska;
    std::string level = readFile(levels + "/" + c.name);
    // Stops at a level that is missing or empty, which would otherwise show up as a confusing
    // mismatch in the description.
    ASSERT_FALSE(level.empty()) << c.name;
    writeFile(briska.file(c.name), level);
    writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
    RunResult result = briska.run({c.name});
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), c.generated + kSeparator + kAuthorText)
        << c.name;
    EXPECT_EQ(result.output, console(c.generated, kSeparator + kAuthorText)) << c.name;
  }
}

// Runs side by side in one directory, as on a multi-node board that processes its uploads in one
// work directory: every run keeps the uploader's text, and the result is the description of one
// of the WADs above that text, as if the runs had been made one after another. Also in a drop
// box, where the runs cannot list the directory (as root, half of them can: root lists any
// directory, the other half run as "nobody").
TEST(Briska, RunsSideBySideInOneDirectoryTakeTurns) {
  // Each run gets a WAD with a different name and map, from W0.WAD with MAP01 to W9.WAD with
  // MAP10, so a file mixed from two runs matches none of the ten expected texts.
  constexpr int kRuns = 10;
  // Each Windows program starts under Wine, and each emulated one under qemu-user, which take
  // far longer; the native run keeps the full count of rounds.
  const bool windows = test_support::programPlatform().windows;
  const bool emulated = !test_support::programRunner().empty();
  std::vector<std::string> generated;
  for (int run = 0; run < kRuns; ++run) {
    std::string marker = levelNames(run + 1, run + 1)[0];
    generated.push_back(
        Description("W" + std::to_string(run) + ".WAD").levels({marker + " "}).text());
  }
  for (bool dropBox : {false, true}) {
    // `false` comes first in the list, so this break and the next one skip only the drop box pass,
    // after the plain directory has been tested.
    if (dropBox && windows) break;  // no drop box on Windows: kDropBoxesAreUnix
    if (dropBox && !test_support::unprivilegedRunsHere()) break;
    SCOPED_TRACE(dropBox ? "a drop box" : "a directory");
    const int rounds = windows || emulated ? 10 : dropBox ? 40 : 100;
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(round);
      Briska briska;
      std::vector<std::string> names;
      for (int run = 0; run < kRuns; ++run) {
        names.push_back("W" + std::to_string(run) + ".WAD");
        writeFile(briska.file(names.back()),
                  test_support::buildWad(markers(levelNames(run + 1, run + 1))));
      }
      writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
      std::vector<RunResult> results(kRuns);
      {
        // The block limits the life of the DropBox to the runs themselves: it is destroyed before
        // the checks below read and list the directory.
        DropBox box(briska.directory.path);
        if (!dropBox) box.open();
        // All are started before the first is waited for.
        std::vector<test_support::StartedProgram> started;
        for (int run = 0; run < kRuns; ++run) {
          RunOptions options;
          // Odd runs go unprivileged in the drop box, five of the ten, so both kinds compete for
          // the same lock and replace each other's files.
          options.asUnprivilegedUser = dropBox && run % 2 == 1;
          started.push_back(briska.start({names[run]}, options));
        }
        for (int run = 0; run < kRuns; ++run) results[run] = finishProgram(started[run]);
      }
      for (int run = 0; run < kRuns; ++run) {
        EXPECT_EQ(results[run].status, 0) << names[run];
        // Whatever order the runs take, each one may find a description that another has just
        // written. It must show its own part and the author's text once, with nothing of the other
        // run's part.
        EXPECT_EQ(results[run].output, console(generated[run], kSeparator + kAuthorText))
            << names[run];
      }
      std::string final = readFile(briska.file("FILE_ID.DIZ"));
      bool oneOfThem = false;
      for (const std::string& description : generated) {
        oneOfThem = oneOfThem || final == description + kSeparator + kAuthorText;
      }
      EXPECT_TRUE(oneOfThem) << final;
      // The listing must hold the ten WADs and one FILE_ID.DIZ, so no temporary file or lock file
      // may outlast the runs. FILE_ID.DIZ goes in front because the names are compared in sorted
      // order.
      std::vector<std::string> expectedNames = names;
      expectedNames.insert(expectedNames.begin(), "FILE_ID.DIZ");
      EXPECT_EQ(directoryNames(briska.directory.path), expectedNames);
      if (::testing::Test::HasFailure()) return;  // one failed round tells all
    }
  }
}

// Holds the lock that briska takes on its directory, as another run would.
struct HeldLock {
  // Owned by this object; -1 once the lock has been released, or if the directory could not be
  // opened.
  int fd;
  // Close-on-exec matters here: a flock lock belongs to the open file description, so a program
  // started with a copy of this descriptor would keep the lock alive after release() and then wait
  // for itself. EXPECT is used because the ASSERT macros return from the function, which a
  // constructor does not allow.
  explicit HeldLock(const std::string& directory)
      : fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
  }
  ~HeldLock() { release(); }
  // Closing the only descriptor drops the lock. It may be called more than once: after the first
  // call fd is -1, so the destructor does not close a number that may by then belong to another
  // file.
  void release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

TEST(Briska, WaitsWhileAnotherRunHoldsTheDirectory) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "the Windows programs lock a directory with a named mutex, which only a Windows process "
      "can hold");
  EmptyWadBriska briska;
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  HeldLock held(briska.directory.path);
  test_support::StartedProgram run = briska.start({"E.WAD"});
  // Gives the program time to start and reach the lock; without the pause the checks below would
  // look at a directory that it had not yet had a chance to touch.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Meanwhile nothing has changed.
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
  EXPECT_FALSE(exists(briska.file("BRISKA.TMP")));
  // Has to come before finishProgram, which waits for the program to end while the program waits
  // for this lock.
  held.release();
  RunResult result = finishProgram(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, console(kEmptyWadGenerated, kSeparator + kAuthorText));
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kEmptyWadGenerated + kSeparator + kAuthorText);
}

TEST(Briska, GivesUpWhenTheDirectoryStaysHeldAndChangesNothing) {
  SKIP_FOR_WINDOWS_PROGRAMS(
      "the Windows programs lock a directory with a named mutex, which only a Windows process "
      "can hold");
  EmptyWadBriska briska;
  writeFile(briska.file("FILE_ID.DIZ"), kAuthorText);
  // The temporary file of the run that holds the lock.
  writeFile(briska.file("BRISKA.TMP"), "another run's description\r\n");
  HeldLock held(briska.directory.path);
  RunOptions options;
  // Must be longer than the program itself is prepared to wait for the lock, so that timedOut
  // tells an endless wait from an orderly refusal.
  options.timeoutSeconds = 120;
  RunResult result = briska.run(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + "Could not open BRISKA.TMP for write!\r\n");
  EXPECT_EQ(readFile(briska.file("FILE_ID.DIZ")), kAuthorText);
  // The lock has to be obtained before BRISKA.TMP is touched. A leftover under that name is
  // otherwise replaced, as the test with the links shows, and doing that here would destroy the
  // work of the run that holds the lock.
  EXPECT_EQ(readFile(briska.file("BRISKA.TMP")), "another run's description\r\n");
}

}  // namespace
