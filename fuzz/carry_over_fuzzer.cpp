// Fuzz target: carrying an earlier FILE_ID.DIZ of any bytes over below the new description.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "wad_description/description_carry_over.h"
#include "wad_description/description_writer.h"

using namespace briska;

namespace {

constexpr char kCtrlZ = '\x1A';

PieceReader reader;
DescriptionSink sink;

// The text that a text-mode read gives: up to the first Ctrl-Z, without carriage returns.
std::string textModeView(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size && data[i] != kCtrlZ; ++i) {
    if (data[i] != '\r') text += static_cast<char>(data[i]);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  attach(reader, file_io::memorySource(data, size));
  int memoryFile = fuzzing::openMemoryFile(sink.file.text);
  sink.console.stream = nullptr;
  Outcome carried = carryOver(reader, sink);
  int copy = dup(memoryFile);
  Outcome finished = finishTemporary(sink.file);
  if (carried != Outcome::done || finished != Outcome::done || copy < 0) std::abort();
  std::string written = fuzzing::contentsOf(copy);
  close(copy);
  if (!fuzzing::isDosText(written)) std::abort();

  // Without this program's trailer line the whole earlier text is the author's: it follows a
  // new separator line unchanged, but for its line ends.
  std::string text = textModeView(data, size);
  if (text.find(trailerLine) == std::string::npos) {
    std::string expected = fuzzing::withDosLineEnds(std::string(separatorLine) + text);
    if (written != expected) std::abort();
  }
  return 0;
}
