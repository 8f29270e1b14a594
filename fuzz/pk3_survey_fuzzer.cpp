// Fuzz target: the survey of an add-on of PK3 files (a ZIP's central directory, ZIP64 records,
// stored and Deflate entries, the common folder, filter folders, GAMEINFO, map WADs and WADs of
// their own), and the description written from it, on any bytes taken as one PK3 or, cut at the
// first byte's choice, as a PK3 followed by a second file loaded after it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_io/byte_source.h"
#include "fuzz/fuzz_support.h"
#include "wad_description/addon_survey.h"
#include "wad_description/description_writer.h"
#include "wad_description/wad_stream.h"

using namespace briska;

namespace {

constexpr char kTrailer[] = "\xFE Described by BRISKA v1.1b\r\n";
// The most bytes one read of the input gives, picked by the input's last byte.
constexpr size_t kWindowCapacities[] = {1, 7, 22, 100, 4096, WadStream::kBufferSize};
constexpr size_t kWindowChoices = sizeof kWindowCapacities / sizeof kWindowCapacities[0];

WadStream stream;
DescriptionSink sink;
AddonSurvey survey;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::FILE* console = std::fopen("/dev/null", "wb");
  size_t window = size > 0 ? kWindowCapacities[data[size - 1] % kWindowChoices] : 0;
  // An even first byte cuts the input in two files at a point it picks.
  size_t cut = size;
  if (size > 2 && data[0] % 2 == 0) cut = 1 + (static_cast<size_t>(data[1]) * size) / 256;
  if (cut > size) cut = size;
  survey = AddonSurvey();
  const char* paths[] = {"uploads/fuzz.pk3", "uploads/second.wad"};
  size_t starts[] = {0, cut};
  size_t ends[] = {cut, size};
  for (int file = 0; file < 2; ++file) {
    if (file == 1 && cut == size) break;
    size_t length = ends[file] - starts[file];
    attach(stream, file_io::memorySource(data + starts[file], length, window), length);
    if (surveyFile(stream, paths[file], survey) != Outcome::done) return 0;
  }
  finishSurvey(survey);

  // What the survey keeps stays within its bounds.
  if (survey.noteCount > kMostNotes || survey.bytesRead > kReadBudget) std::abort();
  if (survey.notesLeftOut > 0 && survey.noteCount != kMostNotes) std::abort();
  for (int i = 0; i < survey.noteCount; ++i) {
    for (const char* c = survey.notes[i].entry; *c != '\0'; ++c) {
      if (*c < 0x20 || *c >= 0x7F) std::abort();  // no control byte reaches the console
    }
  }
  if (survey.facts.folderMusicCount + survey.facts.folderSoundCount > size / 46) std::abort();

  int memoryFile = fuzzing::openMemoryFile(sink.file.text);
  sink.console.stream = console;
  sink.console.showAsUtf8 = size > 0 && (data[size - 1] & 1) != 0;
  Outcome written = writeDescription(survey.facts, sink);
  int copy = dup(memoryFile);
  Outcome finished = finishTemporary(sink.file);
  if (written != Outcome::done || finished != Outcome::done || copy < 0) std::abort();
  std::string text = fuzzing::contentsOf(copy);
  close(copy);
  if (!fuzzing::isDosText(text) || !fuzzing::endsWith(text, kTrailer)) std::abort();
  return 0;
}
