// The data that the tests take from other projects' public repositories (their test archives,
// real maps, the board packages' exports). It is no part of this project: it is kept in the
// folder "shared" beside the repository's root, which CMake finds (cmake/shared_data.cmake).
#ifndef TESTS_SUPPORT_SHARED_DATA_H
#define TESTS_SUPPORT_SHARED_DATA_H

#include <string>

namespace test_support {

// The path of the folder `below` (as "heretic-maps/blasphemer") of the shared data, when it is
// there. Otherwise "": the calling test is reported as skipped, with the missing folder and
// `what` it holds, and leaves out the cases that need it; its other cases still run.
std::string sharedData(const std::string& below, const std::string& what);

}  // namespace test_support

#endif
