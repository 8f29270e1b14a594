// The shared text file unit: buffered DOS text with the first failure kept, and a file put in
// place through a temporary beside it.
#include "file_io/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/locks.h"
#include "platform/test_seams.h"
#include "tests/platform/sync_seam.h"
#include "tests/support/test_files.h"

namespace {

using test_support::directoryNames;
using test_support::readFile;
using test_support::ScratchDirectory;
using test_support::writeFile;

// A process number that no running process has (see the platform's lock contract).
constexpr unsigned long kGoneProcessNumber = 4194303;

// The area holds 16 bytes, fewer than the test goes on to write. The first three lines take 9
// bytes, because writeDosText turns each LF into CR LF while writeBytes passes its CR LF through
// unchanged.
TEST(TextOutput, WritesDosTextAndBytesAndKeepsTheFirstFailure) {
  char area[16];
  auto output = std::make_unique<file_io::TextOutput>();
  file_io::attachMemory(*output, area, sizeof area);
  file_io::writeDosText(*output, "a\nb\n", 4);
  file_io::writeBytes(*output, "c\r\n", 3);
  EXPECT_EQ(file_io::flushOutput(*output), 0);
  EXPECT_EQ(std::string(area, output->memoryLength), "a\r\nb\r\nc\r\n");

  // What does not fit is a full disk; the bytes that fit are placed, and nothing after.
  file_io::writeBytes(*output, "0123456789", 10);
  // Seven bytes are left after the first 9, so "0123456" lands and "789" does not.
  EXPECT_EQ(file_io::flushOutput(*output), platform::kErrorNoSpace);
  file_io::writeDosText(*output, "more\n", 5);
  // The second flush reports the same error although "more" was never placed: a failure stays
  // until the output is attached again.
  EXPECT_EQ(file_io::flushOutput(*output), platform::kErrorNoSpace);
  EXPECT_EQ(std::string(area, output->memoryLength), "a\r\nb\r\nc\r\n0123456");

  // Attaching again starts afresh; a failure while the buffer fills stops the writing there.
  file_io::attachMemory(*output, area, sizeof area);
  // Each LF becomes two bytes, so this is six buffers' worth and the buffer has to be emptied
  // during the call itself. That is why the error is expected before any flush.
  std::string lineBreaks(3 * file_io::TextOutput::kBufferSize, '\n');
  file_io::writeDosText(*output, lineBreaks.data(), lineBreaks.size());
  EXPECT_EQ(output->error, platform::kErrorNoSpace);
  EXPECT_EQ(output->pending, 0u);
  // Eight CR LF pairs fill the 16 bytes exactly.
  EXPECT_EQ(std::string(area, output->memoryLength), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

// Both cases write the same four bytes. Unconverted they become 5, with the added CR; as UTF-8
// they become 9, since 0xFE and 0xC4 take three bytes each.
TEST(TextOutput, ShowsCodePage437AsUtf8OnlyWhenAskedTo) {
  ScratchDirectory scratch;
  auto output = std::make_unique<file_io::TextOutput>();
  struct Case {
    bool asUtf8;
    std::string written;
  };
  for (const Case& c :
       {Case{false, "\xFE \xC4\r\n"}, Case{true, "\xE2\x96\xA0 \xE2\x94\x80\r\n"}}) {
    std::string path = scratch.file(c.asUtf8 ? "utf8" : "bytes");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    if (c.asUtf8) {
      file_io::attachDescriptorAsUtf8(*output, fd);
    } else {
      file_io::attachDescriptor(*output, fd);
    }
    file_io::writeDosText(*output, "\xFE \xC4\n", 4);
    EXPECT_EQ(file_io::flushOutput(*output), 0);
    // The descriptor is closed by the test that opened it, and only after the flush, as text still
    // buffered could not reach the file any more.
    close(fd);
    EXPECT_EQ(readFile(path), c.written);
  }
}

// A replacement in a scratch directory, of TARGET by TARGET.TMP.
struct Replacement {
  // Declared first because the two paths below are built from it, and members are initialized in
  // this order. Destruction runs in reverse, so the TextFile goes before its directory.
  ScratchDirectory scratch;
  std::string target = scratch.file("TARGET");
  std::string temporary = scratch.file("TARGET.TMP");
  std::unique_ptr<file_io::TextFile> file = std::make_unique<file_io::TextFile>();

  // The plan points into this object's strings, so it must not outlive the Replacement, nor may
  // the paths change while it is in use.
  file_io::ReplacementPlan plan(file_io::TemporaryName rule) const {
    file_io::ReplacementPlan plan;
    plan.targetPath = target.c_str();
    plan.temporaryPath = temporary.c_str();
    plan.temporaryName = rule;
    return plan;
  }
};

TEST(TextFileReplacement, PutsTheTextInPlaceOnlyAtTheEndAndSyncsTheDirectory) {
  Replacement r;
  writeFile(r.target, "old\r\n");
  ASSERT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::mustBeNew)), 0);
  file_io::writeDosText(r.file->output, "new\n", 4);
  ASSERT_EQ(file_io::finishWriting(*r.file), 0);
  EXPECT_EQ(readFile(r.target), "old\r\n");
  EXPECT_EQ(readFile(r.temporary), "new\r\n");
  // The counter is shared by the whole process, so only its increase across putInPlace is checked.
  unsigned long durable = platform::syncSeam.durableReplacements;
  ASSERT_EQ(file_io::putInPlace(*r.file), 0);
  EXPECT_EQ(platform::syncSeam.durableReplacements, durable + 1);
  EXPECT_STREQ(platform::syncSeam.lastSyncedDirectory, (r.scratch.path + "/").c_str());
  EXPECT_EQ(readFile(r.target), "new\r\n");
  EXPECT_EQ(directoryNames(r.scratch.path), std::vector<std::string>{"TARGET"});
  file_io::abandon(*r.file);  // after the end, abandoning touches nothing
  EXPECT_EQ(readFile(r.target), "new\r\n");
}

