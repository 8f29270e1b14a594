/*
 * Runs a table of errno values through runtimeErrorNumber and compares each result with the number
 * expected for it.
 */
#include "wad_list/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace quillor;

TEST(RuntimeErrorNumber, MapsPlatformErrorsToTheListBuildersNumbers) {
  struct Case {
    int platformError;
    bool directoryExists;
    int number;
  };
  // ENOENT alone appears with both directory states: 2 when the directory exists, 3 when it does
  // not. The last four rows expect the errno value back unchanged.
  const Case cases[] = {
      {ENOENT, true, 2},
      {ENOENT, false, 3},
      {ENOTDIR, true, 3},
      {EMFILE, true, 4},
      {ENFILE, true, 4},
      {EACCES, true, 5},
      {EPERM, true, 5},
      {EISDIR, true, 5},
      {EROFS, true, 5},
      {ENOSPC, true, 101},
      {EFBIG, true, 101},
      {EDQUOT, true, 101},
      {ENAMETOOLONG, true, ENAMETOOLONG},
      {ELOOP, true, ELOOP},
      {EPIPE, true, EPIPE},
      {EINVAL, true, EINVAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtimeErrorNumber(c.platformError, c.directoryExists), c.number)
        << c.platformError << (c.directoryExists ? " with its directory" : " without");
  }
}

}  // namespace
