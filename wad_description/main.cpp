// briska: describes one WAD file in FILE_ID.DIZ of the current directory, keeping the earlier
// description below a separator line.
#include <cstdio>
#include <cstring>

#include "console/console_output.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "version.h"
#include "wad_description/description_carry_over.h"
#include "wad_description/description_file.h"
#include "wad_description/description_writer.h"
#include "wad_description/outcome.h"
#include "wad_description/wad_census.h"
#include "wad_description/wad_facts.h"
#include "wad_description/wad_stream.h"
#include "wad_description/wad_survey.h"

namespace briska {

namespace {

// The banner follows the project's version; the trailer line of the description does not,
// since later runs recognise earlier descriptions by it.
constexpr char kBanner[] = "\xFE BRISKA v" BRISKA_QUILLOR_VERSION ".  WAD description generator\n";
constexpr char kUsage[] = "Not enough params..  Syntax: BRISKA.EXE WADFILE.NAM\n";
constexpr int kStatusFailed = 255;

// The run's records, alive for the whole run.
WadFacts facts;
WadStream wad;
platform::FileHandle wadFile;
DescriptionSink sink;
PreviousDescription previous;

void say(const char* text) { writeConsole(sink.console, text, std::strlen(text)); }

// Writes the message of `outcome` and returns the exit status. The messages about the WAD and
// the temporary file end the run with status 0, on which the board's upload processor relies;
// a description that could not be put in place gives 255.
int finish(Outcome outcome, const char* wadPath) {
  switch (outcome) {
    case Outcome::done:
      return 0;
    case Outcome::wadNotOpened:
      say("\xFE Could not open ");
      say(wadPath);
      say("!\n");
      return 0;
    case Outcome::invalidSignature:
      say("\xFE Invalid WAD signature!\n");
      return 0;
    case Outcome::invalidDirectory:
      say("\xFE Invalid WAD directory!\n");
      return 0;
    case Outcome::temporaryNotCreated:
      say("Could not open BRISKA.TMP for write!\n");
      return 0;
    case Outcome::lockNameTaken:
      say("Could not lock the directory: BRISKA.LCK is a directory!\n");
      return 0;
    case Outcome::temporaryNotWritten:
      say("Could not write BRISKA.TMP!\n");
      dropTemporary(sink.file);
      return kStatusFailed;
    case Outcome::previousNotRead:
      say("Could not read ");
      say(previous.name);
      say("!\n");
      dropTemporary(sink.file);
      return kStatusFailed;
    case Outcome::notReplaced:
      return kStatusFailed;
  }
  return kStatusFailed;
}

int run(int argc, char** argv) {
  platform::prepareProcess();
  openStandardConsole(sink.console);
  say(kBanner);
  if (argc < 2) {
    say(kUsage);
    return 0;
  }
  const char* wadPath = argv[1];
  Outcome outcome = openWadFile(wadPath, wadFile, wad);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  deriveDisplayName(wadPath, facts);
  outcome = surveyWad(wad, facts);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  outcome = createTemporary(sink.file);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  outcome = writeDescription(facts, sink);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  outcome = carryOverPreviousDescription(sink, previous);
  platform::closeFile(wadFile);
  return finish(outcome, wadPath);
}

}  // namespace

}  // namespace briska

int main(int argc, char** argv) {
  int status = briska::run(argc, argv);
  std::fflush(stdout);
  return status;
}
