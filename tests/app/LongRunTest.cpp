#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "app/Unit1.h"

namespace {

// Anonymous resident memory, the heap and stacks: what a leak grows. File-backed pages of code
// that a rare path runs for the first time are left out.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}

// 100,000 clicks of any button at random positions on and off the image, with no window: the
// press count follows exactly the presses the image was given, and resident memory after the
// last press is what it was after the first thousand.
TEST(LongRun, AHundredThousandPressesKeepMemoryFlat) {
  TApplication app;
  app.CreateForm(Form1);
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> position(-300, 800);
  std::uniform_int_distribution<int> pick(0, 2);
  std::int64_t delivered = 0;
  long afterFirstThousand = 0;
  for (int i = 1; i <= 100000; ++i) {
    const std::int32_t x = position(random), y = position(random);
    const auto button = static_cast<TMouseButton>(pick(random));
    const TShiftStateItem held = button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
    Form1->MousePressed(button, TShiftState{held}, x, y);
    Form1->MouseReleased(button, {}, x, y);
    if (x >= 16 && x < 516 && y >= 16 && y < 516) ++delivered;
    if (i == 1000) afterFirstThousand = ResidentKiB();
  }
  const long atTheEnd = ResidentKiB();
  EXPECT_EQ(ClickCount, delivered % 2);
  Form1 = nullptr;
  // A process with no /proc, such as a WebAssembly module run by node, has no figure to read:
  // the presses were still counted above.
  if (!std::ifstream("/proc/self/status"))
    GTEST_SKIP() << "no resident memory to compare: this process has no /proc/self/status";
  ASSERT_GT(afterFirstThousand, 0);
  EXPECT_LE(atTheEnd - afterFirstThousand, 64)
      << "resident memory grew from " << afterFirstThousand << " KiB to " << atTheEnd << " KiB";
}

}  // namespace
