#pragma once

// The one runner of the end-to-end suites. A suite names its window system once, as a system
// under test with a way to make its driver; the harness then registers the table of shared
// cases on it, and the suite's file holds only the cases its window system alone has.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/Driver.h"
#include "harness/PressScript.h"
#include "harness/Session.h"

// A session on a driver whose class a suite's own cases need, to speak to their window system.
template <class TDriverClass>
class TDriverSession {
 public:
  explicit TDriverSession(std::unique_ptr<TDriverClass> ADriver,
                          std::optional<double> WorkingRatio = std::nullopt)
      : FDriver(ADriver.get()), FSession(std::move(ADriver), WorkingRatio) {}

  TDriverClass& Driver() { return *FDriver; }
  TSession& Session() { return FSession; }

 private:
  TDriverClass* FDriver;
  TSession FSession;
};

// One window system as the shared cases run on it.
struct TSystemUnderTest {
  // The start of its cases' names, such as "X11" or "Chromium".
  std::string Name = {};
  // A driver for one case, at a device ratio, on a screen large enough for the window at it.
  std::function<std::unique_ptr<TDriver>(double Ratio)> Make = {};
  // What this machine lacks to run the window system, as the build found it; none when empty.
  std::string Missing = {};
  // The press scripts it plays: the shared ones, but for any whose meaning the window system
  // changes, and with any of its own.
  std::vector<TScript> Scripts = ScriptedCases();
  // The ratios at which presses on both sides of cell borders are checked.
  std::vector<double> BorderRatios = {};
  // The whole ratio above 1 at which each cell must be a crisp block, where it can have one.
  std::optional<double> WholeRatio = 2;
  // Whether the window system can close the window as a user does, and the program has a
  // process of its own to end.
  bool Closes = true;
  // Whether the storm of presses with the memory's reading runs here.
  bool Storms = true;
  // The changes of a running window its driver makes for real: maximize and restore, a resize
  // by the user, moves from the start ratio of 1 to screens of these ratios and back, the
  // display lost. What a window system cannot do is left out here, and its suite says why.
  bool Maximizes = false;
  bool Resizes = false;
  std::vector<double> LiveRatios = {};
  // A driver for the moves between screens of ratio 1 and of Other, where the window system
  // needs both screens from the start, as monitors of an X server do; Make(1) where empty.
  std::function<std::unique_ptr<TDriver>(double Other)> MakeLive = {};
  bool LosesDisplay = false;
};

// A suite's main: registers with GoogleTest every shared case that applies to each of Systems,
// the scripts, the borders at each ratio and the rows of the table in Suite.cpp, in test suites
// named after the system, then runs them with the suite's own. Where a system's Missing says
// something is missing, each of its cases is skipped saying so.
int RunSuite(int ArgumentCount, char** Arguments, std::vector<TSystemUnderTest> Systems);

// The end of a suite's own case where the build found something missing (RASTERLINE_MISSING,
// which rasterline_add_e2e_suite defines): skipped, saying what.
#define RASTERLINE_SKIP_WHERE_MISSING() \
  if (*RASTERLINE_MISSING) GTEST_SKIP() << "not here: " << RASTERLINE_MISSING
