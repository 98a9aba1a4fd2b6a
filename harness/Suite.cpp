#include "harness/Suite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "harness/Cases.h"
#include "harness/LiveCases.h"

namespace {

// The shared cases besides the scripts and the borders: one row each, for every window system
// the row applies to.
struct TSharedCase {
  const char* Suite;
  const char* Name;
  bool (*Applies)(const TSystemUnderTest& System);
  // The ratio the case runs at.
  double (*Ratio)(const TSystemUnderTest& System);
  void (*Check)(TSession& Session);
};

double AtOne(const TSystemUnderTest&) { return 1; }

const TSharedCase SharedCases[] = {
    {"Layout", "GeometryCaptionAndFace", [](const TSystemUnderTest&) { return true; }, AtOne,
     &ExpectLayout},
    {"HighDpi", "AtAWholeRatioEachCellIsACrispBlockAndPressesLand",
     [](const TSystemUnderTest& S) { return S.WholeRatio.has_value(); },
     [](const TSystemUnderTest& S) { return *S.WholeRatio; }, &ExpectCrispBlocks},
    {"Random", "EveryPressCountsOnce", [](const TSystemUnderTest&) { return true; }, AtOne,
     &ExpectRandomPressesCountOnce},
    {"Storm", "EveryPressCountsOnceAndMemoryStaysFlat",
     [](const TSystemUnderTest& S) { return S.Storms; }, AtOne, &ExpectStormCountsEveryPressOnce},
    {"Lifetime", "ClosingTheWindowEndsTheProgramCleanly",
     [](const TSystemUnderTest& S) { return S.Closes; }, AtOne, &ExpectTypicalLineThenCleanClose},
    {"Lifetime", "LosingTheDisplayEndsTheProgramWithOneLine",
     [](const TSystemUnderTest& S) { return S.LosesDisplay; }, AtOne,
     &ExpectLostDisplayEndsWithOneLine},
    {"Live", "MaximizeAndRestoreHold", [](const TSystemUnderTest& S) { return S.Maximizes; }, AtOne,
     &ExpectMaximizeAndRestoreHold},
    {"Live", "ResizesHold", [](const TSystemUnderTest& S) { return S.Resizes; }, AtOne,
     &ExpectResizesHold},
};

// One registered case: a session made for it at its ratio, then its check.
class TSharedTest final : public testing::Test {
 public:
  TSharedTest(const TSystemUnderTest& ASystem, double ARatio, std::function<void(TSession&)> ACheck,
              std::optional<double> AOther)
      : FSystem(ASystem), FRatio(ARatio), FOther(AOther), FCheck(std::move(ACheck)) {}

  void TestBody() override {
    if (!FSystem.Missing.empty()) GTEST_SKIP() << "not here: " << FSystem.Missing;
    TSession session(FOther && FSystem.MakeLive ? FSystem.MakeLive(*FOther) : FSystem.Make(FRatio));
    FCheck(session);
  }

 private:
  const TSystemUnderTest& FSystem;
  double FRatio;
  // The ratio of the other screen a case moves the window to.
  std::optional<double> FOther;
  std::function<void(TSession&)> FCheck;
};

// A ratio as a test's name takes it: 1.25 is Ratio1_25.
std::string RatioName(double Ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "Ratio%g", Ratio);
  std::string name = text;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

void Register(const TSystemUnderTest& System, const std::string& Suite, const std::string& Name,
              double Ratio, std::function<void(TSession&)> Check,
              std::optional<double> Other = std::nullopt) {
  const std::string suite = System.Name + Suite;
  testing::RegisterTest(suite.c_str(), Name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                        [&System, Ratio, Check, Other]() -> testing::Test* {
                          return new TSharedTest(System, Ratio, Check, Other);
                        });
}

void RegisterSharedCases(const TSystemUnderTest& System) {
  for (const TScript& script : System.Scripts)
    Register(System, "Scripts", script.Name, 1,
             [script](TSession& Session) { ExpectScriptShown(Session, script); });
  for (const double ratio : System.BorderRatios)
    Register(System, "Borders", RatioName(ratio), ratio, &ExpectPressesOnBordersLand);
  for (const double ratio : System.LiveRatios)
    Register(
        System, "Live", "MoveTo" + RatioName(ratio) + "AndBack", 1,
        [ratio](TSession& Session) { ExpectMoveToRatioHolds(Session, ratio); }, ratio);
  for (const TSharedCase& shared : SharedCases)
    if (shared.Applies(System))
      Register(System, shared.Suite, shared.Name, shared.Ratio(System), shared.Check);
}

}  // namespace

int RunSuite(int ArgumentCount, char** Arguments, std::vector<TSystemUnderTest> Systems) {
  testing::InitGoogleTest(&ArgumentCount, Arguments);
  // The registered cases refer to their system until the process ends.
  static const std::vector<TSystemUnderTest> systems = std::move(Systems);
  for (const TSystemUnderTest& system : systems) RegisterSharedCases(system);
  return RUN_ALL_TESTS();
}
