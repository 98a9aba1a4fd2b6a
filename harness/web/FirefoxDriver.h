#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "harness/browser/BidiContext.h"
#include "harness/browser/Firefox.h"
#include "harness/web/PageDriver.h"

// The site in a headless Firefox of its own, over WebDriver BiDi: presses and keys are actions
// of one mouse and one keyboard that keep their state from one call to the next, and Firefox
// counts the clicks itself. It takes positions in whole CSS pixels only.
class TFirefoxDriver final : public TPageDriver {
 public:
  struct TOptions {
    int Width = 800, Height = 600;
    double Ratio = 1;
    // Whether the harness may change the browser's own settings while the page is open, as its
    // user does in its settings (SetPreference).
    bool Settings = false;
  };

  TFirefoxDriver(std::string Site, TOptions Options);
  ~TFirefoxDriver() override;

  nlohmann::json Evaluate(const std::string& Expression) override;
  TRgbImage Screenshot() override;
  void Flush() override;
  std::string Log() override;

  TBidiContext& Tab() { return *FTab; }
  // Sets one of the browser's integer preferences, as its settings do; needs Settings.
  void SetPreference(const std::string& Name, int Value);

 protected:
  void Open() override;
  void Load(const std::string& Url) override { FTab->Navigate(Url); }
  void PointerMove(double X, double Y) override;
  void PointerButton(unsigned Button, bool Down) override;
  void ModifierKey(unsigned Modifier, bool Down) override;

 private:
  void Act(const char* Type, nlohmann::json Actions);
  // Runs a script with the browser's own rights, in its own window; needs system access.
  nlohmann::json EvaluateInBrowser(const std::string& Expression);

  TOptions FOptions;
  std::unique_ptr<TFirefox> FBrowser;
  std::optional<TBidiContext> FTab;
  // Where the pointer was last sent, in whole CSS pixels.
  std::optional<std::pair<int, int>> FPointer;
  // A press not sent yet.
  std::optional<unsigned> FPendingPress;
};
