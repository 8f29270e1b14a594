// A text writer into a small area of memory, for the unit tests of what the list builder writes.
#ifndef TESTS_WAD_LIST_MEMORY_OUTPUT_H
#define TESTS_WAD_LIST_MEMORY_OUTPUT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "wad_list/text_writer.h"

namespace memory_output {

struct MemoryOutput {
  char area[256] = {};
  std::unique_ptr<quillor::TextWriter> writer = std::make_unique<quillor::TextWriter>();

  MemoryOutput() { quillor::attachMemory(*writer, area, sizeof area); }

  // Everything written so far, flushed.
  std::string text() {
    EXPECT_FALSE(quillor::failed(quillor::flush(*writer, quillor::CodeLocation{})));
    return std::string(area, writer->file.output.memoryLength);
  }
};

}  // namespace memory_output

#endif
