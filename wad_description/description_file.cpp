#include "wad_description/description_file.h"

#include <cstring>

#include "platform/errors.h"
#include "platform/locks.h"
#include "platform/replace.h"

namespace briska {

const char kUploadDescriptionName[] = "FILE_ID.DIZ";
const char kDescriptionTemporaryName[] = "BRISKA.TMP";

namespace {

constexpr size_t kDescriptionNameLength = sizeof kUploadDescriptionName - 1;

bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The spelling of FILE_ID.DIZ whose letters are in lower case where the bits of `lowerCase`
// say, the name's first letter by the highest of them: counting `lowerCase` up goes through
// the spellings in byte order, as each upper case letter comes before its lower case.
void spelling(unsigned lowerCase, unsigned letters, char (&name)[kDescriptionNameLength + 1]) {
  unsigned letter = letters;
  for (size_t i = 0; i < kDescriptionNameLength; ++i) {
    char c = kUploadDescriptionName[i];
    if (isLetter(c) && ((lowerCase >> --letter) & 1U) != 0) c = static_cast<char>(c - 'A' + 'a');
    name[i] = c;
  }
  name[kDescriptionNameLength] = '\0';
}

}  // namespace

Outcome createTemporary(TemporaryFile& file) {
  // The temporary name belongs to the run that holds the lock: no other run removes or renames
  // this one's file, so whatever stands under it is taken over.
  int error = platform::lockCurrentDirectory(file.lock, kLockWaitMilliseconds);
  if (error == platform::kErrorIsDirectory) return Outcome::lockNameTaken;
  if (error != 0) return Outcome::temporaryNotCreated;
  file_io::ReplacementPlan plan;
  plan.targetPath = kUploadDescriptionName;
  plan.temporaryPath = kDescriptionTemporaryName;
  plan.temporaryName = file_io::TemporaryName::takeOver;
  if (file_io::startReplacement(file.text, plan) != 0) {
    platform::unlockDirectory(file.lock);
    return Outcome::temporaryNotCreated;
  }
  return Outcome::done;
}

void writeTemporary(TemporaryFile& file, const char* text, size_t length) {
  file_io::writeDosText(file.text.output, text, length);
}

Outcome finishTemporary(TemporaryFile& file) {
  return file_io::finishWriting(file.text) == 0 ? Outcome::done : Outcome::temporaryNotWritten;
}

void dropTemporary(TemporaryFile& file) {
  file_io::abandon(file.text);
  platform::unlockDirectory(file.lock);
}

void findPreviousDescription(PreviousDescription& previous) {
  previous.found = false;
  previous.statusError = 0;
  unsigned letters = 0;
  for (const char* c = kUploadDescriptionName; *c != '\0'; ++c) letters += isLetter(*c) ? 1 : 0;
  for (unsigned lowerCase = 0; lowerCase < (1U << letters); ++lowerCase) {
    char name[kDescriptionNameLength + 1];
    spelling(lowerCase, letters, name);
    platform::EntryStatus status;
    int error = platform::statusOf(name, platform::LinkRule::doNotFollow, status);
    if (error == 0 && status.kind == platform::EntryKind::missing) continue;
    previous.found = true;
    std::strcpy(previous.name, name);
    previous.status = status;
    previous.statusError = error;
    return;
  }
}

Outcome openPreviousDescription(PreviousDescription& previous, platform::FileHandle& handle) {
  findPreviousDescription(previous);
  // An entry whose status cannot be read may still hold a description: it must not be lost.
  if (previous.found && previous.statusError != 0) return Outcome::previousNotRead;
  // Only a regular file is read, never through a link; anything else counts as absent.
  if (!previous.found || previous.status.kind != platform::EntryKind::regular) {
    return Outcome::done;
  }
  platform::EntryStatus opened;
  int error =
      platform::openForReading(previous.name, platform::LinkRule::doNotFollow, handle, opened);
  if (error == 0 && opened.kind != platform::EntryKind::regular) {
    platform::closeFile(handle);  // it changed into something else meanwhile: absent
  } else if (error != 0 && error != platform::kErrorNotFound &&
             error != platform::kErrorTooManyLinks) {
    return Outcome::previousNotRead;  // there, but unreadable: it must not be lost
  }
  return Outcome::done;
}

namespace {

Outcome putInPlace(TemporaryFile& file, const PreviousDescription& previous) {
  Outcome finished = finishTemporary(file);
  if (finished != Outcome::done) return finished;

  if (previous.found && previous.status.kind == platform::EntryKind::regular &&
      platform::isReadOnly(previous.status)) {
    return Outcome::notReplaced;
  }
  if (file_io::putInPlace(file.text) != 0) return Outcome::notReplaced;
  // Only FILE_ID.DIZ remains: an earlier description under another case goes.
  if (previous.found && std::strcmp(previous.name, kUploadDescriptionName) != 0) {
    platform::removeFile(previous.name);
  }
  return Outcome::done;
}

}  // namespace

Outcome replaceDescription(TemporaryFile& file, const PreviousDescription& previous) {
  Outcome outcome = putInPlace(file, previous);
  // A BRISKA.TMP that could not be finished is removed under the lock (dropTemporary).
  if (outcome != Outcome::temporaryNotWritten) platform::unlockDirectory(file.lock);
  return outcome;
}

}  // namespace briska
