// briska: describes an add-on, one WAD or PK3 file or several loaded together, in FILE_ID.DIZ
// of the current directory, keeping the earlier description below a separator line.
#include <cstdio>
#include <cstring>

#include "console/console_output.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "version.h"
#include "wad_description/addon_survey.h"
#include "wad_description/description_carry_over.h"
#include "wad_description/description_file.h"
#include "wad_description/description_writer.h"
#include "wad_description/outcome.h"
#include "wad_description/wad_census.h"
#include "wad_description/wad_stream.h"

namespace briska {

namespace {

// The banner follows the project's version; the trailer line of the description does not,
// since later runs recognise earlier descriptions by it.
constexpr char kBanner[] = "\xFE BRISKA v" BRISKA_QUILLOR_VERSION ".  WAD description generator\n";
constexpr char kUsage[] = "Not enough params..  Syntax: BRISKA.EXE WADFILE.NAM\n";
constexpr int kStatusFailed = 255;

// The run's records, alive for the whole run.
AddonSurvey survey;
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
    case Outcome::invalidZipDirectory:
      say("\xFE Invalid ZIP directory!\n");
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

const char* reasonOf(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::unknownMethod:
      return "compressed by a method briska cannot read";
    case EntryProblem::encrypted:
      return "encrypted";
    case EntryProblem::tooLarge:
      return "too large to read";
    case EntryProblem::damaged:
      return "damaged";
    case EntryProblem::notWad:
      return "not a WAD";
    case EntryProblem::badWad:
      return "invalid WAD directory";
  }
  return "damaged";
}

// Names each entry of a PK3 that the description leaves out, before the description.
void sayNotes(const AddonSurvey& added) {
  for (int i = 0; i < added.noteCount; ++i) {
    const EntryNote& note = added.notes[i];
    say("\xFE Not read: ");
    say(note.entry);
    say(" in ");
    say(note.file);
    say(" (");
    say(reasonOf(note.problem));
    say(")\n");
  }
  if (added.notesLeftOut > 0) {
    char count[16];
    std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(added.notesLeftOut));
    say("\xFE Not read: ");
    say(count);
    say(" more entries\n");
  }
}

int run(int argc, char** argv) {
  platform::prepareProcess();
  openStandardConsole(sink.console);
  say(kBanner);
  if (argc < 2) {
    say(kUsage);
    return 0;
  }
  // The files of the add-on in load order; the first that cannot be described ends the run
  // with its message, and nothing is written.
  const char* wadPath = argv[1];
  Outcome outcome = Outcome::done;
  for (int file = 1; file < argc && outcome == Outcome::done; ++file) {
    wadPath = argv[file];
    outcome = openWadFile(wadPath, wadFile, wad);
    if (outcome != Outcome::done) break;
    outcome = surveyFile(wad, wadPath, survey);
    platform::closeFile(wadFile);
  }
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  finishSurvey(survey);
  sayNotes(survey);
  outcome = createTemporary(sink.file);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  outcome = writeDescription(survey.facts, sink);
  if (outcome != Outcome::done) return finish(outcome, wadPath);
  outcome = carryOverPreviousDescription(sink, previous);
  return finish(outcome, wadPath);
}

}  // namespace

}  // namespace briska

int main(int argc, char** argv) {
  int status = briska::run(argc, argv);
  std::fflush(stdout);
  return status;
}
