// Contract of platform/identity.h: one file under any name, and an open file, have one identity.
#include "platform/files.h"
#include "platform/identity.h"
#include "tests/platform/contract_fixture.h"

namespace contract {
namespace {

using IdentityContract = PlatformContract;

// LIST.DAT's identity is taken once as the reference; `identity` and `known` are then reused, so
// the later checks rely on a successful call overwriting both.
TEST_F(IdentityContract, EveryNameOfAFileAndItsOpenHandleShareOneIdentity) {
  writeBytes("LIST.DAT", "a");
  // Holds the same single byte as LIST.DAT, so an identity drawn from size or content would match
  // and fail the EXPECT_FALSE below.
  writeBytes("OTHER.LST", "a");
  fs::create_directory("sub");
  platform::FileIdentity list;
  bool known = false;
  ASSERT_EQ(platform::identityOf("LIST.DAT", list, known), 0);
  ASSERT_TRUE(known);

  platform::FileIdentity identity;
  ASSERT_EQ(platform::identityOf("sub/../LIST.DAT", identity, known), 0);
  EXPECT_TRUE(known && platform::sameFile(identity, list));
  ASSERT_EQ(platform::identityOf("OTHER.LST", identity, known), 0);
  EXPECT_TRUE(known);
  EXPECT_FALSE(platform::sameFile(identity, list));

  platform::FileHandle handle;
  platform::EntryStatus status;
  ASSERT_EQ(platform::openForReading("LIST.DAT", platform::LinkRule::follow, handle, status), 0);
  ASSERT_EQ(platform::identityOfOpenFile(handle.fd, identity, known), 0);
  EXPECT_TRUE(known && platform::sameFile(identity, list));

  // The error_code overload does not throw: where hard links are refused, this last case is left
  // out and the checks above still count.
  std::error_code error;
  fs::create_hard_link("LIST.DAT", "HARD.DAT", error);
  if (!error) {
    ASSERT_EQ(platform::identityOf("HARD.DAT", identity, known), 0);
    EXPECT_TRUE(known && platform::sameFile(identity, list));
  }
}

TEST_F(IdentityContract, AMissingEntryHasNoIdentityAndNoError) {
  writeBytes("file", "");
  // An absent name, an absent directory and a regular file used as a directory must all give 0.
  for (const char* path : {"missing", "missing/LIST.DAT", "file/LIST.DAT"}) {
    platform::FileIdentity identity;
    // Starts true, so a call that leaves it untouched fails.
    bool known = true;
    EXPECT_EQ(platform::identityOf(path, identity, known), 0) << path;
    EXPECT_FALSE(known) << path;
  }
}

}  // namespace
}  // namespace contract
