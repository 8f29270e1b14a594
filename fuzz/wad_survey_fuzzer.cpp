// Fuzz target: the survey of a WAD's header, directory and census map (Doom or Hexen records, or
// UDMF text), and the description text written from it, on any bytes taken as the whole WAD
// file, read through windows of any size.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_io/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "wad_description/description_writer.h"
#include "wad_description/wad_census.h"
#include "wad_description/wad_stream.h"
#include "wad_description/wad_survey.h"

using namespace briska;

namespace {

constexpr char kNameLine[] = "\xFE WAD Filename    : FUZZ.WAD\r\n";
constexpr char kTrailer[] = "\xFE Described by BRISKA v1.1b\r\n";
constexpr char kHereticLine[] = "\xFE Version         : HERETIC\r\n";
constexpr char kHexenLine[] = "\xFE Version         : HEXEN\r\n";
constexpr char kStrifeLine[] = "\xFE Version         : STRIFE\r\n";
constexpr uint32_t kThingRecordSize = 10;
// The most bytes one read of the input gives, picked by the input's last byte: the stream's
// window then moves on every byte or every entry, so that reads and the step back to an
// entry's start cross window ends.
constexpr size_t kWindowCapacities[] = {1, 7, 16, 17, 100, 4096, WadStream::kBufferSize};
constexpr size_t kWindowChoices = sizeof kWindowCapacities / sizeof kWindowCapacities[0];

WadStream stream;
DescriptionSink sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* console = std::fopen("/dev/null", "wb");
  WadFacts facts;
  size_t window = size > 0 ? kWindowCapacities[data[size - 1] % kWindowChoices] : 0;
  attach(stream, file_io::memorySource(data, size, window), size);
  deriveDisplayName("uploads/fuzz.wad", facts);
  if (surveyWad(stream, facts) != Outcome::done) return 0;

  // Nothing counted can exceed what the file holds.
  uint64_t entriesInFile = size / 16;
  if (facts.musicCount > entriesInFile || facts.soundCount > entriesInFile) std::abort();
  // A thing takes 10 bytes at least in every format: a Doom record, a Hexen record of 20, or
  // "thing{type=1;}" in UDMF text.
  if (facts.playerStartCount + facts.deathmatchStartCount > facts.thingsSize / kThingRecordSize) {
    std::abort();
  }
  // A Heretic WAD has no Doom evidence that settles the game: no Doom music, no DEHACKED patch
  // of Doom's, no thing that only Doom has, no map in Doom's namespace. Nothing states a game.
  const GameEvidence& evidence = facts.evidence;
  bool heretic = facts.game == Game::heretic;
  if (heretic && (evidence.doomMusicSeen || evidence.dehackedSeen || evidence.doomOwnThingSeen ||
                  evidence.doomNamespaceSeen || facts.musicCount > 0)) {
    std::abort();
  }
  if (facts.game == Game::doom || facts.game == Game::doomTwo) std::abort();
  if (facts.game == Game::hexen && !evidence.hexenOwnThingSeen && !evidence.hexenNamespaceSeen) {
    std::abort();
  }
  if (facts.game == Game::strife && !evidence.strifeOwnThingSeen && !evidence.strifeNamespaceSeen) {
    std::abort();
  }

  int memoryFile = fuzzing::openMemoryFile(sink.file.text);
  sink.console.stream = console;
  sink.console.showAsUtf8 = size > 0 && (data[size - 1] & 1) != 0;
  Outcome written = writeDescription(facts, sink);
  int copy = dup(memoryFile);
  Outcome finished = finishTemporary(sink.file);
  if (written != Outcome::done || finished != Outcome::done || copy < 0) std::abort();
  std::string text = fuzzing::contentsOf(copy);
  close(copy);

  // The description is DOS text that starts with the name line and ends with the trailer, and
  // names Heretic, Hexen and Strife exactly for their WADs.
  if (!fuzzing::isDosText(text) || text.compare(0, sizeof kNameLine - 1, kNameLine) != 0 ||
      !fuzzing::endsWith(text, kTrailer)) {
    std::abort();
  }
  if ((text.find(kHereticLine) != std::string::npos) != heretic) std::abort();
  if ((text.find(kHexenLine) != std::string::npos) != (facts.game == Game::hexen)) std::abort();
  if ((text.find(kStrifeLine) != std::string::npos) != (facts.game == Game::strife)) std::abort();
  return 0;
}
