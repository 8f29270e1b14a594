/*
 * Looks up a folder under SHARED_DATA_DIR and marks the running test skipped when it is absent.
 */
#include "tests/support/shared_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace test_support {

std::string sharedData(const std::string& below, const std::string& what) {
  const std::string path = std::string(SHARED_DATA_DIR) + "/" + below;
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path;
  const std::string why = "no " + path + " here (" + what +
                          "): data taken from another project is kept beside the repository, "
                          "not in it";
  // GTEST_SKIP returns without a value, which only a void function allows; the lambda lets this
  // function carry on and return "".
  [&why] { GTEST_SKIP() << why; }();
  return "";
}

}  // namespace test_support
