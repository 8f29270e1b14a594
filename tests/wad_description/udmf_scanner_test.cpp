// The things of UDMF text, written by hand: comments, strings, number forms, upper-case keys,
// damaged text, and how the reads are cut.
#include "wad_description/udmf_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "file_io/byte_source.h"
#include "wad_description/thing_types.h"

using namespace briska;

namespace {

// A flat copy of the results, so that a test can compare them after the scan's own map is gone.
// `hereticThing` is one bit of `kinds`, kept apart for the tests that ask for it alone.
struct Counted {
  uint32_t players = 0;
  uint32_t deathmatch = 0;
  bool seen[4] = {};
  bool hereticThing = false;
  uint8_t kinds = 0;
  MapNamespace space = MapNamespace::unnamed;
};

// Counts the things of the first `size` bytes of `bytes` (all of them by default), read at
// most `readLimit` bytes at a time (0: as many as the stream asks for).
Counted scan(const std::string& bytes, uint64_t size = UINT64_MAX, size_t readLimit = 0,
             bool untilSettled = false) {
  static WadStream stream;
  // The source points into the caller's string, often a temporary. That is enough, because the
  // stream is not read after the return, and the next call attaches it anew.
  attach(stream,
         file_io::memorySource(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               readLimit),
         bytes.size());
  MapThings map;
  // The lump starts at offset 0. Its size goes to the scanner as given, even when it is larger
  // than the text, since a test needs such a claim.
  countTextmapThings(stream, 0, size == UINT64_MAX ? bytes.size() : size, map, untilSettled);
  Counted counted;
  counted.players = map.playerStartCount;
  counted.deathmatch = map.deathmatchStartCount;
  for (int p = 0; p < 4; ++p) counted.seen[p] = map.playerStartSeen[p];
  counted.hereticThing = (map.kinds & kThingHereticOnly) != 0;
  counted.kinds = map.kinds;
  counted.space = map.space;
  return counted;
}

// The text is a std::string and not a plain pointer, because one case holds zero bytes, at which a
// C string would end.
struct Case {
  const char* what;
  std::string text;
  uint32_t players;
  uint32_t deathmatch;
};

void expectCounts(const Case& c, const Counted& counted) {
  EXPECT_EQ(counted.players, c.players) << c.what;
  EXPECT_EQ(counted.deathmatch, c.deathmatch) << c.what;
}

// A block counts once its closing brace is read, by the last type that ended in a semicolon. So
// "type = 1 }" gives nothing, while "type = 2; x = 1 }" gives a player. Among the number forms,
// 0x0B, 0xb and 013 are all 11, and 08 is no octal number. The large values would wrap in 32 bits
// to counted types: 4294967297 is 2^32 + 1 and would become 1, and 0x10000000B would become 11.
const Case kCases[] = {
    {"plain blocks",
     "namespace = \"doom\";\nthing { type = 1; x = 64.0; y = -32.5; }\n"
     "thing\n{\ntype = 11;\nangle = 90;\n}\n",
     1, 1},
    {"upper-case identifiers and keys", "THING { TYPE = 2; } Thing{Type=3;} tHiNg { tYpE = 11 ; }",
     2, 1},
    {"comments between any two tokens",
     "// thing { type = 1; }\n/* thing { type = 11; } */ thing /* a */ { /* b */ type /* c */ = "
     "/* d */ 4 /* e */ ; // f } thing { type = 11; }\n}",
     1, 0},
    {"a comment that looks closed early", "thing { type = 1; /* } ** / */ } thing{type=11;}", 1, 1},
    {"strings with escaped quotes and braces",
     "thing { comment = \"a \\\"}\\\" b { type = 11; }\"; type = 11; }\n"
     "thing { note = \"\\\\\"; type = 1; }\n"
     "thing { note = \"}\"; }\n",
     1, 1},
    {"hexadecimal and octal types",
     "thing { type = 0x0B; } thing { type = 0X4; } thing { type = 0xb; } thing { type = 013; } "
     "thing { type = 01; } thing { type = +2; }",
     3, 3},
    {"values that are no integer",
     "thing { type = 11.0; } thing { type = \"11\"; } thing { type = 08; } thing { type = 0x; } "
     "thing { type = 1e1; } thing { type = -1; } thing { type = true; } thing { type = 1a; }",
     0, 0},
    {"types beyond 32 bits do not wrap",
     "thing { type = 4294967297; } thing { type = 0x10000000B; } thing { type = 0400000000013; }",
     0, 0},
    {"a block without a type", "thing { x = 1; } thing { } thing { tid = 5; }", 0, 0},
    {"the last type of a block counts",
     "thing { type = 11; type = 1; } thing { type = 3; tid = 7; }", 2, 0},
    {"keys that only begin like type",
     "thing { typed = 1; types = 2; tid = 4; tag = 2; type = 3; }", 1, 0},
    {"other blocks and global keys are skipped",
     "type = 1; linedef { type = 1; } sector { type = 11; } things { type = 2; } "
     "thingx { type = 3; } vertex { x = 0.0; y = 0.0; } thing { type = 4; }",
     1, 0},
    {"Hexen's starts of players 5 to 8 count as nothing",
     "thing { type = 9100; } thing { type = 9101; } thing { type = 9102; } thing { type = 9103; }",
     0, 0},
    {"an assignment without its semicolon", "thing { type = 1 } thing { type = 2; x = 1 }", 1, 0},
    {"no closing brace", "thing { type = 1; } thing { type = 11;", 1, 0},
    {"a runaway string", "thing { type = 2; } thing { type = 11; s = \"runaway }", 1, 0},
    {"a runaway comment", "thing { type = 3; } /* thing { type = 11; }", 1, 0},
    {"stray tokens", "} ; = ( ) ' / thing { ( type = 1; ) } thing { type = 2; } { type = 3; }", 1,
     0},
    {"bytes of every value",
     std::string("thing { type = 4; \0\xFF\x7F = 1; }\0 thing{type=11;}", 45), 1, 1},
};

TEST(UdmfScanner, CountsTheTypesOfCompleteThingBlocks) {
  for (const Case& c : kCases) expectCounts(c, scan(c.text));
  // Type n sets flag n - 1. The second start of player 4 sets the same flag again, so the flags
  // tell which players have a start and not how many.
  Counted seen = scan("thing { type = 1; } thing { type = 4; } thing { type = 4; }");
  EXPECT_TRUE(seen.seen[0]);
  EXPECT_FALSE(seen.seen[1]);
  EXPECT_FALSE(seen.seen[2]);
  EXPECT_TRUE(seen.seen[3]);
}

TEST(UdmfScanner, HowTheReadsAreCutChangesNothing) {
  for (const Case& c : kCases) {
    // A limit of 1 puts the two characters of a comment mark, or a backslash and its quote, into
    // different reads. The scanner must carry its state from one read to the next to reach the
    // same counts.
    for (size_t readLimit : {1, 2, 3, 7, 64}) {
      // Names the limit in a failure message, since the text of the case is the same for all five.
      SCOPED_TRACE(readLimit);
      expectCounts(c, scan(c.text, UINT64_MAX, readLimit));
    }
  }
}

TEST(UdmfScanner, NeverReadsPastTheLump) {
  // The lump ends before the second block's closing brace, which the bytes after it hold.
  std::string text = "thing { type = 1; } thing { type = 11; ";
  std::string after = "} thing { type = 2; }";
  // The block of type 11 stays open at the end of the lump, so it is dropped. One byte more would
  // close it and also let the scan run on to the block of type 2.
  Counted cut = scan(text + after, text.size());
  EXPECT_EQ(cut.players, 1u);
  EXPECT_EQ(cut.deathmatch, 0u);
  // A lump that claims more than the file holds ends with the file.
  Counted claimed = scan(text + "}", 0xFFFFFFFFu);
  // With its brace the second block is complete, so both now count. The claimed 4,294,967,295
  // bytes neither fail the scan nor discard what was read before the file ended.
  EXPECT_EQ(claimed.players, 1u);
  EXPECT_EQ(claimed.deathmatch, 1u);
  EXPECT_EQ(scan(text, 0).players, 0u);
}

TEST(UdmfScanner, SeesHereticsOwnThings) {
  EXPECT_TRUE(scan("thing { type = 90; }").hereticThing);
  EXPECT_TRUE(scan("thing { type = 0x4B0; }").hereticThing);  // 1200
  // Types right next to Heretic's own, 90 and the range up to 1299, which a range check that is
  // off by one would take in.
  EXPECT_FALSE(scan("thing { type = 91; } thing { type = 1300; }").hereticThing);
  // The same number in another kind of block says nothing about the game.
  EXPECT_FALSE(scan("sector { type = 90; }").hereticThing);
  // Doom's imp, Heretic's gargoyle (its number is Doom's shotgun guy's), an editor's camera.
  EXPECT_EQ(scan("thing { type = 3001; }").kinds, kThingOther | kThingNotHeretic | kThingDoomOnly);
  // The bits of the blocks add up: 66 gives kThingOther and 1 gives kThingStart. Neither sets
  // kThingNotHeretic, as Heretic has both types.
  EXPECT_EQ(scan("thing { type = 66; } thing { type = 1; }").kinds, kThingOther | kThingStart);
  // A number that belongs to no game leaves no bit at all, not even kThingOther, so an editor's
  // helper things cannot pass for evidence.
  EXPECT_EQ(scan("thing { type = 32000; }").kinds, 0);
}

TEST(UdmfScanner, ReadsTheNamespace) {
  // The name is compared whole and without regard to case, so "hereticx" is `other`. An assignment
  // that lacks its quotes or semicolon, or that stands inside a block, leaves `unnamed`, the same
  // as a text with no namespace.
  struct {
    const char* text;
    MapNamespace space;
  } cases[] = {
      {"namespace = \"Heretic\";", MapNamespace::heretic},
      {"/* a */ NameSpace /* b */ = // c\n \"HERETIC\" ; thing { type = 1; }",
       MapNamespace::heretic},
      {"namespace=\"her\\etic\";", MapNamespace::heretic},  // an escaped byte stands for itself
      {"namespace = \"doom\";", MapNamespace::doom},
      {"namespace = \"zdoom\";", MapNamespace::other},
      {"namespace = \"hereticx\";", MapNamespace::other},
      {"namespace = \"heretic\"", MapNamespace::unnamed},  // no semicolon: the text ends
      {"namespace = heretic;", MapNamespace::unnamed},     // no string
      {"namespace = \"heretic", MapNamespace::unnamed},    // a runaway string
      {"thing { namespace = \"heretic\"; type = 1; }", MapNamespace::unnamed},
      {"thing { type = 1; }", MapNamespace::unnamed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scan(c.text).space, c.space) << c.text;
    // Again a byte at a time, so that the name is gathered across reads and the escape is split
    // from its character.
    EXPECT_EQ(scan(c.text, UINT64_MAX, 1).space, c.space) << c.text;
  }
  // The things after the namespace still count.
  EXPECT_EQ(scan("namespace = \"heretic\"; thing { type = 2; }").players, 1u);
}

TEST(UdmfScanner, CanStopAtTheFirstThingOfDoomsOwn) {
  // The trooper's number is Strife's too; the soul sphere is Doom's alone.
  const std::string text =
      "thing { type = 1; } thing { type = 3004; } thing { type = 2013; } thing { type = 2; }";
  // The block of type 2013 settles the question, so the last start is not counted. The counts are
  // then those of a part of the text; a caller that needs them all must leave the flag false.
  EXPECT_EQ(scan(text, UINT64_MAX, 0, true).players, 1u);
  EXPECT_EQ(scan(text).players, 2u);
}

}  // namespace