TEST(TextFileReplacement, ATemporaryNameIsTakenOverOrMustBeNewAsThePlanSays) {
  Replacement r;
  writeFile(r.temporary, "another run's\r\n");
  // The refused start needs no abandon: the same TextFile is started again below.
  EXPECT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::mustBeNew)),
            platform::kErrorAlreadyExists);
  EXPECT_EQ(readFile(r.temporary), "another run's\r\n");

  // Taken over: even a link standing there goes, its target untouched.
  unlink(r.temporary.c_str());
  writeFile(r.scratch.file("elsewhere"), "kept\r\n");
  // The relative link resolves inside the scratch directory. Writing through it would put "mine"
  // into "elsewhere", which the last check would catch.
  ASSERT_EQ(symlink("elsewhere", r.temporary.c_str()), 0);
  ASSERT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::takeOver)), 0);
  file_io::writeDosText(r.file->output, "mine\n", 5);
  ASSERT_EQ(file_io::finishFile(*r.file), 0);
  EXPECT_EQ(readFile(r.target), "mine\r\n");
  EXPECT_EQ(readFile(r.scratch.file("elsewhere")), "kept\r\n");
}

TEST(TextFileReplacement, AbandonKeepsTheTargetAsItWasAtAnyPoint) {
  Replacement r;
  writeFile(r.target, "old\r\n");
  // With mustBeNew, each later start in this test succeeds only if the abandon before it removed
  // the temporary.
  ASSERT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::mustBeNew)), 0);
  file_io::writeDosText(r.file->output, std::string(200000, 'n').data(), 200000);
  file_io::abandon(*r.file);
  EXPECT_EQ(directoryNames(r.scratch.path), std::vector<std::string>{"TARGET"});

  // After writing is finished, and after a rename that failed (a directory stands there).
  ASSERT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::mustBeNew)), 0);
  ASSERT_EQ(file_io::finishWriting(*r.file), 0);
  file_io::abandon(*r.file);
  // A second abandon in a row must be harmless.
  file_io::abandon(*r.file);
  EXPECT_EQ(readFile(r.target), "old\r\n");
  unlink(r.target.c_str());
  // A regular file cannot be renamed over a directory, so finishFile fails at its last step, with
  // the temporary already written.
  ASSERT_EQ(mkdir(r.target.c_str(), 0755), 0);
  ASSERT_EQ(file_io::startReplacement(*r.file, r.plan(file_io::TemporaryName::mustBeNew)), 0);
  EXPECT_NE(file_io::finishFile(*r.file), 0);
  EXPECT_TRUE(test_support::exists(r.temporary));
  // A failed finishFile leaves the temporary behind; removing it is up to the caller, through
  // abandon. The TARGET that remains is the directory.
  file_io::abandon(*r.file);
  EXPECT_EQ(directoryNames(r.scratch.path), std::vector<std::string>{"TARGET"});
}

TEST(TextFileReplacement, TheNewFileGetsThePlannedBitsAndItsWritersLock) {
  Replacement r;
  file_io::ReplacementPlan plan = r.plan(file_io::TemporaryName::mustBeNew);
  plan.setPermissionBits = true;
  plan.permissionBits = 0640;
  plan.holdWriterLock = true;
  ASSERT_EQ(file_io::startReplacement(*r.file, plan), 0);
  // Starts as true so that the check below proves the call set it to false.
  bool removed = true;
  // The process number belongs to nobody, so only the lock held by the open replacement can keep
  // the temporary from being removed. Finding it locked is not an error, hence the 0.
  EXPECT_EQ(platform::removeIfWriterGone(r.temporary.c_str(), kGoneProcessNumber, removed), 0);
  EXPECT_FALSE(removed);
  ASSERT_EQ(file_io::finishFile(*r.file), 0);
  EXPECT_EQ(test_support::permissionBitsOf(r.target), 0640u);
}

TEST(TextFileDirect, ADeviceIsWrittenDirectlyAndItsFailureReported) {
  auto file = std::make_unique<file_io::TextFile>();
  ASSERT_EQ(file_io::openDirectly(*file, "/dev/null"), 0);
  file_io::writeDosText(file->output, "gone\n", 5);
  EXPECT_EQ(file_io::finishFile(*file), 0);
  // Every write to /dev/full fails for lack of space. writeDosText returns nothing, so the failure
  // comes out of finishFile.
  ASSERT_EQ(file_io::openDirectly(*file, "/dev/full"), 0);
  file_io::writeDosText(file->output, "lost\n", 5);
  EXPECT_EQ(file_io::finishFile(*file), platform::kErrorNoSpace);
  // The handle is closed even when finishing fails.
  EXPECT_FALSE(file->handle.isOpen());
}

}  // namespace
