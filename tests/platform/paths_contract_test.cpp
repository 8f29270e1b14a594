// Contract of platform/paths.h and platform/errors.h: the parts of a path, the current
// directory, and the class and words of an error.
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/test_seams.h"
#include "tests/platform/contract_fixture.h"

namespace contract {
namespace {

using PathsContract = PlatformContract;

TEST_F(PathsContract, TheDirectoryPartOfAPathEndsAtItsLastSeparator) {
  struct Case {
    const char* path;
    size_t directoryLength;
    bool absolute;
  };
  // The length counts the separator itself: "a/b/FILES.BBS" gives 4 for "a/b/", "/LIST.DAT" gives
  // 1 for the root, and "lists/" is directory part to its end. Without a separator it is 0.
  const Case cases[] = {
      {"LIST.DAT", 0, false}, {"lists/LIST.DAT", 6, false}, {"a/b/FILES.BBS", 4, false},
      {"/LIST.DAT", 1, true}, {"./LIST.DAT", 2, false},     {"lists/", 6, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::directoryPartLength(c.path), c.directoryLength) << c.path;
    EXPECT_EQ(platform::isAbsolutePath(c.path), c.absolute) << c.path;
  }
}

TEST_F(PathsContract, TheDirectoryOfAPathExistsOnlyAsADirectory) {
  fs::create_directory("lists");
  writeBytes("file", "");
  struct Case {
    const char* path;
    bool exists;
  };
  // LIST.DAT is not created in either place, yet the first two cases expect true: the answer
  // concerns the directory part alone, and an empty one stands for the current directory.
  for (const Case& c : {Case{"LIST.DAT", true}, Case{"lists/LIST.DAT", true},
                        Case{"missing/LIST.DAT", false}, Case{"file/LIST.DAT", false}}) {
    EXPECT_EQ(platform::directoryOfPathExists(c.path), c.exists) << c.path;
  }
}

TEST_F(PathsContract, TheCurrentDirectoryIsTheOneTheProcessWorksIn) {
  char path[4096];
  ASSERT_EQ(platform::currentDirectory(path, sizeof path), 0);
  EXPECT_TRUE(platform::isAbsolutePath(path));
  platform::FileIdentity named;
  platform::FileIdentity current;
  bool namedKnown = false;
  bool currentKnown = false;
  // Compared by identity rather than by text, since one directory can have several spellings, for
  // instance through a link.
  ASSERT_EQ(platform::identityOf(path, named, namedKnown), 0);
  ASSERT_EQ(platform::identityOf(".", current, currentKnown), 0);
  EXPECT_TRUE(namedKnown && currentKnown && platform::sameFile(named, current));
  // Two bytes hold one character and the terminator, so a longer path must give an error rather
  // than a cut-off path.
  EXPECT_NE(platform::currentDirectory(path, 2), 0);  // no room for it
}

TEST_F(PathsContract, AnErrorHasItsClassAndItsOwnWords) {
  struct Case {
    int error;
    platform::ErrorClass errorClass;
  };
  const Case cases[] = {
      {platform::kErrorNotFound, platform::ErrorClass::fileMissing},
      {platform::kErrorNotDirectory, platform::ErrorClass::pathMissing},
      {platform::kErrorIsDirectory, platform::ErrorClass::accessDenied},
      {platform::kErrorNoSpace, platform::ErrorClass::deviceFull},
      {platform::kErrorAlreadyExists, platform::ErrorClass::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::classifyError(c.error), c.errorClass) << c.error;
    char words[256];
    platform::describeError(c.error, words, sizeof words);
    size_t length = std::strlen(words);
    // Must be an ASSERT: with empty words, `length - 1` below would wrap around and index outside
    // the array.
    ASSERT_GT(length, 0u) << c.error;
    EXPECT_NE(words[length - 1], '.') << words;
    EXPECT_EQ(std::strchr(words, '\n'), nullptr) << words;
    // Eight bytes leave room for seven characters and the terminator; a length below 8 shows that
    // longer words were cut and still terminated.
    char cut[8];
    platform::describeError(c.error, cut, sizeof cut);
    EXPECT_LT(std::strlen(cut), sizeof cut);
  }
}

}  // namespace
}  // namespace contract
