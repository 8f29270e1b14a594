// Contract of platform/signals.h: an interrupt removes the files named to it, and only those,
// then ends the process.
#include "platform/signals.h"
#include "platform/test_seams.h"
#include "tests/platform/contract_fixture.h"

namespace contract {
namespace {

using SignalsContract = PlatformContract;

// The paths stay in place for the whole of the process, as removeOnInterrupt asks.
const char kNamed[] = "QUILLOR-1-0.TMP";
const char kCleared[] = "QUILLOR-1-1.TMP";
const char kLastSlot[] = "BRISKA.TMP";

// Prepares the interrupts, names three files to them and clears one, and interrupts.
void interruptWithNamedFiles() {
  platform::prepareInterrupts();
  platform::removeOnInterrupt(0, kNamed);
  platform::removeOnInterrupt(1, kCleared);
  platform::removeOnInterrupt(1, nullptr);
  platform::removeOnInterrupt(platform::kInterruptPathSlots - 1, kLastSlot);
  platform::removeOnInterrupt(platform::kInterruptPathSlots, "LIST.DAT");  // no such slot
  platform::removeOnInterrupt(-1, "LIST.DAT");
  platform::raiseInterrupt();
}

bool anyEnd(int) { return true; }

TEST_F(SignalsContract, AnInterruptRemovesTheNamedFilesAndEndsTheProcess) {
  for (const char* path : {kNamed, kCleared, kLastSlot, "LIST.DAT"}) writeBytes(path, "x");
  // The process must end: a return from the interrupt fails the test.
  EXPECT_EXIT(interruptWithNamedFiles(), anyEnd, "");
  EXPECT_FALSE(exists(kNamed));
  EXPECT_FALSE(exists(kLastSlot));
  EXPECT_TRUE(exists(kCleared));
  EXPECT_TRUE(exists("LIST.DAT"));
}

}  // namespace
}  // namespace contract
